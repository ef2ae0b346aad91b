/*
 * Answers calendar questions and formats or parses dates through ICU, in the process-wide default
 * zone unless a call names another. Conversions read the settings afresh under gMutex and then use
 * a calendar or formatter kept by their own thread, so a changed setting takes effect at the next
 * call and no ICU calendar is shared between threads. Week and month helpers are built from
 * startOfDay, components and calendar additions. The kept objects carry state from one call to the
 * next, so code using them must first set the time, fields or leniency it depends on.
 */
#include "base/Calendar.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <vector>

namespace base {
namespace {

constexpr const char* kDomain = "base.calendar";
constexpr const char* kFixedLocale = "en_US_POSIX";

// Not recursive: defaultTimeZone and defaultLocale take it themselves, and so do zoneFor and
// localeFor through them, so none of these may be called while it is held.
std::mutex gMutex;    // guards gZone and gLocale
std::string gZone;    // empty: the host's zone
std::string gLocale;  // empty: ICU's default locale

std::string toUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

icu::UnicodeString fromUtf8(const std::string& s) { return icu::UnicodeString::fromUTF8(s); }

// ICU answers an id it does not know with its "unknown" zone, which behaves as GMT, and not with
// null. That is why setDefaultTimeZone compares against that zone.
std::unique_ptr<icu::TimeZone> zoneFor(const std::string& zoneId) {
  std::string id = zoneId.empty() ? Calendar::defaultTimeZone() : zoneId;
  return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(fromUtf8(id)));
}

icu::Locale localeFor(DateLocale which) {
  if (which == DateLocale::Fixed) return icu::Locale(kFixedLocale);
  return icu::Locale(Calendar::defaultLocale().c_str());
}

// A new Gregorian calendar in the given zone (default when empty).
std::unique_ptr<icu::GregorianCalendar> newCalendarIn(const std::string& zoneId) {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar copies the zone, so the temporary from zoneFor may die at the end of this
  // statement.
  auto cal = std::make_unique<icu::GregorianCalendar>(*zoneFor(zoneId), icu::Locale(kFixedLocale), status);
  if (U_FAILURE(status)) return nullptr;
  return cal;
}

// The calendar of the given zone (default when empty) for one conversion on
// this thread. ICU calendars are not thread safe, and making one costs far
// more than a conversion (a synchronisation converts dates by the thousand),
// so each thread keeps the last one it made and reuses it while the zone is
// the same. Every caller sets the time or clears the fields before reading.
icu::GregorianCalendar* calendarIn() {
  thread_local std::string zone;
  thread_local std::unique_ptr<icu::GregorianCalendar> cal;
  std::string wanted = Calendar::defaultTimeZone();
  // A failed creation leaves cal null, so the next call tries again even though zone already
  // matches.
  if (!cal || zone != wanted) {
    cal = newCalendarIn(wanted);
    zone = wanted;
  }
  // dateFromComponents makes this same object strict; without the reset, later calls on the thread
  // would inherit that.
  if (cal) cal->setLenient(true);
  return cal.get();
}

// ICU counts milliseconds since 1970 in a double, Date counts seconds: 1.5 s is 1500.0 and comes
// back as 1.5.
double toUDate(Date d) { return d.secondsSince1970 * 1000.0; }
Date fromUDate(double ms) { return Date{ms / 1000.0}; }

Error icuError(const std::string& what, UErrorCode status) {
  return Error{kDomain, static_cast<long>(status), what + ": " + u_errorName(status)};
}

// A formatter costs as much to make as a calendar: each thread keeps those it
// made, by pattern, locale and zone (a handful in practice; the set is dropped
// if it ever grows past kMaxFormatters).
constexpr size_t kMaxFormatters = 64;

// The returned pointer belongs to this thread's map and holds until a later call clears the map,
// so callers use it at once and do not keep it. An empty zoneId is resolved before the key is
// built; otherwise a formatter made under an earlier default zone would be found again after the
// default changed.
icu::SimpleDateFormat* formatterFor(const std::string& pattern, DateLocale locale, const std::string& zoneId,
                                    UErrorCode& status) {
  thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
  const std::string zone = zoneId.empty() ? Calendar::defaultTimeZone() : zoneId;
  const icu::Locale where = localeFor(locale);
  std::string key = pattern + '\n' + where.getName() + '\n' + zone;
  if (auto found = formatters.find(key); found != formatters.end()) {
    // parse leaves the formatter strict, so the leniency is put back before it is handed out
    // again.
    found->second->setLenient(true);
    return found->second.get();
  }
  auto fmt = std::make_unique<icu::SimpleDateFormat>(fromUtf8(pattern), where, status);
  if (U_FAILURE(status)) return nullptr;
  // Always the Gregorian calendar, whatever calendar the locale prefers.
  auto cal = newCalendarIn(zone);
  if (!cal) {
    // Callers report failure through status, and the ICU calls up to here succeeded, so a failure
    // has to be set by hand.
    status = U_INTERNAL_PROGRAM_ERROR;
    return nullptr;
  }
  // The formatter takes ownership of the calendar, and with it the zone: a SimpleDateFormat gets
  // its zone from its calendar.
  fmt->adoptCalendar(cal.release());
  if (formatters.size() >= kMaxFormatters) formatters.clear();
  return formatters.emplace(std::move(key), std::move(fmt)).first->second.get();
}

}  // namespace

