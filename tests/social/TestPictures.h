#pragma once

#include <cstddef>
#include <cstdint>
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
// A PNG of a few dozen bytes whose header declares `width` x `height` pixels
// (a valid signature, header and end, one tiny data chunk): hostile input
// that only a decoder's limits stop.
base::Bytes pngDeclaring(uint32_t width, uint32_t height);
// The pixel size of decoded image bytes ({0, 0} when they do not decode).
std::pair<int, int> pixelSize(const base::Bytes& bytes);

}  // namespace social::test
