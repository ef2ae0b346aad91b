/*
 * Checks the values a client request describes itself with: language and country codes, default
 * headers, percent escapes, query strings and a few small fields. Most of them derive from
 * process-wide settings, namely the default locale, the "AppleLanguages" preference and the bundle
 * info dictionary, so a test first sets those and then calls the static functions of
 * KVIDNetWorkTool. Tests that change such settings run on a fixture derived from TempHome, while
 * the encoding tests use the plain TEST macro. Expected strings are compared literally, because
 * they go out on the wire.
 */
#include "cloud/account/KVIDNetWorkTool.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "platform/BundleInfo.h"
#include "foundation/KVAppCommon.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

class KVIDNetWorkToolTest : public tarlin::test::TempHome {
 protected:
  void TearDown() override {
    // The default locale is global, so a test that left "zh" or "en_US" behind would change what
    // later tests compute.
    base::Calendar::setDefaultLocale(tarlin::test::kLocale);
    TempHome::TearDown();
  }
  void setLanguages(const base::json& languages) {
    platform::Preferences::standard().setObjectForKey(languages, "AppleLanguages");
  }
};

TEST_F(KVIDNetWorkToolTest, TheSystemLanguageIsTheServicesCodeForTheFirstPreferredLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"zh-Hans-CN", "zh_CN"}, {"zh-Hans", "zh_CN"}, {"zh-Hant-HK", "zh_HK"}, {"zh-Hant-TW", "zh_TW"},
      {"zh-Hant", "zh_TW"},    {"de-DE", "de-DE"},   {"en-US", "en-US"},
  };
  // The second language, fr-FR, must not influence the result. Chinese tags are mapped: Hant gives
  // zh_TW unless the region is HK, and other tags pass unchanged.
  for (const auto& [language, expected] : cases) {
    setLanguages({language, "fr-FR"});
    EXPECT_EQ(KVIDNetWorkTool::systemLanguage(), expected) << language;
  }
  // With no preferred languages stored, the answer comes from the default locale, with its
  // underscore turned into a hyphen: en_US gives en-US.
  platform::Preferences::standard().removeObjectForKey("AppleLanguages");
  base::Calendar::setDefaultLocale("en_US");
  EXPECT_EQ(KVIDNetWorkTool::systemLanguage(), "en-US");
}

TEST_F(KVIDNetWorkToolTest, TheCountryCodeIsChinaForItsRegionsAndTheUnitedStatesOtherwise) {
  // The region alone decides, in either letter case: pt_MO and en_hk give CN, while zh_Hant_TW
  // gives US although its language is Chinese.
  const std::pair<const char*, const char*> cases[] = {
      {"zh_Hans_CN", "CN"}, {"en_hk", "CN"}, {"pt_MO", "CN"}, {"zh_Hant_TW", "US"}, {"de_DE", "US"}, {"en_US", "US"},
  };
  for (const auto& [locale, expected] : cases) {
    base::Calendar::setDefaultLocale(locale);
    EXPECT_EQ(KVIDNetWorkTool::countryCode(), expected) << locale;
  }
  // A locale without a region falls back to the preferred language, so the same "zh" locale gives
  // CN or US depending on the list.
  base::Calendar::setDefaultLocale("zh");
  setLanguages({"zh-Hans"});
  EXPECT_EQ(KVIDNetWorkTool::countryCode(), "CN");
  setLanguages({"en"});
  EXPECT_EQ(KVIDNetWorkTool::countryCode(), "US");
}

TEST_F(KVIDNetWorkToolTest, AcceptLanguageListsAtMostSixLanguagesWithFallingQuality) {
  // Eight languages go in and six come out. Quality drops by 0.1 per place, from 1 to 0.5, and
  // es-ES and nl-NL are left out.
  setLanguages({"en-US", "de-DE", "fr-FR", "ja-JP", "ko-KR", "it-IT", "es-ES", "nl-NL"});
  auto headers = KVIDNetWorkTool::defaultHTTPHeaders();
  EXPECT_EQ(platform::net::headerValue(headers, "Accept-Language"),
            "en-US;q=1, de-DE;q=0.9, fr-FR;q=0.8, ja-JP;q=0.7, ko-KR;q=0.6, it-IT;q=0.5");
  setLanguages({"zh-Hans"});
  EXPECT_EQ(platform::net::headerValue(KVIDNetWorkTool::defaultHTTPHeaders(), "Accept-Language"), "zh-Hans;q=1");
}

