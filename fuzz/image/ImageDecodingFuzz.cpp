// Feeds arbitrary bytes to the decoding the web image cache and the photo
// library use (PNG or JPEG, told apart by the first bytes): whatever it
// accepts is within the decoded limits, every pixel can be read, and the
// image written as JPEG reads back at its size and orientation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "DecodedImageCheck.h"
#include "platform/graphics/Image.h"

using platform::graphics::Image;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::Result<Image> image = Image::fromData(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!image.ok()) return 0;
  const unsigned sum = tarlin::fuzz::checkDecodedImage(*image);
  const int w = image->pixelWidth();
  const int h = image->pixelHeight();
  // Small images only: writing is not what is fuzzed, reading it back is.
  if (static_cast<int64_t>(w) * h <= 4096) {
    base::Result<std::string> jpeg = image->jpegData(0.5);
    if (!jpeg.ok()) std::abort();
    base::Result<Image> back = Image::fromJpegData(jpeg.value());
    if (!back.ok() || back->pixelWidth() != w || back->pixelHeight() != h ||
        back->orientation() != image->orientation()) {
      std::abort();
    }
  }
  return static_cast<int>(sum & 0);
}
