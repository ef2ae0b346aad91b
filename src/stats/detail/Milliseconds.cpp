/*
 * Writes seconds as millisecond text, 1.5 giving "1500"; finiteness is tested after multiplying,
 * so overflow also gives "0".
 */
#include "stats/detail/Milliseconds.h"

#include <cmath>
#include <cstdio>

namespace stats::detail {

std::string millisecondsText(double seconds) {
  const double milliseconds = seconds * 1000.0;
  if (!std::isfinite(milliseconds)) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", milliseconds);
  return text;
}

}  // namespace stats::detail
