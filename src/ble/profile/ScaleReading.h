#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Bytes.h"
#include "base/Result.h"

// One reading of the scale, 13 bytes (multi-byte fields little-endian):
// flags A (bit 0 kilograms), flags B (bit 5 stable, bit 6 jin, bit 7 stepped
// off), year u16, month, day, hour, minute, second (the scale's local
// wall-clock time), impedance u16, raw weight u16. The raw weight counts
// 0.01 jin when the jin flag is set, else 5 g; 0xFFF0 is above the range.
// History records, live notifications and advertisements share the layout.
//
// The codec keeps the fields as sent: whether the time names a moment and
// what the weight means is for the reader of the reading to decide.
struct ScaleReading {
  static constexpr size_t kLength = 13;
  static constexpr uint16_t kOverWeightRaw = 0xFFF0;
  static constexpr uint8_t kFlagsAKilograms = 0x01;
  static constexpr uint8_t kFlagsBStable = 0x20;
  static constexpr uint8_t kFlagsBJin = 0x40;
  static constexpr uint8_t kFlagsBSteppedOff = 0x80;

  uint8_t flagsA = 0;
  uint8_t flagsB = 0;
  uint16_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint16_t impedance = 0;
  uint16_t rawWeight = 0;

  bool isKilograms() const { return (flagsA & kFlagsAKilograms) != 0; }
  bool isStable() const { return (flagsB & kFlagsBStable) != 0; }
  bool isJin() const { return (flagsB & kFlagsBJin) != 0; }
  bool isSteppedOff() const { return (flagsB & kFlagsBSteppedOff) != 0; }

  // Refused when fewer than 13 bytes arrive; bytes after the thirteenth are
  // ignored.
  static base::Result<ScaleReading> parse(const uint8_t* data, size_t size);
  static base::Result<ScaleReading> parse(const base::Bytes& data);
  // The 13 bytes of the reading.
  base::Bytes data() const;

  bool operator==(const ScaleReading&) const = default;
};
