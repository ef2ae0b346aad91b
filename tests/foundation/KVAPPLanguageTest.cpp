#include "foundation/KVAPPLanguage.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FoundationHome.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "foundation/KVBaseModel.h"
#include "foundation/ModelColumns.h"
#include "platform/Console.h"
#include "platform/Preferences.h"

namespace {

// Stands for the server-text tables of the home screen.
template <const char* kTable>
class ServerText : public KVBaseModel {
 public:
  // The name comes from the template argument, so each table is a type of its own and gets its own
  // ModelStore.
  static std::string getTableName() { return kTable; }
  static const std::vector<foundation::ModelColumn>& columns() {
    // Built once per table type on first use; both the static and the virtual accessor hand out a
    // reference to this same list.
    static const std::vector<foundation::ModelColumn> kColumns = {foundation::column("text", &ServerText::text)};
    return kColumns;
  }
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }
  std::optional<std::string> text;
};

// These have to be named arrays: a string literal can't be a template argument, but the address of
// a constant with static storage can.
constexpr char kStep[] = "KVGoalEncourageStep";
constexpr char kCalory[] = "KVGoalEncourageCalory";
constexpr char kGreetings[] = "KVActivityfeedsGreetings";
constexpr char kSuggestion[] = "KVSuggestion";
constexpr char kLogic[] = "KVSuggestionLogicModel";
constexpr char kOther[] = "KVOtherTexts";

// Saves a single row in the table. A failed assertion leaves only this function, so the calling
// test records the failure and runs on.
template <const char* kTable>
void addRow() {
  ServerText<kTable> row;
  row.text = "hello";
  ASSERT_TRUE(foundation::ModelStore<ServerText<kTable>>::saveToDB(row).ok());
}

template <const char* kTable>
int64_t rows() {
  return foundation::ModelStore<ServerText<kTable>>::rowCountWithWhere().value();
}

class KVAPPLanguageTest : public tarlin::test::FoundationHome {
 protected:
  // The locale is process-wide and one test changes it, so it is put back here or later tests
  // would run under whichever locale came last.
  void TearDown() override {
    base::Calendar::setDefaultLocale(tarlin::test::kLocale);
    FoundationHome::TearDown();
  }
  void fillServerTexts() {
    addRow<kStep>();
    addRow<kCalory>();
    addRow<kGreetings>();
    addRow<kSuggestion>();
    addRow<kLogic>();
    addRow<kOther>();
  }
  // Adds up the five tables that depend on the language. kOther is left out, because its row must
  // outlive a change and is counted separately.
  int64_t serverTextRows() {
    return rows<kStep>() + rows<kCalory>() + rows<kGreetings>() + rows<kSuggestion>() + rows<kLogic>();
  }
  void start(const std::string& systemLanguage) {
    // The tag under test comes first and "en-US" second, so a result other than English shows that
    // the first entry decided.
    KVAPPLanguageCommon::setSystemPreferredLanguages({systemLanguage, "en-US"});
    KVAPPLanguageCommon::defaultAppLanguageCommon().judgeAndChangeLanguage();
  }
};

TEST_F(KVAPPLanguageTest, SystemLanguagesMapToTheFourInterfaceLanguages) {
  // Script or region picks the kind of Chinese: Hans and SG give Simplified, Hant and HK
  // Traditional, and a bare "zh" counts as Traditional. Japanese and French, which are not
  // offered, fall back to English with type 0.
  const std::vector<std::tuple<std::string, std::string, uint64_t>> cases = {
      {"zh-Hans-CN", "zh-Hans", 3}, {"zh-SG", "zh-Hans", 3}, {"zh-Hant-TW", "zh-Hant", 1}, {"zh-HK", "zh-Hant", 1},
      {"zh", "zh-Hant", 1},         {"ja-JP", "en", 0},      {"en-GB", "en", 0},           {"fr", "en", 0},
  };
  KVAPPLanguageCommon& common = KVAPPLanguageCommon::defaultAppLanguageCommon();
  for (const auto& [system, chosen, type] : cases) {
    SCOPED_TRACE(system);
    // A value that no case expects is planted first, so an expected 0 can only come from the call
    // and not from an earlier round.
    common.setLocalLanguageType(99);
    EXPECT_EQ(common.switchLanguage(system), chosen);
    EXPECT_EQ(common.getLocalLanguageType(), type);
  }
  common.setLocalLanguageType(3);
  EXPECT_EQ(common.switchLanguage("ko-KR"), "ko");
  EXPECT_EQ(common.localLanguageType(), 3u) << "Korean leaves the type";
}

TEST_F(KVAPPLanguageTest, FirstStartRecordsTheLanguageAndDeletesNothing) {
  // The texts are stored before any language is on record. With nothing to compare against, the
  // first start must not take its own choice for a change, and all five rows stay.
  fillServerTexts();
  platform::ConsoleCapture console = platform::Console::capture();
  start("zh-Hans-CN");
  platform::Preferences& prefs = platform::Preferences::standard();
  EXPECT_EQ(prefs.objectForKey("AppleLanguages"), base::json::array({"zh-Hans"}));
  EXPECT_EQ(prefs.stringForKey("languageRecordKey"), "zh-Hans");
  EXPECT_EQ(serverTextRows(), 5);
  EXPECT_EQ(base::localizationLanguage(), "zh-Hans");
  EXPECT_TRUE(KVAPPLanguage::isSimplifiedChinese());
  std::string text = console.text();
  EXPECT_NE(text.find("languages beforeChange:zh-Hans-CN"), std::string::npos);
  EXPECT_NE(text.find("languages afterChange:zh-Hans"), std::string::npos);
  EXPECT_NE(text.find("languages inLocalStrings:zh-Hans"), std::string::npos);
}

