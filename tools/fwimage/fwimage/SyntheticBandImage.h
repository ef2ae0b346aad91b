#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The band firmware image the application carries is synthetic: a fixed
// filler that only has the shape the upgrade relies on (a length the 16-bit
// field holds, the firmware number little endian at bytes 1056 to 1059).
// It contains no program. The same bytes come out on every run.
namespace fwimage {

inline constexpr size_t kImageLength = 2080;
inline constexpr size_t kVersionOffset = 1056;
// 6.16.8.10, a << 24 | b << 16 | c << 8 | d.
inline constexpr uint32_t kImageVersion = 0x0610080A;
inline constexpr const char* kImageFileName = "Q742_V6.16.8.10.bin";

std::vector<uint8_t> syntheticBandImage();
// Writes the image to `path`; false when it could not be written.
bool writeSyntheticBandImage(const std::string& path);

}  // namespace fwimage
