#pragma once

#include <cstdint>
#include <vector>

#include "base/Bytes.h"
#include "base/Result.h"

// One raw acceleration sample of the band: the three 16-bit words as sent
// and their low 12 bits read as signed values (-2048 to 2047).
struct GsensorSample {
  uint16_t rawX = 0;
  uint16_t rawY = 0;
  uint16_t rawZ = 0;
  int x = 0;
  int y = 0;
  int z = 0;
  bool operator==(const GsensorSample&) const = default;
};

// A sensor notification: a 16-bit little-endian running index (0xFFFF marks
// an error on the band's side), then whole 6-byte groups of x, y and z
// words; trailing bytes that make no whole group are ignored.
struct GsensorNotification {
  static constexpr size_t kMinLength = 8;
  static constexpr size_t kSampleLength = 6;
  static constexpr uint16_t kErrorIndex = 0xFFFF;
  static constexpr uint16_t kLastIndex = 0xFFFE;

  uint16_t index = 0;
  std::vector<GsensorSample> samples;

  // Refused when shorter than kMinLength bytes (the message gives the length).
  static base::Result<GsensorNotification> decode(const base::Bytes& bytes);
  // The low 12 bits of `word` as a two's-complement number.
  static int twelveBitValue(uint16_t word);
  // Whether `index` follows `last`: 1, 2, ... 0xFFFE, then 0; the error
  // index follows nothing (its caller reports it separately).
  static bool isContinuous(uint16_t index, int64_t last);
};
