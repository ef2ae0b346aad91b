/*
 * Checks which server hosts are chosen and which facts about the client are reported. The host
 * depends on two pieces of state: the current environment, set through setEnv, and the login
 * region kept in the preferences. The tests switch both and compare the chosen host with the four
 * stored ones. They read the live hosts before any switch, so each needs the live environment in
 * force when it starts.
 */
#include "cloud/network/KVNetworkCommon.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/BundleInfo.h"
#include "foundation/KVAppCommon.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

class KVNetworkCommonTest : public tarlin::test::TempHome {
 protected:
  // No region removes the key, which is a different state from a stored 0, even though both lead
  // to the same hosts.
  static void setRegion(std::optional<int> region) {
    if (region) {
      platform::Preferences::standard().setObjectForKey(*region, "KVIDLoginRegion");
    } else {
      platform::Preferences::standard().removeObjectForKey("KVIDLoginRegion");
    }
  }
  // The tests index this order: 0 application, 1 application US, 2 run, 3 run US. setCustomUrls
  // takes its four URLs in the same order.
  static std::vector<std::string> fields() {
    return {KVNetworkCommon::getApiRequestUrl(), KVNetworkCommon::getApiUSRequestUrl(),
            KVNetworkCommon::getApiRunRequestUrl(), KVNetworkCommon::getApiUSRunRequestUrl()};
  }
};

TEST_F(KVNetworkCommonTest, EveryLaunchStartsLiveAndOnlyRegionTwoSelectsTheUSHosts) {
  EXPECT_EQ(KVNetworkCommon::getEnv(), KVApiEnvironmentLive);
  const std::vector<std::string> live = fields();
  struct Case {
    std::optional<int> region;
    bool us;
  };
  for (const Case& c : {Case{std::nullopt, false}, Case{0, false}, Case{1, false}, Case{2, true}, Case{3, false}}) {
    setRegion(c.region);
    SCOPED_TRACE(c.region ? std::to_string(*c.region) : std::string("no region"));
    EXPECT_EQ(KVNetworkCommon::appServerHost(), c.us ? live[1] : live[0]);
    EXPECT_EQ(KVNetworkCommon::appRunServerHost(), c.us ? live[3] : live[2]);
  }
}

TEST_F(KVNetworkCommonTest, EachEnvironmentHasItsOwnHostsEndingInASlash) {
  const std::vector<std::string> live = fields();
  KVNetworkCommon::setEnv(KVApiEnvironmentStaging);
  const std::vector<std::string> staging = fields();
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(staging[i], live[i]);
    EXPECT_EQ(staging[i].back(), '/');
    EXPECT_EQ(live[i].back(), '/');
    EXPECT_EQ(live[i].rfind("https://", 0), 0u) << live[i];
  }
  // Staging: the application hosts over HTTPS, the test run hosts over plain HTTP.
  EXPECT_EQ(staging[0].rfind("https://", 0), 0u);
  EXPECT_EQ(staging[2].rfind("http://", 0), 0u);
  // The region stays 2 to the end of this test, which is why the last check after returning to
  // live expects live[1].
  setRegion(2);
  EXPECT_EQ(KVNetworkCommon::appServerHost(), staging[1]);
  EXPECT_EQ(KVNetworkCommon::appRunServerHost(), staging[3]);

  // The custom entry starts as a copy of the live one.
  KVNetworkCommon::setEnv(KVApiEnvironmentCustom);
  // This holds only while no setCustomUrls call has replaced the entry.
  EXPECT_EQ(fields(), live);
  KVNetworkCommon::setEnv(KVApiEnvironmentLive);
  EXPECT_EQ(KVNetworkCommon::appServerHost(), live[1]);
}

