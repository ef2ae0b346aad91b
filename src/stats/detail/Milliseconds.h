#pragma once

#include <string>

namespace stats::detail {

// Seconds since 1970 as the service reads times: seconds × 1000 written with
// "%.0f", whole milliseconds rounded. A value that is not a finite number
// reads as 0.
std::string millisecondsText(double seconds);

}  // namespace stats::detail