bool Calendar::setDefaultTimeZone(const std::string& zoneId) {
  std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(fromUtf8(zoneId)));
  // The id is checked before the lock is taken, so a refused one never touches gZone.
  if (!tz || *tz == icu::TimeZone::getUnknown()) return false;
  std::lock_guard lock(gMutex);
  gZone = zoneId;
  return true;
}

std::string Calendar::defaultTimeZone() {
  {
    // The block releases gMutex before the host is asked, so the slow read below does not hold up
    // users of the settings. The host's answer stays for the life of the process, even if the
    // host's zone changes.
    std::lock_guard lock(gMutex);
    if (!gZone.empty()) return gZone;
  }
  // Asking the host costs a read of its zone files: asked once per process.
  static const std::string host = [] {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    zone->getID(id);
    return toUtf8(id);
  }();
  return host;
}

void Calendar::setDefaultLocale(const std::string& localeId) {
  std::lock_guard lock(gMutex);
  gLocale = localeId;
}

std::string Calendar::defaultLocale() {
  std::lock_guard lock(gMutex);
  if (!gLocale.empty()) return gLocale;
  return icu::Locale::getDefault().getName();
}

// Without a calendar all fields stay 0, a month, day and weekday that no real date has.
DateComponents Calendar::components(Date date) {
  DateComponents c;
  icu::GregorianCalendar* cal = calendarIn();
  if (!cal) return c;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(date), status);
  // The extended year runs on through zero and below without an era, and dateFromComponents sets
  // the same field, so years survive the trip both ways.
  c.year = cal->get(UCAL_EXTENDED_YEAR, status);
  // ICU counts months from 0 (January), DateComponents from 1.
  c.month = cal->get(UCAL_MONTH, status) + 1;
  c.day = cal->get(UCAL_DATE, status);
  c.hour = cal->get(UCAL_HOUR_OF_DAY, status);
  c.minute = cal->get(UCAL_MINUTE, status);
  c.second = cal->get(UCAL_SECOND, status);
  c.millisecond = cal->get(UCAL_MILLISECOND, status);
  c.weekday = cal->get(UCAL_DAY_OF_WEEK, status);
  return c;
}

// Clears the time of day on the local clock instead of rounding seconds, so the zone's offset on
// that day is respected. On failure the date comes back unchanged, as in the two adding methods
// below.
Date Calendar::startOfDay(Date date) {
  icu::GregorianCalendar* cal = calendarIn();
  if (!cal) return date;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(date), status);
  cal->set(UCAL_HOUR_OF_DAY, 0);
  cal->set(UCAL_MINUTE, 0);
  cal->set(UCAL_SECOND, 0);
  cal->set(UCAL_MILLISECOND, 0);
  double ms = cal->getTime(status);
  return U_FAILURE(status) ? date : fromUDate(ms);
}

// In strict mode the setters accept anything and the check comes when getTime computes the moment:
// 30 February passes set() and fails there.
Result<Date> Calendar::dateFromComponents(const DateComponents& c) {
  icu::GregorianCalendar* cal = calendarIn();
  if (!cal) return Error{kDomain, 1, "no calendar for the time zone " + defaultTimeZone()};
  cal->setLenient(false);
  // Drops the fields left by the previous conversion on this thread, which could otherwise mix
  // with the new ones.
  cal->clear();
  cal->set(UCAL_EXTENDED_YEAR, c.year);
  cal->set(UCAL_MONTH, c.month - 1);
  cal->set(UCAL_DATE, c.day);
  cal->set(UCAL_HOUR_OF_DAY, c.hour);
  cal->set(UCAL_MINUTE, c.minute);
  cal->set(UCAL_SECOND, c.second);
  cal->set(UCAL_MILLISECOND, c.millisecond);
  UErrorCode status = U_ZERO_ERROR;
  double ms = cal->getTime(status);
  if (U_FAILURE(status)) {
    return icuError("no such date " + std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                        std::to_string(c.day) + " " + std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                        std::to_string(c.second),
                    status);
  }
  return fromUDate(ms);
}

