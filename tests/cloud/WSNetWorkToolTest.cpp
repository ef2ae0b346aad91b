/*
 * Checks the request helpers against fixed answers: query strings, digests, Base64, language,
 * country, time fields and the backup mark on a file. Several answers depend on process-wide
 * state, namely the default locale, the preferred languages and the virtual clock, so a test sets
 * that state before it asks.
 */
#include "cloud/email/WSNetWorkTool.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <cerrno>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/TestSupport.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "platform/Console.h"
#include "platform/Preferences.h"

namespace {

class WSNetWorkToolTest : public tarlin::test::TempHome {
 protected:
  void TearDown() override {
    // The default locale outlives a test, so the country cases would otherwise leak into later
    // ones.
    base::Calendar::setDefaultLocale(tarlin::test::kLocale);
    TempHome::TearDown();
  }

  static void preferLanguages(const std::vector<std::string>& languages) {
    platform::Preferences::standard().setObjectForKey(languages, "AppleLanguages");
  }
};

TEST_F(WSNetWorkToolTest, QueryStringJoinsPairsUnescapedBehindAQuestionMark) {
  EXPECT_EQ(WSNetWorkTool::queryStringWithParameters(base::json()), "");
  EXPECT_EQ(WSNetWorkTool::queryStringWithParameters(base::json::object()), "");
  // Pairs come out in key order, not as given, and the space stays raw.
  EXPECT_EQ(WSNetWorkTool::queryStringWithParameters({{"b", "x y"}, {"a", 1}}), "?a=1&b=x y");
}

TEST_F(WSNetWorkToolTest, Md5IsLowerCaseHexOfTheUtf8Bytes) {
  // Empty text gives no value at all, not the digest of zero bytes.
  EXPECT_EQ(WSNetWorkTool::md5StringFromString(""), std::nullopt);
  EXPECT_EQ(WSNetWorkTool::md5StringFromString("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(WSNetWorkTool::md5StringFromString("中文"), "a7bac2239fcdcb3a067903d8077c4a07");
}

TEST_F(WSNetWorkToolTest, Base64IsPaddedStandardBase64) {
  struct Case {
    std::string text;
    std::string base64;
  };
  // The lengths cover each padding: one leftover byte gives "==", two give "=", none gives no
  // padding. The last case is not valid UTF-8, and its slashes tell the standard alphabet from the
  // URL-safe one.
  for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                        Case{"foob", "Zm9vYg=="}, Case{"中", "5Lit"}, Case{"\xff\xfe?>", "//4/Pg=="}}) {
    EXPECT_EQ(WSNetWorkTool::base64EncodedStringFromString(c.text), c.base64) << c.text;
  }
}

TEST_F(WSNetWorkToolTest, LanguageFollowsTheFirstPreferredLanguage) {
  struct Case {
    std::string preferred;
    std::string language;
  };
  for (const Case& c :
       {Case{"zh-Hans-CN", "zh"}, Case{"zh-Hans", "zh"}, Case{"zh-Hant-HK", "zh_HK"}, Case{"zh-Hant-TW", "zh_TW"},
        Case{"zh-Hant", "zh_TW"}, Case{"en-US", "en-US"}, Case{"de-DE", "de-DE"}}) {
    // The second entry is a decoy: "en" would surface if anything but the first were read.
    preferLanguages({c.preferred, "en"});
    EXPECT_EQ(WSNetWorkTool::systemLanguage(), c.language) << c.preferred;
  }
}

TEST_F(WSNetWorkToolTest, CountryIsTheLocalesRegionOrGuessedFromTheLanguage) {
  base::Calendar::setDefaultLocale("de_DE");
  EXPECT_EQ(WSNetWorkTool::countryCode(), "DE");
  base::Calendar::setDefaultLocale("zh_Hant_TW");
  EXPECT_EQ(WSNetWorkTool::countryCode(), "TW");
  // This locale has no region, so the preferred language decides; French yields US, not FR.
  base::Calendar::setDefaultLocale("zh_Hans");
  preferLanguages({"zh-Hans"});
  EXPECT_EQ(WSNetWorkTool::countryCode(), "CN");
  preferLanguages({"fr"});
  EXPECT_EQ(WSNetWorkTool::countryCode(), "US");
}

TEST_F(WSNetWorkToolTest, DeviceTimeAndVersionFields) {
  EXPECT_EQ(WSNetWorkTool::deviceType(), "ios_phone");
  EXPECT_EQ(WSNetWorkTool::systemTimeZone(), tarlin::test::kTimeZone);
  // 1700000000.123 seconds become 1700000000123, so the callid counts milliseconds.
  tarlin::test::virtualClock().setNow(base::Date{1700000000.123});
  EXPECT_EQ(WSNetWorkTool::callid(), "1700000000123");
}

TEST_F(WSNetWorkToolTest, DoNotBackupMarksTheFileOrReportsWhyNot) {
  std::string path = home() + "/store.db";
  std::ofstream(path) << "data";
  WSNetWorkTool::addDoNotBackupAttribute(path);
  char value[8] = {};
  ssize_t length = ::getxattr(path.c_str(), WSNetWorkTool::kDoNotBackupAttribute, value, sizeof(value));
  // Skipping here also leaves out the missing-file check below.
  if (length < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) {
    GTEST_SKIP() << "the test folder's file system keeps no user attributes";
  }
  ASSERT_EQ(length, 1);
  EXPECT_EQ(value[0], '1');

  platform::ConsoleCapture console = platform::Console::capture();
  WSNetWorkTool::addDoNotBackupAttribute(home() + "/missing.db");
  ASSERT_EQ(console.lines().size(), 1u);
  // Searching backwards from position 0 matches only a prefix, so whatever follows the path is
  // left open.
  EXPECT_EQ(console.lines()[0].rfind("error to set do not backup attribute, error = " + home() + "/missing.db", 0), 0u);
}

}  // namespace
