#pragma once

#include <algorithm>
#include <cstdint>

#include "base/Bytes.h"

namespace tarlin::test {

// One day of band samples for tests, every minute "no data" (126) at first.
class DayMinutes {
 public:
  static constexpr uint8_t kRestIntensity = 30;
  static constexpr uint8_t kWalk = 0x11;  // mode 1, level 1
  static constexpr uint8_t kRun = 0x52;   // mode 2, level 5

  DayMinutes() : bytes_(4320, 0) { fill(0, 1439, 126, 0, 0); }

  // Awake all day: moving a little, no steps.
  static DayMinutes awake() { return DayMinutes().fill(0, 1439, 0, kRestIntensity, 0); }

  DayMinutes& fill(int first, int last, uint8_t category, uint8_t intensity, uint8_t steps) {
    for (int m = first; m <= last; ++m) {
      bytes_[m * 3] = category;
      bytes_[m * 3 + 1] = intensity;
      bytes_[m * 3 + 2] = steps;
    }
    return *this;
  }
  // A sleeper's light phase: a slight movement every third minute.
  DayMinutes& lightPhase(int first, int last) {
    fill(first, last, 0, 0, 0);
    for (int m = first + 1; m <= last; m += 3) fill(m, m, 0, 8, 0);
    return *this;
  }
  // Still minutes: deep sleep.
  DayMinutes& deepPhase(int first, int last) { return fill(first, last, 0, 0, 0); }
  DayMinutes& walk(int first, int last, uint8_t steps = 100) { return fill(first, last, kWalk, 60, steps); }
  DayMinutes& run(int first, int last, uint8_t steps = 160) { return fill(first, last, kRun, 120, steps); }

  const base::Bytes& bytes() const { return bytes_; }

 private:
  base::Bytes bytes_;
};

// The evening before a night that starts at 23:00.
inline DayMinutes eveningBeforeNight() { return DayMinutes::awake().lightPhase(1380, 1439); }

// A night until 07:00 in alternating hours of deep and light sleep, then a
// day with a walk at 08:00 and a run at 18:00.
inline DayMinutes dayAfterNight() {
  DayMinutes day = DayMinutes::awake();
  day.deepPhase(0, 59).lightPhase(60, 119).deepPhase(120, 179).lightPhase(180, 239);
  day.deepPhase(240, 299).lightPhase(300, 359).deepPhase(360, 419);
  day.walk(480, 509).run(1080, 1109);
  return day;
}

}  // namespace tarlin::test