Date Calendar::dateByAddingDays(Date date, int days) {
  icu::GregorianCalendar* cal = calendarIn();
  if (!cal) return date;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(date), status);
  // Adds on the calendar, so the local time of day is kept across a change of daylight saving,
  // where adding 86400 s would shift it by an hour.
  cal->add(UCAL_DATE, days, status);
  double ms = cal->getTime(status);
  return U_FAILURE(status) ? date : fromUDate(ms);
}

Date Calendar::dateByAddingMonths(Date date, int months) {
  icu::GregorianCalendar* cal = calendarIn();
  if (!cal) return date;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(date), status);
  // ICU pins the day to the target month's length: 31 January plus one month is 28 or 29 February.
  // Adding month by month can therefore end on a different day than adding all at once.
  cal->add(UCAL_MONTH, months, status);
  double ms = cal->getTime(status);
  return U_FAILURE(status) ? date : fromUDate(ms);
}

long Calendar::wholeMonthsBetween(Date from, Date to) {
  icu::GregorianCalendar* cal = calendarIn();
  if (!cal) return 0;
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(toUDate(from), status);
  // Counts complete months: 15 January to 14 March gives 1, to 15 March gives 2. The call also
  // moves the calendar's own time, which does no harm because the next user sets it again.
  long months = cal->fieldDifference(toUDate(to), UCAL_MONTH, status);
  return U_FAILURE(status) ? 0 : months;
}

// Rounding absorbs the offset change: midnights 23 hours apart give 82800 / 86400 = 0.96 and 25
// hours give 1.04, both 1. Truncating would turn the first into 0.
long Calendar::daysBetween(Date from, Date to) {
  // Two local midnights lie whole days apart, give or take the change of the
  // zone's offset between them, which is always well under half a day.
  return std::lround(startOfDay(to).timeIntervalSinceDate(startOfDay(from)) / 86400);
}

// Two moments of one day reach the same millisecond count and so the same double, which lets exact
// comparison work.
bool Calendar::isSameDay(Date a, Date b) { return startOfDay(a) == startOfDay(b); }

Date Calendar::startOfWeek(Date date) {
  const int weekday = components(date).weekday;  // 1 Sunday .. 7 Saturday
  // Steps back to Monday: Monday (2) gives 7 % 7 = 0 days, Saturday (7) gives 5, and Sunday (1)
  // gives 6 because it closes the week.
  return dateByAddingDays(startOfDay(date), -((weekday + 5) % 7));
}

// Both ends are Mondays, so the day count is a multiple of 7 and the division is exact.
long Calendar::weeksBetween(Date from, Date to) { return daysBetween(startOfWeek(from), startOfWeek(to)) / 7; }

Date Calendar::startOfMonth(Date date) {
  const Date day = startOfDay(date);
  // On the 17th this adds 1 - 17 = -16 days and lands on the 1st.
  return dateByAddingDays(day, 1 - components(day).day);
}

// Goes to the 1st before adding the month, so no day gets pinned: any day of February 2024 leads
// to 1 February, 1 March, then 29 February.
Date Calendar::lastDayOfMonth(Date date) { return dateByAddingDays(dateByAddingMonths(startOfMonth(date), 1), -1); }

bool Calendar::isSameMonth(Date a, Date b) {
  const DateComponents x = components(a), y = components(b);
  return x.year == y.year && x.month == y.month;
}

int Calendar::weeksInMonth(Date date) {
  // February 2021 runs from a Monday to a Sunday: its first and last weeks lie 3 apart, giving 4.
  // August 2021 starts on a Sunday and ends on a Tuesday: 5 apart, giving 6.
  return static_cast<int>(weeksBetween(startOfMonth(date), lastDayOfMonth(date))) + 1;
}

// A bad pattern or a missing calendar gives an empty string; parse reports the same cases as an
// error.
std::string Calendar::format(Date date, const std::string& pattern, DateLocale locale, const std::string& zoneId) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat* fmt = formatterFor(pattern, locale, zoneId, status);
  if (!fmt || U_FAILURE(status)) return {};
  icu::UnicodeString out;
  fmt->format(toUDate(date), out);
  return toUtf8(out);
}

