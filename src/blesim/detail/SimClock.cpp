/*
 * Converts between a moment and calendar fields at a whole-hour offset from GMT, by integer
 * arithmetic on day numbers alone. One direction shifts the moment by the zone, splits it into
 * days and seconds and turns the days into a date; the other checks the fields first and then
 * reverses those steps. Fractions of a second are lost on the way to fields.
 */
#include "blesim/detail/SimClock.h"

#include <cmath>
#include <cstdint>

namespace blesim::simclock {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so a leap day falls at its end and January and February belong
  // to the year before. 1970-01-01 becomes year 1969, day 306, which sums to 719468 and so gives
  // day 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

int daysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace

Fields fields(base::Date date, int zoneHours) {
  auto local = static_cast<int64_t>(std::floor(date.timeIntervalSince1970())) + int64_t{zoneHours} * 3600;
  // Division rounds down, not towards zero, so that `rest` is never negative: second -1 gives day
  // -1 and rest 86399, 23:59:59 on 31 December 1969.
  int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  int64_t rest = local - days * 86400;
  Fields f;
  civilFromDays(days, f.year, f.month, f.day);
  f.hour = static_cast<int>(rest / 3600);
  f.minute = static_cast<int>(rest % 3600 / 60);
  f.second = static_cast<int>(rest % 60);
  return f;
}

std::optional<base::Date> dateOf(const Fields& f, int zoneHours) {
  // The month is tested before daysInMonth runs, because that function indexes its table with it
  // unchecked.
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month) || f.hour < 0 || f.hour > 23 ||
      f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59) {
    return std::nullopt;
  }
  int64_t seconds = daysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day)) * 86400 +
                    f.hour * 3600 + f.minute * 60 + f.second - int64_t{zoneHours} * 3600;
  return base::Date::fromTimeIntervalSince1970(static_cast<double>(seconds));
}

}  // namespace blesim::simclock
