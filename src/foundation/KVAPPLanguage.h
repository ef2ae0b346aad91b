#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// KVAPPLanguage::getCurrentAppLanguage.
enum KVAppLanguageCode : int64_t {
  KVAppLanguageCodeSimplifiedChinese = 0,
  KVAppLanguageCodeKorean = 1,
  KVAppLanguageCodeEnglish = 2,
  KVAppLanguageCodeOther = 3,
};

// KVAPPLanguage::getCurrentAppLocal.
enum KVPhoneRegionCode : int64_t {
  KVPhoneRegionCodeChina = 0,
  KVPhoneRegionCodeUnitedStates = 1,
  KVPhoneRegionCodeKorea = 2,
  KVPhoneRegionCodeOther = 3,
};

// The interface language, fixed once per process before any screen: the
// phone's first language mapped to "zh-Hans", "zh-Hant", "ko" or "en" and
// written as the application's one preferred language ("AppleLanguages"),
// which also selects the string tables. A change since the last start
// ("languageRecordKey") deletes the server texts kept in the local database.
class KVAPPLanguageCommon {
 public:
  static KVAPPLanguageCommon& defaultAppLanguageCommon();
  static void resetForTesting();

  // The phone's own preferred languages, first the one in use (the system
  // setting outside the application's entry). Until set: the language of
  // the default locale ("en_US" gives "en-US").
  static void setSystemPreferredLanguages(std::vector<std::string> languages);
  static std::vector<std::string> systemPreferredLanguages();

  // The load-time choice; main thread, before the application starts.
  void judgeAndChangeLanguage();
  // Drops the application's "AppleLanguages" entry and answers the phone's
  // first language ("" when it has none).
  std::string getLocalLanguage();
  // The interface language for a system language; sets localLanguageType
  // (3 simplified, 1 traditional Chinese, 0 English; Korean leaves it).
  std::string switchLanguage(const std::string& systemLanguage);
  // Empties the tables of the server-provided texts.
  void languageHasChanged();
  void saveLanguageToLocal(const std::string& language);

  uint64_t getLocalLanguageType() const;
  uint64_t localLanguageType() const;
  void setLocalLanguageType(uint64_t type);
  std::string localLanguageString() const;
  void setLocalLanguageString(const std::string& language);
  std::string firstLanguageString() const;
  void setFirstLanguageString(const std::string& language);

  // The language code sent to servers: "zh_CN", "zh_HK" (traditional Chinese
  // when the first system language contains "hk"), "zh_TW" or "en".
  std::string getNetworkLanguageString() const;
  // The class-level form, from the localisation in use ("app_language"):
  // "zh_CN", "zh_TW" or "en".
  static std::string getNetworkLanguageStringFromLocalization();
  // 2 simplified Chinese, 1 traditional Chinese, 0 other.
  static int64_t getFamilyLanguageType();

 private:
  KVAPPLanguageCommon() = default;

  mutable std::mutex mutex_;  // guards the fields below
  uint64_t localLanguageType_ = 0;
  std::string localLanguageString_;
  std::string firstLanguageString_;
};

// Answers of the screens about language and region. Any thread.
class KVAPPLanguage {
 public:
  // From the first of the bundle's preferred localisations.
  static KVAppLanguageCode getCurrentAppLanguage();
  // From the current locale's country code.
  static KVPhoneRegionCode getCurrentAppLocal();
  static bool isSimplifiedChinese();
  static bool isKorean();
  static bool isLocalChina();
  static bool isLocalKorea();

  // "zh-Hans" 0, "ko" 1, "en" or "en_US" 2, anything else 3.
  static KVAppLanguageCode languageCodeForLocalization(const std::string& localization);
  // "CN" 0, "US" 1, "KR" 2, anything else 3.
  static KVPhoneRegionCode regionCodeForCountry(const std::string& country);
  // The bundle's localisation for the application's preferred languages: the
  // first the bundle carries (its four interface languages, or any with string
  // tables), subtags dropped from the end until one matches; else "en".
  static std::string bundlePreferredLocalization();
};