Result<Date> Calendar::parse(const std::string& text, const std::string& pattern, DateLocale locale,
                             const std::string& zoneId) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat* fmt = formatterFor(pattern, locale, zoneId, status);
  if (!fmt || U_FAILURE(status)) return icuError("bad date pattern \"" + pattern + "\"", status);
  // Needed on each call, because formatterFor hands the formatter out lenient.
  fmt->setLenient(false);
  icu::UnicodeString u = fromUtf8(text);
  icu::ParsePosition pos(0);
  double ms = fmt->parse(u, pos);
  // ICU stops at the first character it cannot use and still succeeds, so the end position is
  // checked too: "2024-01-05x" against "yyyy-MM-dd" stops at 10 of 11 and is refused. Indexes
  // count UTF-16 units, not bytes of text.
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length()) {
    int at = pos.getErrorIndex() >= 0 ? pos.getErrorIndex() : pos.getIndex();
    return Error{kDomain, 2, "\"" + text + "\" does not match \"" + pattern + "\" at index " + std::to_string(at)};
  }
  return fromUDate(ms);
}

namespace {

// The short time or date style of the default locale and zone, kept per
// thread as formatterFor keeps patterns: the clock style is asked for every
// date a list shows.
icu::DateFormat* shortStyleFormatter(bool time) {
  // Unlike formatterFor, this keeps the calendar the locale itself selects and replaces only the
  // zone.
  thread_local std::map<std::string, std::unique_ptr<icu::DateFormat>> formatters;
  const icu::Locale where = localeFor(DateLocale::Default);
  const std::string zone = Calendar::defaultTimeZone();
  std::string key = std::string(time ? "time" : "date") + '\n' + where.getName() + '\n' + zone;
  if (auto found = formatters.find(key); found != formatters.end()) return found->second.get();
  std::unique_ptr<icu::DateFormat> fmt(time ? icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where)
                                            : icu::DateFormat::createDateInstance(icu::DateFormat::kShort, where));
  if (!fmt) return nullptr;
  fmt->adoptTimeZone(zoneFor(zone).release());
  if (formatters.size() >= kMaxFormatters) formatters.clear();
  return formatters.emplace(std::move(key), std::move(fmt)).first->second.get();
}

std::string shortStyleString(bool time, Date date) {
  icu::DateFormat* fmt = shortStyleFormatter(time);
  if (!fmt) return {};
  icu::UnicodeString out;
  fmt->format(toUDate(date), out);
  return toUtf8(out);
}

}  // namespace

std::string Calendar::shortTimeString(Date date) { return shortStyleString(true, date); }

std::string Calendar::shortDateString(Date date) { return shortStyleString(false, date); }

namespace {
// A locale's symbols cost a resource lookup each: each thread keeps the
// day-part words of the locales it asked for.
std::string amPm(int index) {
  thread_local std::map<std::string, std::vector<std::string>> byLocale;
  const icu::Locale where = localeFor(DateLocale::Default);
  auto found = byLocale.find(where.getName());
  if (found == byLocale.end()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(where, status);
    if (U_FAILURE(status)) return {};
    int32_t count = 0;
    // The strings belong to symbols, which dies at the end of this block, so they are copied into
    // words.
    const icu::UnicodeString* strings = symbols.getAmPmStrings(count);
    std::vector<std::string> words;
    for (int32_t i = 0; i < count; ++i) words.push_back(toUtf8(strings[i]));
    found = byLocale.emplace(where.getName(), std::move(words)).first;
  }
  // Index 0 is AM and 1 is PM; a locale with fewer words gives an empty string.
  return index < static_cast<int>(found->second.size()) ? found->second[static_cast<size_t>(index)] : std::string();
}
}  // namespace

std::string Calendar::amSymbol() { return amPm(0); }
std::string Calendar::pmSymbol() { return amPm(1); }

int Calendar::firstWeekday() {
  UErrorCode status = U_ZERO_ERROR;
  // Built from the default locale because the calendars of calendarIn use the fixed locale, whose
  // first weekday would be answered instead. Sunday is the fallback on failure.
  icu::GregorianCalendar calendar(localeFor(DateLocale::Default), status);
  if (U_FAILURE(status)) return 1;
  return static_cast<int>(calendar.getFirstDayOfWeek(status));
}

namespace {
// ICU numbers the weekday names 1 (Sunday) to 7, with index 0 unused.
std::vector<std::string> weekdayNames(icu::DateFormatSymbols::DtWidthType width) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(localeFor(DateLocale::Default), status);
  if (U_FAILURE(status)) return {};
  int32_t count = 0;
  const icu::UnicodeString* names = symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, width);
  std::vector<std::string> out;
  for (int32_t k = 1; k < count && k <= 7; ++k) out.push_back(toUtf8(names[k]));
  // All seven or none, so a caller that finds the list non-empty can index it 0 to 6.
  if (out.size() != 7) out.clear();
  return out;
}
}  // namespace

std::vector<std::string> Calendar::shortWeekdaySymbols() { return weekdayNames(icu::DateFormatSymbols::ABBREVIATED); }
std::vector<std::string> Calendar::weekdaySymbols() { return weekdayNames(icu::DateFormatSymbols::WIDE); }

}  // namespace base
