/*
 * Makes minute records for tests: a vector of idle minutes comes first, and stretches of it are
 * then overwritten in place.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/DayBuffer.h"
#include "analysis/MinuteRecord.h"
#include "analysis/PersonInfo.h"

namespace analysis_test {

inline constexpr uint8_t kRestIntensity = DayBuffer::kRestIntensity;
inline constexpr uint8_t kWalkCategory = DayBuffer::kWalkCategory;
inline constexpr uint8_t kRunCategory = DayBuffer::kRunCategory;

inline PersonInfo male_person() { return PersonInfo{0, 170, 60, 24, 10000}; }

inline std::vector<MinuteRecord> idle_minutes(int count, uint8_t intensity = kRestIntensity) {
  MinuteRecord idle;
  idle.intensity = intensity;
  return std::vector<MinuteRecord>(count, idle);
}

// Both ends are included, so first 10 and last 19 write ten records. Indices are not checked: last
// must stay below the vector's size.
inline void set_minutes(std::vector<MinuteRecord>& minutes, int first, int last, uint8_t mode, uint8_t steps,
                        uint8_t level = 0, uint8_t intensity = kRestIntensity) {
  for (int m = first; m <= last; ++m) minutes[m] = MinuteRecord{mode, steps, intensity, level};
}

}  // namespace analysis_test