TEST_F(KVAPPLanguageTest, ALanguageChangeBetweenStartsEmptiesTheServerTexts) {
  // Puts "en" on record. "en-GB" then maps to "en" again and keeps the rows, while "ko-KR" maps to
  // "ko", differs from the record and empties the tables.
  start("en-US");
  fillServerTexts();
  start("en-GB");
  EXPECT_EQ(serverTextRows(), 5) << "still English";
  start("ko-KR");
  EXPECT_EQ(serverTextRows(), 0);
  EXPECT_EQ(rows<kOther>(), 1) << "other tables stay";
  EXPECT_EQ(platform::Preferences::standard().stringForKey("languageRecordKey"), "ko");
  EXPECT_TRUE(KVAPPLanguage::isKorean());
}

TEST_F(KVAPPLanguageTest, TheApplicationsOwnEntryDoesNotHideTheSystemLanguage) {
  start("zh-Hans-CN");
  start("en-US");  // the stored one-element list is dropped before reading
  // The first-language string keeps the full system tag with its region; the local one holds the
  // interface language it was mapped to.
  EXPECT_EQ(KVAPPLanguageCommon::defaultAppLanguageCommon().firstLanguageString(), "en-US");
  EXPECT_EQ(KVAPPLanguageCommon::defaultAppLanguageCommon().localLanguageString(), "en");
}

TEST_F(KVAPPLanguageTest, ServerLanguageCodes) {
  // The interface language decides first, and only for Traditional Chinese does the system tag
  // matter: a lower-case "hk" in it selects zh_HK, anything else here zh_TW. Korean has no code of
  // its own and is sent as "en".
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"zh-Hans", "zh-Hans-CN", "zh_CN"},
      {"zh-Hant", "zh-Hant-TW", "zh_TW"},
      {"zh-Hant", "zh-Hant-HK", "zh_TW"},  // the "hk" test is case-sensitive
      {"zh-Hant", "zh-hk", "zh_HK"},
      {"ko", "ko-KR", "en"},
      {"en", "en-US", "en"},
  };
  KVAPPLanguageCommon& common = KVAPPLanguageCommon::defaultAppLanguageCommon();
  for (const auto& [local, first, code] : cases) {
    SCOPED_TRACE(first);
    common.setLocalLanguageString(local);
    common.setFirstLanguageString(first);
    EXPECT_EQ(common.getNetworkLanguageString(), code);
  }
}

TEST_F(KVAPPLanguageTest, CodesFromTheLocalisationInUse) {
  base::setLocalizationLanguage("zh-Hans");
  EXPECT_EQ(KVAPPLanguageCommon::getNetworkLanguageStringFromLocalization(), "zh_CN");
  // This numbering differs from the local language type: Simplified Chinese is 2 here but 3 there,
  // so the two must not be mixed.
  EXPECT_EQ(KVAPPLanguageCommon::getFamilyLanguageType(), 2);
  base::setLocalizationLanguage("en");
  EXPECT_EQ(KVAPPLanguageCommon::getNetworkLanguageStringFromLocalization(), "en");
  EXPECT_EQ(KVAPPLanguageCommon::getFamilyLanguageType(), 0);
}

TEST_F(KVAPPLanguageTest, LanguageAndRegionCodes) {
  using L = std::pair<std::string, KVAppLanguageCode>;
  // Traditional Chinese counts as Other, not as a kind of Chinese, and English is recognised with
  // or without a region.
  for (const auto& [localization, code] :
       {L{"zh-Hans", KVAppLanguageCodeSimplifiedChinese}, L{"ko", KVAppLanguageCodeKorean},
        L{"en", KVAppLanguageCodeEnglish}, L{"en_US", KVAppLanguageCodeEnglish},
        L{"zh-Hant", KVAppLanguageCodeOther}}) {
    EXPECT_EQ(KVAPPLanguage::languageCodeForLocalization(localization), code) << localization;
  }
  using R = std::pair<std::string, KVPhoneRegionCode>;
  // The region decides, not the language: zh_TW is Other although zh_CN is China, a script in the
  // middle as in zh_Hans_CN does no harm, and a locale without a region is Other.
  for (const auto& [locale, code] : {R{"zh_CN", KVPhoneRegionCodeChina}, R{"en_US", KVPhoneRegionCodeUnitedStates},
                                     R{"ko_KR", KVPhoneRegionCodeKorea}, R{"zh_TW", KVPhoneRegionCodeOther},
                                     R{"zh_Hans_CN", KVPhoneRegionCodeChina}, R{"en", KVPhoneRegionCodeOther}}) {
    base::Calendar::setDefaultLocale(locale);
    EXPECT_EQ(KVAPPLanguage::getCurrentAppLocal(), code) << locale;
  }
  base::Calendar::setDefaultLocale("ko_KR");
  EXPECT_TRUE(KVAPPLanguage::isLocalKorea());
  EXPECT_FALSE(KVAPPLanguage::isLocalChina());
}

}  // namespace
