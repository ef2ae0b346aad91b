#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/MinuteRecord.h"
#include "analysis/PersonInfo.h"

namespace analysis_test {

// One day of 3-byte band samples, fresh days holding "no data" (126).
class DayBuilder {
 public:
  explicit DayBuilder(uint8_t category = MinuteMode::kNoData) : bytes_(kDayBytes, 0) {
    fill(0, kMinutesPerDay - 1, category, 0, 0);
  }

  // Minutes first..last (inclusive) get the same sample.
  DayBuilder& fill(int first, int last, uint8_t category, uint8_t intensity, uint8_t steps) {
    for (int m = first; m <= last; ++m) {
      bytes_[m * kSampleBytes] = category;
      bytes_[m * kSampleBytes + 1] = intensity;
      bytes_[m * kSampleBytes + 2] = steps;
    }
    return *this;
  }

  // A sleeper's light phase: a slight movement (intensity 8) every third minute.
  DayBuilder& light_phase(int first, int last) {
    fill(first, last, 0, 0, 0);
    for (int m = first + 1; m <= last; m += 3) fill(m, m, 0, 8, 0);
    return *this;
  }

  // Alternating light and deep phases of `phase` minutes, light first.
  DayBuilder& night(int first, int last, int phase = 60) {
    for (int start = first; start <= last; start += 2 * phase) {
      light_phase(start, std::min(start + phase - 1, last));
      if (start + phase <= last) fill(start + phase, std::min(start + 2 * phase - 1, last), 0, 0, 0);
    }
    return *this;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Awake evening and daytime: movement without steps, never still.
inline constexpr uint8_t kRestIntensity = 30;
// A walk minute: mode 1, level 1.
inline constexpr uint8_t kWalkCategory = 0x11;
// A run minute: mode 2, level 5.
inline constexpr uint8_t kRunCategory = 0x52;

inline PersonInfo male_person() { return PersonInfo{0, 170, 60, 24, 10000}; }

inline std::vector<MinuteRecord> idle_minutes(int count, uint8_t intensity = kRestIntensity) {
  MinuteRecord idle;
  idle.intensity = intensity;
  return std::vector<MinuteRecord>(count, idle);
}

inline void set_minutes(std::vector<MinuteRecord>& minutes, int first, int last, uint8_t mode, uint8_t steps,
                        uint8_t level = 0, uint8_t intensity = kRestIntensity) {
  for (int m = first; m <= last; ++m) minutes[m] = MinuteRecord{mode, steps, intensity, level};
}

}  // namespace analysis_test
