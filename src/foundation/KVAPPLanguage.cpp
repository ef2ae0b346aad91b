/*
 * Chooses the interface language from the system's preferred languages, stores that choice in the
 * preferences and answers language and region questions in the several codings that callers use.
 * judgeAndChangeLanguage drives the sequence: drop the stored override, read the system language,
 * map it to a supported one, empty the server text tables if the choice differs from the recorded
 * one, then save and switch the string tables. KVAPPLanguage keeps no state and works from the
 * preferences and the platform locale at each call. The chosen strings and type sit behind the
 * instance's mutex, the system language list behind a separate one.
 */
#include "foundation/KVAPPLanguage.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "foundation/KVBaseModel.h"
#include "foundation/KVLogger.h"
#include "platform/Console.h"
#include "platform/Preferences.h"

namespace {

// Holds the choice as a one-element array. saveLanguageToLocal writes it,
// bundlePreferredLocalization reads it and getLocalLanguage removes it.
constexpr const char* kLanguagesKey = "AppleLanguages";
// A second copy of the choice. It outlives the removal of the languages key, which lets
// judgeAndChangeLanguage compare with the previous choice.
constexpr const char* kRecordKey = "languageRecordKey";
// A text whose translation is the name of its own localisation, so looking it up tells which
// string table is in force.
constexpr const char* kLanguageNameKey = "app_language";
constexpr const char* kDevelopmentLocalization = "en";

// The server-provided texts, fetched again in the new language.
constexpr const char* kServerTextTables[] = {
    "KVGoalEncourageStep", "KVGoalEncourageCalory",  "KVActivityfeedsGreetings",
    "KVSuggestion",        "KVSuggestionLogicModel",
};

struct System {
  std::mutex mutex;  // guards languages
  // Unset means the list is derived from the platform locale; a list that was set is used as it
  // is, even an empty one.
  std::optional<std::vector<std::string>> languages;
};

System& systemLanguages() {
  // Never destroyed, so the mutex stays usable for code that runs during program exit.
  static auto* s = new System;
  return *s;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The localisations the application carries: its four interface languages,
// and any other with string tables.
bool isBundleLocalization(const std::string& localization) {
  // Without this test an empty name would match the "strings" folder itself.
  if (localization.empty()) return false;
  for (const char* carried : {"zh-Hans", "zh-Hant", "ko", "en"}) {
    if (localization == carried) return true;
  }
  std::error_code ec;
  return std::filesystem::is_directory(base::localizationRoot() + "/strings/" + localization, ec);
}

}  // namespace

KVAPPLanguageCommon& KVAPPLanguageCommon::defaultAppLanguageCommon() {
  static auto* common = base::withResetHook(new KVAPPLanguageCommon, &KVAPPLanguageCommon::resetForTesting);
  return *common;
}

void KVAPPLanguageCommon::resetForTesting() {
  KVAPPLanguageCommon& c = defaultAppLanguageCommon();
  {
    std::lock_guard lock(c.mutex_);
    c.localLanguageType_ = 0;
    c.localLanguageString_.clear();
    c.firstLanguageString_.clear();
  }
  // Taken after the instance's mutex is released, so the two locks are never held together and
  // need no order between them.
  std::lock_guard lock(systemLanguages().mutex);
  systemLanguages().languages.reset();
}

void KVAPPLanguageCommon::setSystemPreferredLanguages(std::vector<std::string> languages) {
  std::lock_guard lock(systemLanguages().mutex);
  systemLanguages().languages = std::move(languages);
}

std::vector<std::string> KVAPPLanguageCommon::systemPreferredLanguages() {
  {
    std::lock_guard lock(systemLanguages().mutex);
    if (systemLanguages().languages) return *systemLanguages().languages;
  }
  // The separators are unified because switchLanguage and the saved names use hyphens:
  // "zh_Hans_CN" becomes "zh-Hans-CN", which then matches the prefix "zh-Hans".
  std::string locale = base::Calendar::defaultLocale();
  for (char& c : locale) {
    if (c == '_') c = '-';
  }
  return {locale.empty() ? std::string(kDevelopmentLocalization) : locale};
}

void KVAPPLanguageCommon::judgeAndChangeLanguage() {
  std::string first = getLocalLanguage();
  setFirstLanguageString(first);
  std::string chosen = switchLanguage(first);
  setLocalLanguageString(chosen);
  // The record must be read before saveLanguageToLocal overwrites it. With no record, as on a
  // first run, nothing counts as changed and the tables keep their rows.
  std::optional<std::string> recorded = platform::Preferences::standard().stringForKey(kRecordKey);
  if (recorded && *recorded != chosen) languageHasChanged();
  saveLanguageToLocal(chosen);
  platform::Console::write(
      base::stringWithFormat("languages inLocalStrings:%@", base::localized(kLanguageNameKey, "Localizable")));
}

std::string KVAPPLanguageCommon::getLocalLanguage() {
  platform::Preferences& prefs = platform::Preferences::standard();
  // From here until saveLanguageToLocal stores the new choice, bundlePreferredLocalization falls
  // back to the system list.
  prefs.removeObjectForKey(kLanguagesKey);
  std::vector<std::string> languages = systemPreferredLanguages();
  std::string first = languages.empty() ? "" : languages.front();
  platform::Console::write(base::stringWithFormat("languages beforeChange:%@", first));
  return first;
}

// Maps a system language to the localisation to use. The result is only returned; the caller
// stores it with setLocalLanguageString, while the numeric type is changed here under the lock.
std::string KVAPPLanguageCommon::switchLanguage(const std::string& systemLanguage) {
  std::lock_guard lock(mutex_);
  if (startsWith(systemLanguage, "zh")) {
    // "zh-Hans-CN" and "zh-SG" stop here with type 3; "zh-Hant-HK" and "zh-TW" go on to type 1.
    if (startsWith(systemLanguage, "zh-Hans") || startsWith(systemLanguage, "zh-SG")) {
      localLanguageType_ = 3;
      return "zh-Hans";
    }
    localLanguageType_ = 1;
    return "zh-Hant";
  }
  if (startsWith(systemLanguage, "ko")) return "ko";
  localLanguageType_ = 0;
  return "en";
}

void KVAPPLanguageCommon::languageHasChanged() {
  std::shared_ptr<foundation::ModelDatabase> db = KVBaseModel::getUsingDatabase();
  // Without an open database there are no rows to empty, and the language change goes on.
  if (!db) return;
  for (const char* table : kServerTextTables) {
    base::Status emptied = db->deleteAllRows(table);
    // A failure is logged and the loop goes on, so one table cannot keep the others from being
    // emptied.
    if (!emptied.ok()) KVERR(base::stringWithFormat("emptying %@ failed: %@", table, emptied.error()));
  }
}

void KVAPPLanguageCommon::saveLanguageToLocal(const std::string& language) {
  KVLOG(base::stringWithFormat("languages afterChange:%@", language));
  platform::Preferences& prefs = platform::Preferences::standard();
  // Stored as an array because bundlePreferredLocalization ignores any other shape, and stored
  // first because the call at the end of this method reads it back.
  prefs.setObjectForKey(base::json::array({language}), kLanguagesKey);
  prefs.synchronize();
  prefs.setObjectForKey(language, kRecordKey);
  // The process's texts come from the chosen localisation from now on.
  base::setLocalizationLanguage(KVAPPLanguage::bundlePreferredLocalization());
}

uint64_t KVAPPLanguageCommon::getLocalLanguageType() const { return localLanguageType(); }

uint64_t KVAPPLanguageCommon::localLanguageType() const {
  std::lock_guard lock(mutex_);
  return localLanguageType_;
}

void KVAPPLanguageCommon::setLocalLanguageType(uint64_t type) {
  std::lock_guard lock(mutex_);
  localLanguageType_ = type;
}

std::string KVAPPLanguageCommon::localLanguageString() const {
  std::lock_guard lock(mutex_);
  return localLanguageString_;
}

void KVAPPLanguageCommon::setLocalLanguageString(const std::string& language) {
  std::lock_guard lock(mutex_);
  localLanguageString_ = language;
}

std::string KVAPPLanguageCommon::firstLanguageString() const {
  std::lock_guard lock(mutex_);
  return firstLanguageString_;
}

void KVAPPLanguageCommon::setFirstLanguageString(const std::string& language) {
  std::lock_guard lock(mutex_);
  firstLanguageString_ = language;
}

// Works from the strings that judgeAndChangeLanguage stored; while they are still empty the answer
// is "en". The first language is consulted because the chosen "zh-Hant" no longer carries a
// region.
std::string KVAPPLanguageCommon::getNetworkLanguageString() const {
  std::lock_guard lock(mutex_);
  if (localLanguageString_ == "zh-Hans") return "zh_CN";
  if (localLanguageString_ == "zh-Hant") {
    // Case-sensitive, as the stored records expect: the platform's "HK" region
    // subtag does not match, so those phones report "zh_TW".
    return firstLanguageString_.find("hk") != std::string::npos ? "zh_HK" : "zh_TW";
  }
  return "en";
}

// Asks the string table in force instead of the stored strings. No region is known here, so
// Traditional Chinese is "zh_TW" in every case.
std::string KVAPPLanguageCommon::getNetworkLanguageStringFromLocalization() {
  std::string name = base::localized(kLanguageNameKey, "Localizable");
  if (name == "zh-Hans") return "zh_CN";
  if (name == "zh-Hant") return "zh_TW";
  return "en";
}

// These numbers are not those of localLanguageType: Simplified Chinese is 2 here and 3 there.
int64_t KVAPPLanguageCommon::getFamilyLanguageType() {
  std::string name = base::localized(kLanguageNameKey, "Localizable");
  if (name == "zh-Hans") return 2;
  if (name == "zh-Hant" || name == "zh-Hant-HK") return 1;
  return 0;
}

KVAppLanguageCode KVAPPLanguage::getCurrentAppLanguage() {
  return languageCodeForLocalization(bundlePreferredLocalization());
}

KVPhoneRegionCode KVAPPLanguage::getCurrentAppLocal() {
  // The country of "en_US", "zh_Hans_CN" or "ko-KR": the last subtag of two letters.
  std::string locale = base::Calendar::defaultLocale();
  std::string country;
  size_t start = 0;
  while (start <= locale.size()) {
    size_t end = locale.find_first_of("_-@", start);
    if (end == std::string::npos) end = locale.size();
    std::string part = locale.substr(start, end - start);
    // The first part is the language, so a bare "ko" yields no country. In "zh_Hans_CN" the
    // four-letter "Hans" is passed over and "CN" is kept.
    if (start > 0 && part.size() == 2) country = part;
    // Keywords follow the "@", as in "en_US@calendar=japanese", and must not be searched for a
    // country.
    if (end < locale.size() && locale[end] == '@') break;
    start = end + 1;
  }
  return regionCodeForCountry(country);
}

bool KVAPPLanguage::isSimplifiedChinese() { return getCurrentAppLanguage() == KVAppLanguageCodeSimplifiedChinese; }
bool KVAPPLanguage::isKorean() { return getCurrentAppLanguage() == KVAppLanguageCodeKorean; }
bool KVAPPLanguage::isLocalChina() { return getCurrentAppLocal() == KVPhoneRegionCodeChina; }
bool KVAPPLanguage::isLocalKorea() { return getCurrentAppLocal() == KVPhoneRegionCodeKorea; }

// Matches whole names, so "en-US" would give Other; getCurrentAppLanguage passes a name already
// shortened to a localisation the application carries. "zh-Hant" also gives Other.
KVAppLanguageCode KVAPPLanguage::languageCodeForLocalization(const std::string& localization) {
  if (localization == "zh-Hans") return KVAppLanguageCodeSimplifiedChinese;
  if (localization == "ko") return KVAppLanguageCodeKorean;
  if (localization == "en" || localization == "en_US") return KVAppLanguageCodeEnglish;
  return KVAppLanguageCodeOther;
}

// Expects upper case; an empty country, from a locale without a region, gives Other.
KVPhoneRegionCode KVAPPLanguage::regionCodeForCountry(const std::string& country) {
  if (country == "CN") return KVPhoneRegionCodeChina;
  if (country == "US") return KVPhoneRegionCodeUnitedStates;
  if (country == "KR") return KVPhoneRegionCodeKorea;
  return KVPhoneRegionCodeOther;
}

// The saved choice comes before the system list. Entries that are not strings are skipped, and if
// none remain the system list is used.
std::string KVAPPLanguage::bundlePreferredLocalization() {
  std::optional<base::json> languages = platform::Preferences::standard().objectForKey(kLanguagesKey);
  std::vector<std::string> preferred;
  if (languages && languages->is_array()) {
    for (const base::json& l : *languages) {
      if (l.is_string()) preferred.push_back(l.get<std::string>());
    }
  }
  if (preferred.empty()) preferred = KVAPPLanguageCommon::systemPreferredLanguages();
  // "zh-Hans-CN" matches "zh-Hans", then "zh": subtags drop from the end.
  for (std::string language : preferred) {
    // Each language is shortened fully before the next is tried. With no French tables, "fr-CA"
    // then "ko-KR" tests "fr-CA", "fr", "ko-KR" and "ko", and answers "ko".
    while (!language.empty()) {
      if (isBundleLocalization(language)) return language;
      size_t cut = language.find_last_of("-_");
      // A name with no separator left becomes empty, which ends the inner loop.
      language = cut == std::string::npos ? "" : language.substr(0, cut);
    }
  }
  return kDevelopmentLocalization;
}
