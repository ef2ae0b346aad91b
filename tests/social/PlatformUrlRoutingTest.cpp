#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "PlatformHandlerFixture.h"
#include "platform/social/FacebookSDK.h"
#include "platform/social/QQSDK.h"
#include "platform/social/WeChatSDK.h"
#include "platform/social/WeiboSDK.h"

namespace {

using namespace platform::social;
using social::test::Reports;

// Every platform registered: an answer reaches its handler only through a
// URL the hub routes, and a URL that is not a well-formed answer of the
// platform's own scheme is taken by no one.
class PlatformUrlRoutingTest : public social::test::PlatformHandlerTest {
 protected:
  void SetUp() override {
    PlatformHandlerTest::SetUp();
    for (uint64_t platform : {1, 2, 3, 6, 7}) registerPlatform(platform);
  }
};

TEST_F(PlatformUrlRoutingTest, OnlyAWellFormedAnswerOfTheOwnSchemeEndsTheRequest) {
  struct Platform {
    uint64_t number;
    std::string answer;  // the well-formed answer to an authorisation
    std::string scheme;
  };
  const Platform platforms[] = {
      {1, WeChatSDK::shared()->urlForResponse(WeChatSDK::AuthResponse{0, "", "CODE", "1990"}), "wx0123456789abcdef"},
      {2, QQSDK::shared()->urlForLogin(QQSDK::LoginAnswer::loggedIn("token", "openid", 60)), "tencent1101234567"},
      {3, WeiboSDK::shared()->urlForResponse(WeiboSDK::AuthorizeResponse{0, {{"access_token", "t"}, {"uid", "1"}}}),
       "wb2045436852"},
      {6, FacebookSDK::shared()->urlForLogin(FacebookSDK::LoginAnswer::granted({"t", "1"}, {})), "fb123456789012345"},
  };
  for (const Platform& platform : platforms) {
    Reports reports;
    ASSERT_TRUE(reports.during([&] {
      return hub->authWithPlatformAuthModeControllerHandler(platform.number, ZRAuthModeToken, nullptr, reports.auth());
    }));
    const std::string rest = platform.answer.substr(platform.scheme.size());
    const std::string noQuery = platform.answer.substr(0, platform.answer.find('?'));
    const std::string bad[] = {
        "",
        "xy" + rest,                                                     // a foreign scheme
        platform.scheme + "x" + rest,                                    // another application id
        noQuery,                                                         // no query
        noQuery + "?",                                                   // an empty query
        platform.answer + "&x=\xC3\x28",                                 // bytes that are not UTF-8
        platform.answer + "&x=%FF%FE",                                   // escapes that decode to no UTF-8
        platform.answer + "&pad=" + std::string(100 * 1024, 'a'),        // 100 KB
        platform.scheme + "://elsewhere" + rest.substr(rest.find('?')),  // no answer of its
    };
    for (const std::string& url : bad) {
      EXPECT_FALSE(driver.openURL(url)) << platform.number << ": " << url.substr(0, 80);
    }
    EXPECT_EQ(reports.states(), std::vector<uint64_t>{0}) << platform.number;
    EXPECT_TRUE(driver.openURL(platform.answer)) << platform.number;
    EXPECT_TRUE(reports.startedThenEndedOnce()) << platform.number;
    EXPECT_EQ(reports.last().state, ZRSocialEventStateSucceeded) << platform.number;
  }
}

TEST_F(PlatformUrlRoutingTest, TheSchemeIgnoresLetterCaseAsUrlSchemesDo) {
  Reports reports;
  ASSERT_TRUE(hub->authWithPlatformAuthModeControllerHandler(1, ZRAuthModeCode, nullptr, reports.auth()));
  std::string answer = WeChatSDK::shared()->urlForResponse(WeChatSDK::AuthResponse{0, "", "CODE", "1990"});
  answer.replace(0, 2, "WX");
  EXPECT_TRUE(driver.openURL(answer));
  EXPECT_EQ(reports.last().item->thirdToken, "CODE");
}

}  // namespace
