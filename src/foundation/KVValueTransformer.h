#pragma once

#include <optional>

#include "base/Date.h"
#include "base/Json.h"

// Reads model values from cloud JSON.
class KVValueTransformer {
 public:
  // A millisecond time stamp as a date: the number's 64-bit integer value
  // divided by 1000 with integer division, so the milliseconds are dropped.
  // Nothing when the value is not a number.
  static std::optional<base::Date> NSDateFromNSNumber(const base::json& number);
};
