#include "activity/ActivityTimelineItems.h"

#include <cmath>
#include <limits>

int64_t truncatedMetres(double metres) {
  if (std::isnan(metres)) return 0;
  // 2^63 is exact in a double; anything at or past it would overflow the cast.
  constexpr double kLimit = 9223372036854775808.0;
  if (metres >= kLimit) return std::numeric_limits<int64_t>::max();
  if (metres < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(metres));
}
