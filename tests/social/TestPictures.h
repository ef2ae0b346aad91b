#pragma once

#include <cstddef>
#include <utility>

#include "base/Bytes.h"
#include "platform/graphics/Image.h"

namespace social::test {

// A photo-like picture: smooth gradients with a fine texture, so that
// sharpening changes it and a JPEG of it has some weight.
platform::graphics::Image photo(int width, int height);
// That picture as JPEG, padded with trailing bytes (which decoders never
// read) to at least `padTo` bytes.
base::Bytes photoJpeg(int width, int height, size_t padTo = 0);
// The pixel size of decoded image bytes ({0, 0} when they do not decode).
std::pair<int, int> pixelSize(const base::Bytes& bytes);

}  // namespace social::test
