#pragma once

#include <optional>
#include <string>

#include "base/Date.h"

// The statistics client's one date text: "2015-08-12T06:30:00Z", always in
// UTC and in the same digits whatever the device's zone and language. Any thread.
class RvStatDateUtil {
 public:
  // None for a moment that is not a finite number.
  static std::optional<std::string> stringFromDate(base::Date date);
  // The text of that many seconds since 1970.
  static std::optional<std::string> stringFromTTL(double secondsSince1970);
};
