#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Bytes.h"
#include "base/Date.h"
#include "base/Json.h"

// Calendar and text helpers shared by the band and scale codecs.
namespace bleprofile::detail {

// A moment broken into the phone's calendar fields (month 1 to 12).
struct CalendarFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The fields of a moment in the phone's calendar and time zone.
CalendarFields calendarFields(base::Date date);

// Whether the fields name a day and time of the Gregorian calendar (month
// 1 to 12, the day within its month, 00:00:00 to 23:59:59).
bool fieldsAreValid(const CalendarFields& f);

// The moment the fields name in the phone's time zone; none when they name no
// moment.
std::optional<base::Date> dateFromFields(const CalendarFields& f);

// The phone's offset from GMT at that moment, in seconds.
int gmtOffsetSeconds(base::Date date);

// "Now" from the platform clock.
base::Date now();

// A moment as the platform prints a date ("2016-01-01 00:00:00 +0000"), or
// "(null)".
std::string describeDate(const std::optional<base::Date>& date);

// The 16-byte MD5 digest of a text's UTF-8 bytes.
base::Bytes md5(std::string_view text);

// The integer a JSON number or boolean holds (a fraction is dropped); none for
// other values and for numbers outside the signed 64-bit range.
std::optional<int64_t> jsonInteger(const base::json& value);

}  // namespace bleprofile::detail
