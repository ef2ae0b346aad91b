#pragma once

#include <cstdint>
#include <string_view>

namespace energy::detail {

// The leading decimal integer of a text as the platform's texts read it:
// spaces skipped, an optional sign, then digits up to the first other
// character; 0 when there are none; clamped to the 64-bit range.
int64_t integerValue(std::string_view text);

// The leading decimal number of a text ("3.5", "-2e3", "12 m" reads 12); 0
// when there is none or it is not finite.
double decimalValue(std::string_view text);

}  // namespace energy::detail
