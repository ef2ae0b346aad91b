#pragma once

#include <optional>

#include "base/Date.h"

// The simulated devices' calendar: wall-clock fields at a fixed offset from
// GMT in whole hours, as the band and the scale keep their clocks.
namespace blesim::simclock {

struct Fields {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

Fields fields(base::Date date, int zoneHours);
// None for fields that name no moment (month 13, 31 February, hour 24).
std::optional<base::Date> dateOf(const Fields& f, int zoneHours);

}  // namespace blesim::simclock
