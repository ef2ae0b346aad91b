/*
 * Turns the band's packed 3-byte samples into the minute records and bit-7 flags that the analyses
 * work on.
 */
#include "analysis/MinuteRecord.h"

#include <algorithm>

namespace {

constexpr uint8_t kLastCountedCategory = 98;
// A category outside 0..98 that the band still uses for a counted run minute.
constexpr uint8_t kRunCategory = 114;
constexpr uint8_t kStepsAsWalkMode = 12;

}  // namespace

void unpack_raw_minutes(std::span<MinuteRecord> records, std::span<uint8_t> flags, std::span<const uint8_t> samples) {
  const size_t count = std::min({samples.size() / kSampleBytes, records.size(), flags.size()});
  for (size_t i = 0; i < count; ++i) {
    const uint8_t category = samples[i * kSampleBytes];
    const uint8_t intensity = samples[i * kSampleBytes + 1];
    const uint8_t steps = samples[i * kSampleBytes + 2];
    MinuteRecord& record = records[i];
    // Cleared first, so a minute skipped below keeps no steps or intensity from earlier use.
    record = MinuteRecord{};
    flags[i] = category >> 7;
    if (category == MinuteMode::kNoData) {
      record.mode = MinuteMode::kNoData;
      continue;
    }
    const uint8_t code = category & 0x7f;
    // The test ignores bit 7, but level keeps it: 0xF2 passes as 114 and, with steps, gives mode
    // 2, level 15.
    if (code > kLastCountedCategory && code != kRunCategory) continue;
    record.mode = category & 0x0f;
    record.steps = steps;
    record.intensity = intensity;
    record.level = steps != 0 ? category >> 4 : 0;
    // 0x5C with steps becomes a level 5 walk; without steps it stays mode 12.
    if (record.mode == kStepsAsWalkMode && steps != 0) record.mode = MinuteMode::kWalk;
  }
}
