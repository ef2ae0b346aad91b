#pragma once

#include <cstdint>
#include <string>

// Year and year-month texts that key the run history and statistics, in the
// local time zone. The texts use Latin digits and the Gregorian calendar
// whatever the user's locale, since they are keys sent to the run service.
// Thread safe.
class KVSportDateFormatter {
 public:
  static KVSportDateFormatter& shareInstance();

  // The time (seconds since 1970) formatted with an ICU date pattern.
  std::string dateStringWithFormatterTimestamp(const std::string& format, double timestamp) const;
  // The time cut to the precision of the pattern (formatted, then parsed
  // back); 0 when the text does not parse back.
  double timeIntervalWithFormatterTimestamp(const std::string& format, double timestamp) const;
  std::string dateYYYYStringWithTimestamp(double timestamp) const;
  std::string dateYYYYMMStringWithTimestamp(double timestamp) const;
  // "yyyy-MM" of the time moved by whole months in the sport calendar.
  std::string dateYYYYMMStringWithTimestampByAddMonths(double timestamp, int64_t months) const;
};
