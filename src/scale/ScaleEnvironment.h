#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/Date.h"
#include "foundation/KVUnitTypes.h"

namespace scale {

// Wall-clock fields of an instant in the phone's current calendar and time zone.
struct LocalDateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// What the scale's value types and calculators read from the application around them.
// Defaults: platform::Clock for now, base::Calendar for the calendar, base::localized for
// texts. The application installs the services it has beyond these at start-up (the
// profile's weight unit, the language codes); a test installs a fixed world and restores
// the defaults afterwards. A hook left empty at installation keeps its default.
// Install while no other thread uses the scale (start-up, test set-up).
struct Environment {
  std::function<base::Date()> now;
  std::function<LocalDateTime(base::Date)> toLocal;
  // Nothing for fields that name no moment (month 13, day 32, hour 24).
  std::function<std::optional<base::Date>(const LocalDateTime&)> fromLocal;
  // The text of `key` in the string table `table`; the key itself when there is none.
  std::function<std::string(const std::string& key, const std::string& table)> localized;
  // The application language code: 0 "zh-Hans", 1 "ko", 2 "en", 3 any other.
  // Default: from the "app_language" text of the table "Localizable".
  std::function<int64_t()> appLanguage;
  // The language family: 2 simplified Chinese, 1 traditional Chinese, 0 any other.
  // Default: from the "app_language" text of the table "Localizable".
  std::function<int64_t()> familyLanguageType;
  // Age in whole years from a "yyyy-MM" birthday: whole months to now divided by 12 and
  // cut; 0 for a text that is not such a date.
  std::function<int64_t(const std::string& birthday)> agesWithBirthday;
  // The user's weight unit. Default kilogram.
  std::function<KVWeightUnit()> userWeightUnit;
  std::function<void(const std::string& line)> log;
};

const Environment& environment();
void installEnvironment(Environment env);
void resetEnvironment();

// Shorthands over the installed environment.
inline base::Date now() { return environment().now(); }
inline std::string localized(const std::string& key, const std::string& table) {
  return environment().localized(key, table);
}
inline void log(const std::string& line) { environment().log(line); }

}  // namespace scale
