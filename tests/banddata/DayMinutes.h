#pragma once

#include "analysis/DayBuffer.h"

namespace tarlin::test {

// The evening before a night that starts at 23:00.
inline DayBuffer eveningBeforeNight() { return DayBuffer::awake().light_phase(1380, 1439); }

// A night until 07:00 in alternating hours of deep and light sleep, then a
// day with a walk at 08:00 and a run at 18:00.
inline DayBuffer dayAfterNight() {
  DayBuffer day = DayBuffer::awake();
  day.deep_phase(0, 59).light_phase(60, 119).deep_phase(120, 179).light_phase(180, 239);
  day.deep_phase(240, 299).light_phase(300, 359).deep_phase(360, 419);
  day.walk(480, 509).run(1080, 1109);
  return day;
}

}  // namespace tarlin::test
