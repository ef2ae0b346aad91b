/*
 * Turns a JSON number into a date in whole seconds, clamping values outside the 64-bit range.
 */
#include "foundation/KVValueTransformer.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

std::optional<base::Date> KVValueTransformer::NSDateFromNSNumber(const base::json& number) {
  int64_t ms = 0;
  if (number.is_number_unsigned()) {
    const uint64_t u = number.get<uint64_t>();
    ms = u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max() : int64_t(u);
  } else if (number.is_number_integer()) {
    ms = number.get<int64_t>();
  } else if (number.is_number_float()) {
    const double d = number.get<double>();
    // The 64-bit value of a double that does not fit is clamped, not undefined.
    if (std::isnan(d)) return std::nullopt;
    // As a double this limit rounds up to 2^63, which no longer fits, so equality clamps too.
    if (d >= 9223372036854775807.0)
      ms = std::numeric_limits<int64_t>::max();
    else if (d <= -9223372036854775808.0)
      ms = std::numeric_limits<int64_t>::min();
    else
      ms = static_cast<int64_t>(d);
  } else {
    return std::nullopt;
  }
  // The division truncates toward zero: 1999 gives 1 second, -1500 gives -1.
  return base::Date{static_cast<double>(ms / 1000)};
}
