#include "TestPictures.h"

#include <string>
#include <string_view>

namespace social::test {

platform::graphics::Image photo(int width, int height) {
  using platform::graphics::Image;
  using platform::graphics::Rgba;
  Image image = Image::blank(width, height).value();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int texture = ((x * 7 + y * 13) % 17) * 3;
      image.setPixel(x, y,
                     Rgba{static_cast<uint8_t>((x * 200 / width + texture) % 256),
                          static_cast<uint8_t>((y * 180 / height + texture) % 256),
                          static_cast<uint8_t>((120 + texture) % 256), 255});
    }
  }
  return image;
}

base::Bytes photoJpeg(int width, int height, size_t padTo) {
  const std::string jpeg = photo(width, height).jpegData(0.9).value();
  base::Bytes bytes(jpeg.begin(), jpeg.end());
  if (bytes.size() < padTo) bytes.resize(padTo, 0);
  return bytes;
}

std::pair<int, int> pixelSize(const base::Bytes& bytes) {
  auto image =
      platform::graphics::Image::fromData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!image.ok()) return {0, 0};
  return {image.value().pixelWidth(), image.value().pixelHeight()};
}

}  // namespace social::test
