/*
 * Pins down how an environment number decides the channel, the host and the debug flag, and which
 * limits and headers the session configuration carries. Each test works on fresh configs, and the
 * order of calls matters: the environment is set first, and reading the host then brings the debug
 * flag in line with it.
 */
#include "cloud/email/WSNetWorkConfig.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "cloud/email/WSNetWorkTool.h"

namespace {

TEST(WSNetWorkConfigTest, ChannelAndHostFollowTheEnvironment) {
  struct Case {
    uint64_t environment;
    std::string channel;
    bool staging;
    bool debugAfterReadingTheHost;
  };
  // 77 lies outside 0 to 3 and must behave like 3: AppStore, production host, debug off.
  for (const Case& c :
       {Case{0, "Development", true, true}, Case{1, "AddHoc", false, true}, Case{2, "InHouse", false, true},
        Case{3, "AppStore", false, false}, Case{77, "AppStore", false, false}}) {
    WSNetWorkConfig config;
    config.setHosts({"https://staging.test/", "https://production.test/"});
    EXPECT_TRUE(config.enableDebug());
    EXPECT_EQ(config.environmentConfig(), 0u);
    config.setEnvironmentConfig(c.environment);
    EXPECT_EQ(config.channel(), c.channel);
    EXPECT_TRUE(config.enableDebug()) << "the channel alone changes nothing";
    EXPECT_EQ(config.baseURL(), c.staging ? "https://staging.test/" : "https://production.test/");
    EXPECT_EQ(config.enableDebug(), c.debugAfterReadingTheHost) << c.environment;
  }
}

TEST(WSNetWorkConfigTest, TheSessionConfigurationIsBuiltOnceWithTheCommonHeaders) {
  WSNetWorkConfig config;
  WSSessionConfiguration first = config.sessionConfiguration();
  EXPECT_EQ(first.HTTPMaximumConnectionsPerHost, 4);
  EXPECT_EQ(first.timeoutIntervalForRequest, 60);
  EXPECT_EQ(first.timeoutIntervalForResource, 90);
  EXPECT_TRUE(first.allowsCellularAccess);
  platform::net::HttpHeaders expected = {
      {"callid", WSNetWorkTool::callid()},
      {"country", WSNetWorkTool::countryCode()},
      {"timezone", WSNetWorkTool::systemTimeZone()},
      {"lang", WSNetWorkTool::systemLanguage()},
      {"channel", "Development"},
      {"appplatform", "ios_phone"},
      {"cv", WSNetWorkTool::appShortVersion()},
      {"Content-Type", "application/json"},
      {"Accept", "application/json"},
  };
  EXPECT_EQ(first.HTTPAdditionalHeaders, expected);

  // A rebuild would show here: the callid follows the clock and the channel would turn from
  // Development to InHouse, so equal headers prove the first build was kept.
  tarlin::test::virtualClock().advance(3);
  config.setEnvironmentConfig(2);
  EXPECT_EQ(config.sessionConfiguration().HTTPAdditionalHeaders, expected);
}

}  // namespace
