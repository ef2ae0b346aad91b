#pragma once

#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Result.h"

namespace base {

// Components of a moment in the Gregorian calendar. weekday runs 1 (Sunday)
// to 7 (Saturday), as the platform's calendar counts.
struct DateComponents {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 0;

  bool operator==(const DateComponents&) const = default;
};

// Which locale a formatter speaks.
enum class DateLocale {
  Fixed,    // "en_US_POSIX": machine formats (log lines, file names, wire texts)
  Default,  // the default locale: texts shown to the user
};

// Small helpers over ICU's Gregorian calendar and date formats. The default
// time zone and locale are process-wide settings (thread safe); everything
// else is computed per call, so any thread may call any of these.
class Calendar {
 public:
  // An unknown zone id is refused: answers false and the setting stays.
  static bool setDefaultTimeZone(const std::string& zoneId);
  static std::string defaultTimeZone();
  static void setDefaultLocale(const std::string& localeId);
  static std::string defaultLocale();

  // The components of `date` in the default time zone.
  static DateComponents components(Date date);
  // 00:00:00 of the day of `date` in the default time zone.
  static Date startOfDay(Date date);
  // The moment of year..millisecond in the default time zone (weekday is
  // ignored). Out-of-range fields are an error, not rolled over.
  static Result<Date> dateFromComponents(const DateComponents& c);
  // `date` moved by whole calendar days / months in the default time zone.
  static Date dateByAddingDays(Date date, int days);
  static Date dateByAddingMonths(Date date, int months);
  // Whole calendar months from `from` to `to` (negative when `to` is earlier).
  static long wholeMonthsBetween(Date from, Date to);

  // Calendar days and Monday-first weeks in the default time zone. A day
  // here is a date of the calendar, not 86,400 s: across a change of
  // daylight saving a day is 23 or 25 hours long.
  // Calendar days from the day of `from` to the day of `to` (negative when
  // `to` is earlier), whatever the times of day.
  static long daysBetween(Date from, Date to);
  static bool isSameDay(Date a, Date b);
  // 00:00 of the Monday of the week holding `date`.
  static Date startOfWeek(Date date);
  // Weeks from the week of `from` to the week of `to` (Monday-first weeks).
  static long weeksBetween(Date from, Date to);
  // 00:00 of the first and of the last day of the month holding `date`.
  static Date startOfMonth(Date date);
  static Date lastDayOfMonth(Date date);
  static bool isSameMonth(Date a, Date b);
  // The Monday-first weeks that hold a day of the month of `date`: 4 to 6.
  static int weeksInMonth(Date date);

  // ICU patterns ("yyyy-MM-dd HH:mm:ss.SSS", "yyyyMMdd_HHmmss", "yyyy-MM").
  // An empty zone means the default time zone.
  static std::string format(Date date, const std::string& pattern, DateLocale locale = DateLocale::Fixed,
                            const std::string& zoneId = {});
  // Strict: the whole text must match the pattern.
  static Result<Date> parse(const std::string& text, const std::string& pattern, DateLocale locale = DateLocale::Fixed,
                            const std::string& zoneId = {});

  // The default locale's short time style ("8:05 AM", "08:05") and its
  // AM and PM symbols, for deciding whether the user reads a 12-hour clock.
  static std::string shortTimeString(Date date);
  // The default locale's short date style, date only ("12/18/26"), in the
  // default time zone.
  static std::string shortDateString(Date date);
  static std::string amSymbol();
  static std::string pmSymbol();

  // The default locale's first day of the week, 1 (Sunday) to 7 (Saturday).
  static int firstWeekday();
  // The default locale's seven weekday names of the Gregorian calendar,
  // index 0 Sunday to 6 Saturday: abbreviated ("Mon") and full ("Monday").
  // Empty when the locale data cannot be read.
  static std::vector<std::string> shortWeekdaySymbols();
  static std::vector<std::string> weekdaySymbols();
};

}  // namespace base
