#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/MinuteRecord.h"

// One day of 3-byte band samples from local midnight, as the band delivers
// them: the simulated days of the demo and the days tests feed the analysis
// and the band data layer. A fresh buffer holds "no data" in every minute.
// Minutes are 0..1439; ranges are inclusive and must lie inside the day.
class DayBuffer {
 public:
  static constexpr uint8_t kRestIntensity = 30;   // awake: moving a little, no steps
  static constexpr uint8_t kWalkCategory = 0x11;  // mode 1, level 1
  static constexpr uint8_t kRunCategory = 0x52;   // mode 2, level 5

  explicit DayBuffer(uint8_t category = MinuteMode::kNoData) : bytes_(kDayBytes, 0) {
    fill(0, kMinutesPerDay - 1, category, 0, 0);
  }
  // Awake all day.
  static DayBuffer awake() { return DayBuffer(0).fill(0, kMinutesPerDay - 1, 0, kRestIntensity, 0); }

  DayBuffer& fill(int first, int last, uint8_t category, uint8_t intensity, uint8_t steps) {
    for (int m = first; m <= last; ++m) {
      bytes_[m * kSampleBytes] = category;
      bytes_[m * kSampleBytes + 1] = intensity;
      bytes_[m * kSampleBytes + 2] = steps;
    }
    return *this;
  }
  // A sleeper's light phase: a slight movement (intensity 8) every third minute.
  DayBuffer& light_phase(int first, int last) {
    fill(first, last, 0, 0, 0);
    for (int m = first + 1; m <= last; m += 3) fill(m, m, 0, 8, 0);
    return *this;
  }
  // Still minutes: deep sleep.
  DayBuffer& deep_phase(int first, int last) { return fill(first, last, 0, 0, 0); }
  // Alternating light and deep phases of `phase` minutes, light first.
  DayBuffer& night(int first, int last, int phase = 60) {
    for (int start = first; start <= last; start += 2 * phase) {
      light_phase(start, std::min(start + phase - 1, last));
      if (start + phase <= last) deep_phase(start + phase, std::min(start + 2 * phase - 1, last));
    }
    return *this;
  }
  DayBuffer& walk(int first, int last, uint8_t steps = 100) { return fill(first, last, kWalkCategory, 60, steps); }
  DayBuffer& run(int first, int last, uint8_t steps = 160) { return fill(first, last, kRunCategory, 120, steps); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};
