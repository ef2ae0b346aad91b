#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace analysis::detail {

// Truncates toward zero. Figures come from a person record we do not control
// (an absurd height scales every distance), so the conversion saturates
// instead of overflowing.
inline int32_t truncate_to_int(double value) {
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  if (std::isnan(value)) return 0;
  if (value >= kMax) return std::numeric_limits<int32_t>::max();
  if (value <= kMin) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// x + 0.5 truncated toward zero: the library's rounding of every figure.
inline int32_t round_half_up(double value) { return truncate_to_int(value + 0.5); }

}  // namespace analysis::detail
