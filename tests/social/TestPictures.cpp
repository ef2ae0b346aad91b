/*
 * Makes picture bytes for the image tests: a generated photo, its JPEG with optional padding, and
 * a hand-built PNG whose header can declare a size its data does not hold.
 */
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
      // Yields 0 to 48 in steps of 3; the pixel at (1, 0) gets 7 * 3 = 21. The ramps reach at most
      // 199, so the sums stay below 256 and the gradients have no jump.
      const int texture = ((x * 7 + y * 13) % 17) * 3;
      image.setPixel(x, y,
                     Rgba{static_cast<uint8_t>((x * 200 / width + texture) % 256),
                          static_cast<uint8_t>((y * 180 / height + texture) % 256),
                          static_cast<uint8_t>((120 + texture) % 256), 255});
    }
  }
  return image;
}

namespace {

// The CRC-32 that PNG chunks carry, taken bit by bit. The negated low bit is a mask of all ones or
// zeros that applies the polynomial without a branch.
uint32_t crc32Of(const uint8_t* bytes, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void appendBigEndian(base::Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the body alone, while the checksum covers type and body, so start is taken
// after the length. It is an index because inserting may move the buffer. The type must have four
// characters.
void appendChunk(base::Bytes& out, const char* type, const base::Bytes& body) {
  appendBigEndian(out, static_cast<uint32_t>(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  appendBigEndian(out, crc32Of(out.data() + start, out.size() - start));
}

}  // namespace

// The result is 66 bytes long whatever size is declared: 8 for the signature, then chunks of 25,
// 21 and 12.
base::Bytes pngDeclaring(uint32_t width, uint32_t height) {
  base::Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  base::Bytes header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", {0x78, 0x9C, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
  appendChunk(png, "IEND", {});
  return png;
}

base::Bytes photoJpeg(int width, int height, size_t padTo) {
  const std::string jpeg = photo(width, height).jpegData(0.9).value();
  base::Bytes bytes(jpeg.begin(), jpeg.end());
  // Padding lengthens but never cuts, so a JPEG already longer than padTo keeps its size.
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
