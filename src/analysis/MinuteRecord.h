#pragma once

#include <cstdint>
#include <span>

// One unpacked band minute. Both analyses rewrite `mode` in place.
struct MinuteRecord {
  uint8_t mode = 0;
  uint8_t steps = 0;
  uint8_t intensity = 0;
  uint8_t level = 0;  // 0 to 15; only set when the minute has steps
};
static_assert(sizeof(MinuteRecord) == 4);

// The mode byte as the analyses treat it. The band delivers the low four bits
// of a sample's first byte (or kNoData); the analyses write the others.
struct MinuteMode {
  static constexpr uint8_t kIdle = 0;
  static constexpr uint8_t kWalk = 1;
  static constexpr uint8_t kRun = 2;
  static constexpr uint8_t kNotWorn = 3;
  static constexpr uint8_t kLightSleep = 4;
  static constexpr uint8_t kDeepSleep = 5;
  static constexpr uint8_t kExcluded = 6;
  static constexpr uint8_t kAwake = 7;
  static constexpr uint8_t kNoData = 126;
};

// Bytes of one minute sample: category/mode, intensity, steps.
inline constexpr int kSampleBytes = 3;
inline constexpr int kMinutesPerDay = 1440;
inline constexpr int kDayBytes = kMinutesPerDay * kSampleBytes;

// Unpacks whole 3-byte samples into `records` and the bit-7 flag of each into
// `flags`. Stops at the shortest of the three, so it never writes past either
// output; a trailing partial sample is ignored.
void unpack_raw_minutes(std::span<MinuteRecord> records, std::span<uint8_t> flags, std::span<const uint8_t> samples);
