/*
 * One call, dateStringWithFormatterTimestamp, turns seconds since 1970 into text, and the other
 * methods reach it with a pattern of their own or a time they have shifted first.
 */
#include "sport/KVSportDateFormatter.h"

#include "base/Calendar.h"
#include "sport/DateKVSport.h"

KVSportDateFormatter& KVSportDateFormatter::shareInstance() {
  static KVSportDateFormatter instance;
  return instance;
}

std::string KVSportDateFormatter::dateStringWithFormatterTimestamp(const std::string& format, double timestamp) const {
  return base::Calendar::format(base::Date{timestamp}, format, base::DateLocale::Fixed);
}

double KVSportDateFormatter::timeIntervalWithFormatterTimestamp(const std::string& format, double timestamp) const {
  // The same pattern and locale serve both directions, so the parse reads the form just written.
  // Whatever the pattern leaves out is lost in the text, and that loss is what cuts the time.
  const std::string text = dateStringWithFormatterTimestamp(format, timestamp);
  const base::Result<base::Date> parsed = base::Calendar::parse(text, format, base::DateLocale::Fixed);
  return parsed.ok() ? parsed.value().secondsSince1970 : 0;
}

std::string KVSportDateFormatter::dateYYYYStringWithTimestamp(double timestamp) const {
  return dateStringWithFormatterTimestamp("yyyy", timestamp);
}

std::string KVSportDateFormatter::dateYYYYMMStringWithTimestamp(double timestamp) const {
  return dateStringWithFormatterTimestamp("yyyy-MM", timestamp);
}

std::string KVSportDateFormatter::dateYYYYMMStringWithTimestampByAddMonths(double timestamp, int64_t months) const {
  return dateYYYYMMStringWithTimestamp(kvSport_dateByAddingMonths(base::Date{timestamp}, months).secondsSince1970);
}
