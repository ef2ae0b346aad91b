/*
 * Computes two checksums a byte at a time from 256-entry tables that are built at compile time.
 * Each table entry holds the effect of eight single-bit steps, so the loops need one lookup per
 * byte.
 */
#include "foundation/KVCRC.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::array<uint8_t, 256> makeCrc8Table() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint8_t crc = static_cast<uint8_t>(i);
    for (int b = 0; b < 8; ++b) {
      // Reflected order shifts right and tests the low bit: entry 1 goes 0x8C, 0x46, 0x23, 0x9D,
      // 0xC2, 0x61, 0xBC and ends as 0x5E.
      crc = (crc & 1) ? static_cast<uint8_t>((crc >> 1) ^ 0x8C) : static_cast<uint8_t>(crc >> 1);
    }
    t[static_cast<size_t>(i)] = crc;
  }
  return t;
}

constexpr std::array<uint16_t, 256> makeCrc16Table() {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    // The byte starts in the high half because this CRC shifts left: entry 1 is 0x0100, reaches
    // 0x8000 after seven shifts and becomes 0x1021 on the eighth.
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    t[static_cast<size_t>(i)] = crc;
  }
  return t;
}

constexpr auto kCrc8Table = makeCrc8Table();
constexpr auto kCrc16Table = makeCrc16Table();

}  // namespace

int KVCRC8(const uint8_t* data, int32_t length) {
  if (data == nullptr || length <= 0) return 0;
  uint8_t crc = 0;
  for (int32_t i = 0; i < length; ++i) crc = kCrc8Table[crc ^ data[i]];
  return crc;
}

uint16_t KVCRC16(const uint8_t* data, int32_t length) {
  if (data == nullptr || length <= 0) return 0xFFFF;
  uint16_t crc = 0xFFFF;
  for (int32_t i = 0; i < length; ++i) {
    crc = static_cast<uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ data[i]) & 0xFF]);
  }
  return crc;
}
