/*
 * Builds a repeatable block of filler bytes in memory, stamps a banner and a version number over
 * it, and writes it to a file in one go.
 */
#include "fwimage/SyntheticBandImage.h"

#include <cstring>
#include <fstream>

namespace fwimage {

namespace {

constexpr const char* kBanner = "synthetic band image: filler only, no program";

}  // namespace

std::vector<uint8_t> syntheticBandImage() {
  std::vector<uint8_t> image(kImageLength);
  // A fixed sequence that covers every byte value, so the checksum sees all of them.
  uint32_t state = 0x2F6B;
  for (auto& byte : image) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(state >> 16);
  }
  std::memcpy(image.data(), kBanner, std::strlen(kBanner));
  // Lowest byte first, over the filler: 0x0610080A is stored as 0A 08 10 06.
  for (size_t i = 0; i < 4; ++i) image[kVersionOffset + i] = static_cast<uint8_t>(kImageVersion >> (8 * i));
  return image;
}

bool writeSyntheticBandImage(const std::string& path) {
  const std::vector<uint8_t> image = syntheticBandImage();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // A failed open or write leaves the stream in a failed state, so this one test covers every
  // step.
  return static_cast<bool>(out.flush());
}

}  // namespace fwimage
