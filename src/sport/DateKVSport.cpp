/*
 * Keeps ICU calendars per thread and identifier, and moves dates by months in them. The identifier
 * is process-wide and guarded by a mutex; each request for the calendar reads a copy, so a change
 * takes effect at a thread's next call. Month arithmetic works on the cached object and leaves its
 * time changed, so set the time before reading fields from it.
 */
#include "sport/DateKVSport.h"

#include <map>
#include <memory>
#include <mutex>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "base/Calendar.h"

namespace {

std::mutex gIdentifierMutex;  // guards gIdentifier
std::optional<std::string> gIdentifier;

constexpr char kThreadKeyPrefix[] = "kvSport_currentCalendar_";

// The platform's calendar identifiers where their ICU keyword differs.
std::string icuCalendarKeyword(const std::string& identifier) {
  static const std::map<std::string, std::string> kKeywords = {
      {"ethiopicAmeteMihret", "ethiopic"},
      {"ethiopicAmeteAlem", "ethiopic-amete-alem"},
      {"ISO8601", "iso8601"},
      {"islamicCivil", "islamic-civil"},
      {"islamicTabular", "islamic-tbla"},
      {"islamicUmmAlQura", "islamic-umalqura"},
      {"republicOfChina", "roc"},
  };
  const auto it = kKeywords.find(identifier);
  // An identifier without an entry is passed on as it is: "buddhist" stays "buddhist".
  return it != kKeywords.end() ? it->second : identifier;
}

std::unique_ptr<icu::Calendar> makeCalendar(const std::optional<std::string>& identifier) {
  UErrorCode status = U_ZERO_ERROR;
  std::string localeId = base::Calendar::defaultLocale();
  // The keyword overrides the locale's own calendar, as in "en_US@calendar=buddhist".
  if (identifier) localeId += "@calendar=" + icuCalendarKeyword(*identifier);
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icu::Locale(localeId.c_str()), status));
  if (!calendar || U_FAILURE(status)) {
    // ICU calls do nothing when handed a failed status, so it must be cleared before the Gregorian
    // fallback is built.
    status = U_ZERO_ERROR;
    calendar = std::make_unique<icu::GregorianCalendar>(status);
  }
  return calendar;
}

}  // namespace

std::optional<std::string> kvSport_defaultCalendarIdentifier() {
  std::lock_guard<std::mutex> lock(gIdentifierMutex);
  return gIdentifier;
}

void kvSport_setDefaultCalendarIdentifier(std::optional<std::string> identifier) {
  std::lock_guard<std::mutex> lock(gIdentifierMutex);
  gIdentifier = std::move(identifier);
}

icu::Calendar& kvSport_currentCalendar() {
  // ICU calendars are mutable, so each thread has its own and needs no lock to use them. Map
  // entries do not move on insertion, so a reference returned earlier survives a change of
  // identifier.
  thread_local std::map<std::string, std::unique_ptr<icu::Calendar>> calendars;
  const std::optional<std::string> identifier = kvSport_defaultCalendarIdentifier();
  const std::string key = std::string(kThreadKeyPrefix) + identifier.value_or("");
  std::unique_ptr<icu::Calendar>& calendar = calendars[key];
  if (!calendar) calendar = makeCalendar(identifier);
  const icu::UnicodeString zone = icu::UnicodeString::fromUTF8(base::Calendar::defaultTimeZone());
  // The calendar takes ownership of the new zone and frees the one it held.
  calendar->adoptTimeZone(icu::TimeZone::createTimeZone(zone));
  return *calendar;
}

base::Date kvSport_dateByAddingMonths(base::Date date, int64_t months) {
  icu::Calendar& calendar = kvSport_currentCalendar();
  UErrorCode status = U_ZERO_ERROR;
  // ICU counts in milliseconds and the date in seconds, hence the factor here and the division at
  // the end.
  calendar.setTime(date.secondsSince1970 * 1000.0, status);
  const int64_t limit = 12 * 100000;  // the calendar counts in 32 bits; no date is that far
  // Clamped before narrowing; otherwise 4294967297 months (2^32 + 1) would turn into 1.
  const int32_t step = static_cast<int32_t>(months > limit ? limit : months < -limit ? -limit : months);
  calendar.add(UCAL_MONTH, step, status);
  const UDate moved = calendar.getTime(status);
  // One check covers all the calls above, since a failure stays in the status; the date then comes
  // back unmoved.
  if (U_FAILURE(status)) return date;
  return base::Date{moved / 1000.0};
}
