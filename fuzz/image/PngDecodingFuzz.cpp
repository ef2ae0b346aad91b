// Feeds arbitrary bytes to the PNG decoder: whatever it accepts is within the
// decoded limits and every pixel can be read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "DecodedImageCheck.h"
#include "platform/graphics/Image.h"

using platform::graphics::Image;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::Result<Image> image = Image::fromPngData(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!image.ok()) return 0;
  const unsigned sum = tarlin::fuzz::checkDecodedImage(*image);
  return static_cast<int>(sum & 0);
}