TEST_F(KVNetworkCommonTest, CustomHostsServeTheirRegionsAndRefuseWhatTheFieldsCannotHold) {
  ASSERT_TRUE(KVNetworkCommon::setCustomUrls({"http://a/", "http://b/", "http://c/", "http://d/"}));
  KVNetworkCommon::setEnv(KVApiEnvironmentCustom);
  setRegion(1);
  EXPECT_EQ(KVNetworkCommon::appServerHost(), "http://a/");
  EXPECT_EQ(KVNetworkCommon::appRunServerHost(), "http://c/");
  setRegion(2);
  EXPECT_EQ(KVNetworkCommon::appServerHost(), "http://b/");
  EXPECT_EQ(KVNetworkCommon::appRunServerHost(), "http://d/");

  std::string fits = "http://" + std::string(120, 'x');  // 127 bytes
  std::string tooLong = fits + "y";
  // Three URLs instead of four are refused as a whole.
  EXPECT_FALSE(KVNetworkCommon::setCustomUrls({"http://e/", "http://f/", "http://g/"}));
  EXPECT_FALSE(KVNetworkCommon::setCustomUrls({"http://e/", tooLong, "http://g/", "http://h/"}));
  EXPECT_FALSE(KVNetworkCommon::setCustomUrls({"http://e/", std::string("http://f\0/", 10), "http://g/", "http://h/"}));
  // The refused lists also held acceptable URLs, so this shows that a refusal changes none of the
  // four.
  EXPECT_EQ(fields(), (std::vector<std::string>{"http://a/", "http://b/", "http://c/", "http://d/"}));
  ASSERT_TRUE(KVNetworkCommon::setCustomUrls({fits, "http://f/", "http://g/", "http://h/"}));
  EXPECT_EQ(KVNetworkCommon::getApiRequestUrl(), fits);

  // Out-of-range environments are ignored.
  KVNetworkCommon::setEnv(3);
  KVNetworkCommon::setEnv(-1);
  EXPECT_EQ(KVNetworkCommon::getEnv(), KVApiEnvironmentCustom);
}

TEST_F(KVNetworkCommonTest, ClientFactsComeFromTheBundleTheClockAndTheLocale) {
  // With no KVVersionCode in the dictionary yet, the version code falls back to the bundle
  // version, "77".
  KVAppCommon::setBundleVersions("2.3.4", "77");
  EXPECT_EQ(KVNetworkCommon::appShortVersion(), "2.3.4");
  EXPECT_EQ(KVNetworkCommon::appPlistKVVersionCode(), "77");
  // The dictionary is read, changed and set back whole, which keeps its other entries.
  // KVVersionCode then wins over the bundle version, as a number or as a string.
  base::json info = platform::BundleInfo::infoDictionary();
  info["KVVersionCode"] = 412;
  platform::BundleInfo::setInfoDictionary(info);
  EXPECT_EQ(KVNetworkCommon::appPlistKVVersionCode(), "412");
  info["KVVersionCode"] = "413";
  platform::BundleInfo::setInfoDictionary(info);
  EXPECT_EQ(KVNetworkCommon::appPlistKVVersionCode(), "413");

  // The test world starts at 2026-03-02T00:00:00Z.
  EXPECT_EQ(KVNetworkCommon::currentTimeMillisString(), "1772409600000");
  EXPECT_EQ(KVNetworkCommon::currentTimeSecondsString(), "1772409600");
  tarlin::test::virtualClock().setNow(base::Date{1772409600.9876});
  // Milliseconds are rounded, 987.6 to 988, while the seconds below are cut off: rounding them
  // would give 1772409601.
  EXPECT_EQ(KVNetworkCommon::currentTimeMillisString(), "1772409600988");
  EXPECT_EQ(KVNetworkCommon::currentTimeSecondsString(), "1772409600");
  EXPECT_EQ(KVNetworkCommon::curTimeZone(), "Asia/Shanghai");
  EXPECT_EQ(KVNetworkCommon::currentCountryCode(), "US");
  EXPECT_EQ(KVNetworkCommon::appLanguageStr(), "en");
  EXPECT_FALSE(KVNetworkCommon::appSystemVersion().empty());
}

}  // namespace
