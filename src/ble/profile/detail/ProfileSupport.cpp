/*
 * Shared helpers for dates, digests and JSON numbers. Dates pass through base::Calendar, with
 * CalendarFields as the plain form that is checked before it becomes a moment. Date fields and
 * JSON values that cannot be converted give none. The day count serves only the GMT offset.
 */
#include "ble/profile/detail/ProfileSupport.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "foundation/NSStringYSKit.h"
#include "platform/Clock.h"

namespace bleprofile::detail {

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // The year is taken to start in March, so January and February belong to the year before and a
  // leap day falls at its end.
  y -= m <= 2;
  // Division rounds toward zero, so negative years are shifted to get the floor: -1 belongs to era
  // -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days; for 1970-01-01 the sum is 4 * 146097 + 135080 = 719468,
  // which makes that day 0.
  return era * 146097 + doe - 719468;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12, as it indexes the table; fieldsAreValid checks the month first.
  return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

}  // namespace

CalendarFields calendarFields(base::Date date) {
  base::DateComponents c = base::Calendar::components(date);
  return CalendarFields{c.year, c.month, c.day, c.hour, c.minute, c.second};
}

bool fieldsAreValid(const CalendarFields& f) {
  if (f.year < 1 || f.year > 9999 || f.month < 1 || f.month > 12) return false;
  if (f.day < 1 || f.day > daysInMonth(f.year, f.month)) return false;
  return f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 && f.second >= 0 && f.second <= 59;
}

std::optional<base::Date> dateFromFields(const CalendarFields& f) {
  if (!fieldsAreValid(f)) return std::nullopt;
  auto date = base::Calendar::dateFromComponents(
      base::DateComponents{f.year, f.month, f.day, f.hour, f.minute, f.second, 0, 0});
  if (!date) return std::nullopt;
  return *date;
}

int gmtOffsetSeconds(base::Date date) {
  // The local fields read as if they were GMT, minus the moment itself.
  base::DateComponents c = base::Calendar::components(date);
  // Milliseconds are included so that the moment's own fraction cancels out. Local time 02:00 on
  // 1970-01-01 at moment 0 gives 7200; zones behind GMT give negative values.
  double asGmt = static_cast<double>(daysFromCivil(c.year, c.month, c.day)) * 86400.0 + c.hour * 3600.0 +
                 c.minute * 60.0 + c.second + c.millisecond / 1000.0;
  return static_cast<int>(std::lround(asGmt - date.timeIntervalSince1970()));
}

base::Date now() { return platform::Clock::current().now(); }

std::string describeDate(const std::optional<base::Date>& date) {
  if (!date) return "(null)";
  return base::Calendar::format(*date, "yyyy-MM-dd HH:mm:ss Z", base::DateLocale::Fixed, "GMT");
}

base::Bytes md5(std::string_view text) {
  std::string hex = NSStringYSKit::ys_MD5String(std::string(text));
  auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return 0;
  };
  base::Bytes digest;
  // Two digits make a byte: "9f" gives 9 * 16 + 15 = 159.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    digest.push_back(static_cast<uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  }
  return digest;
}

std::optional<int64_t> jsonInteger(const base::json& value) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  // is_number_integer is also true for unsigned values, which need their own range check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_float()) {
    // The fraction is dropped toward zero, so -2.7 gives -2. The range check must precede the
    // cast, which is undefined for NaN and out-of-range doubles.
    double d = std::trunc(value.get<double>());
    // 2^63 is the first double past the signed range.
    if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

}  // namespace bleprofile::detail