TEST_F(KVIDNetWorkToolTest, TheUserAgentNamesTheApplicationInPlainAscii) {
  KVAppCommon::setBundleVersions("2.3.1", "77");
  std::string agent = *platform::net::headerValue(KVIDNetWorkTool::defaultHTTPHeaders(), "User-Agent");
  // rfind with start position 0 can match only at the beginning, so a result of 0 is a prefix
  // test.
  EXPECT_EQ(agent.rfind("tarlin/2.3.1 (", 0), 0u) << agent;
  EXPECT_NE(agent.find("; iOS "), std::string::npos);
  EXPECT_NE(agent.find("; Scale/2.00)"), std::string::npos);

  base::json info = platform::BundleInfo::infoDictionary();
  // Header text has to stay ASCII, so the accent is dropped and the Chinese characters are written
  // in Latin letters.
  info["CFBundleExecutable"] = "Tärlin 健康";
  platform::BundleInfo::setInfoDictionary(info);
  agent = *platform::net::headerValue(KVIDNetWorkTool::defaultHTTPHeaders(), "User-Agent");
  EXPECT_EQ(agent.rfind("Tarlin jian kang/2.3.1 (", 0), 0u) << agent;

  // Both fallbacks at once: no executable name, and an empty first version, so the second one, 77,
  // is used.
  info.erase("CFBundleExecutable");
  platform::BundleInfo::setInfoDictionary(info);
  KVAppCommon::setBundleVersions("", "77");
  agent = *platform::net::headerValue(KVIDNetWorkTool::defaultHTTPHeaders(), "User-Agent");
  EXPECT_EQ(agent.rfind("com.korva.tarlin/77 (", 0), 0u) << agent;
}

TEST(KVIDNetWorkToolEncodingTest, EscapesEverythingButTheQuerySafeCharacters) {
  EXPECT_EQ(KVIDNetWorkTool::percentEscapedStringFromString("aZ09-._~/?"), "aZ09-._~/?");
  EXPECT_EQ(KVIDNetWorkTool::percentEscapedStringFromString(":#[]@!$&'()*+,;= %"),
            "%3A%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D%20%25");
  // Escapes go by UTF-8 byte: the first character takes three, the emoji four.
  EXPECT_EQ(KVIDNetWorkTool::percentEscapedStringFromString("健👍"), "%E5%81%A5%F0%9F%91%8D");
  std::string longText(120, 'x');
  longText += "é";
  EXPECT_EQ(KVIDNetWorkTool::percentEscapedStringFromString(longText), std::string(120, 'x') + "%C3%A9");
}

TEST(KVIDNetWorkToolEncodingTest, TheUnescapedQueryStringJoinsThePairs) {
  EXPECT_EQ(KVIDNetWorkTool::queryStringWithParameters({{"a", "1"}, {"b", 2}}), "a=1&b=2");
  EXPECT_EQ(KVIDNetWorkTool::queryStringWithParameters(base::json::object()), "");
  EXPECT_EQ(KVIDNetWorkTool::queryStringWithParameters(base::json()), "");
  // Values are joined as they are; a caller that needs them escaped must do that separately.
  EXPECT_EQ(KVIDNetWorkTool::queryStringWithParameters({{"k", "a b&c"}}), "k=a b&c");
}

TEST(KVIDNetWorkToolEncodingTest, SmallFieldsOfTheClient) {
  // The id is the current time in whole milliseconds. Both sides read the virtual clock, which
  // makes an exact comparison possible.
  EXPECT_EQ(KVIDNetWorkTool::callid(),
            std::to_string(static_cast<long long>(tarlin::test::virtualClock().now().secondsSince1970 * 1000)));
  EXPECT_EQ(KVIDNetWorkTool::systemTimeZone(), "Asia/Shanghai");
  EXPECT_EQ(KVIDNetWorkTool::deviceType(), "phone");
  EXPECT_EQ(KVIDNetWorkTool::appShortVersion(), KVAppCommon::appShortVersion());
  EXPECT_TRUE(KVIDNetWorkTool::insensitiveCompareString1String2("Hk", "hK"));
  EXPECT_FALSE(KVIDNetWorkTool::insensitiveCompareString1String2("HK", "HKG"));
}

}  // namespace
