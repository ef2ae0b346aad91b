#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/graphics/Image.h"

namespace tarlin::fuzz {

// Aborts unless a decoded image is within the decoded limits; reads a grid of
// pixels and the last one, so a short buffer shows up under the sanitizers.
inline unsigned checkDecodedImage(const platform::graphics::Image& image) {
  using platform::graphics::Image;
  const int w = image.pixelWidth();
  const int h = image.pixelHeight();
  if (w < 1 || h < 1 || w > Image::kMaxDecodedSide || h > Image::kMaxDecodedSide ||
      static_cast<int64_t>(w) * h > Image::kMaxDecodedPixels) {
    std::abort();
  }
  unsigned sum = 0;
  for (int y = 0; y < h; y += 1 + h / 16) {
    for (int x = 0; x < w; x += 1 + w / 16) sum += image.pixel(x, y).a;
  }
  sum += image.pixel(w - 1, h - 1).a;
  return sum;
}

}  // namespace tarlin::fuzz
