/*
 * Keeps one process-wide set of replaceable hooks for the clock, calendar, texts, language codes,
 * weight unit and log, with the defaults behind them. The set is built on first access, and
 * installing or resetting assigns over it, so a reference from environment() sees the new hooks.
 * The language and age defaults call back through environment() and so follow an installed text or
 * clock hook.
 */
#include "scale/ScaleEnvironment.h"

#include "base/Calendar.h"
#include "base/Localization.h"
#include "platform/Clock.h"
#include "platform/Console.h"

namespace scale {
namespace {

LocalDateTime calendarToLocal(base::Date d) {
  base::DateComponents c = base::Calendar::components(d);
  return LocalDateTime{c.year, c.month, c.day, c.hour, c.minute, c.second};
}

std::optional<base::Date> calendarFromLocal(const LocalDateTime& l) {
  base::DateComponents c;
  c.year = l.year;
  c.month = l.month;
  c.day = l.day;
  c.hour = l.hour;
  c.minute = l.minute;
  c.second = l.second;
  auto date = base::Calendar::dateFromComponents(c);
  if (!date) return std::nullopt;
  return *date;
}

// With no such text the lookup gives the key itself, which matches no code below, so the callers
// fall to 3 and 0.
std::string appLanguageText() { return environment().localized("app_language", "Localizable"); }

int64_t defaultAppLanguage() {
  std::string lang = appLanguageText();
  if (lang == "zh-Hans") return 0;
  if (lang == "ko") return 1;
  if (lang == "en" || lang == "en_US") return 2;
  return 3;
}

int64_t defaultFamilyLanguageType() {
  std::string lang = appLanguageText();
  if (lang == "zh-Hans") return 2;
  if (lang == "zh-Hant" || lang == "zh-Hant-HK") return 1;
  return 0;
}

// From "1990-06" to May 2024 is 407 whole months, and 407 / 12 gives 33.
int64_t defaultAgesWithBirthday(const std::string& birthday) {
  auto born = base::Calendar::parse(birthday, "yyyy-MM");
  if (!born) return 0;
  return base::Calendar::wholeMonthsBetween(*born, environment().now()) / 12;
}

// Must not call environment() while building: current() initialises its static from here and would
// re-enter itself. The hooks may, since they run later.
Environment defaults() {
  Environment env;
  env.now = [] { return platform::Clock::current().now(); };
  env.toLocal = calendarToLocal;
  env.fromLocal = calendarFromLocal;
  env.localized = [](const std::string& key, const std::string& table) { return base::localized(key, table); };
  env.appLanguage = defaultAppLanguage;
  env.familyLanguageType = defaultFamilyLanguageType;
  env.agesWithBirthday = defaultAgesWithBirthday;
  env.userWeightUnit = [] { return KVWeightUnit::kilogram; };
  env.log = [](const std::string& line) { platform::Console::write(line); };
  return env;
}

Environment& current() {
  static Environment env = defaults();
  return env;
}

}  // namespace

const Environment& environment() { return current(); }

// Gaps are filled from the defaults, not from the hooks in force, so a second installation drops
// what the first one set unless it passes it again.
void installEnvironment(Environment env) {
  Environment d = defaults();
  if (!env.now) env.now = d.now;
  if (!env.toLocal) env.toLocal = d.toLocal;
  if (!env.fromLocal) env.fromLocal = d.fromLocal;
  if (!env.localized) env.localized = d.localized;
  if (!env.appLanguage) env.appLanguage = d.appLanguage;
  if (!env.familyLanguageType) env.familyLanguageType = d.familyLanguageType;
  if (!env.agesWithBirthday) env.agesWithBirthday = d.agesWithBirthday;
  if (!env.userWeightUnit) env.userWeightUnit = d.userWeightUnit;
  if (!env.log) env.log = d.log;
  current() = std::move(env);
}

void resetEnvironment() { current() = defaults(); }

}  // namespace scale
