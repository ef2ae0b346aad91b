#pragma once

#include "base/Calendar.h"
#include "base/Date.h"

namespace energy::detail {

// Whether both moments fall on one calendar day (year, month and day) of the
// phone's calendar and time zone.
inline bool sameCalendarDay(base::Date a, base::Date b) {
  const base::DateComponents x = base::Calendar::components(a), y = base::Calendar::components(b);
  return x.year == y.year && x.month == y.month && x.day == y.day;
}

}  // namespace energy::detail
