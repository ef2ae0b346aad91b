/*
 * Signs in through the account facade, the social hub and a platform handler down to the
 * development cloud's ID service. One fixture puts a recording handler in the hub, so the test
 * itself plays the platform's answer; the other registers the real WeChat and QQ handlers and
 * answers through a driver. In both, handlers are registered before social::start(), and app keys
 * are given after it. The event list shows what the caller hears, and the last search request
 * shows which credentials reached the service.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "RecordingHandlers.h"
#include "cloud/account/KVAccountSDK.h"
#include "platform/Dispatch.h"
#include "social/Social.h"
#include "social/ZRSocialShareHandler.h"
#include "social/HandlerClassRegistry.h"
#include "social/ZRTencentHandler.h"
#include "social/ZRWeChatHandler.h"
#include "support/IdServiceFixture.h"
#include "support/social/SocialDriver.h"

namespace {

using tarlin::test::LoginEvents;

// The account facade signs in on the development cloud's ID service through
// the real hub, with a recording WeChat handler in place of the platform.
class HubSignInTest : public tarlin::test::IdServiceTest {
 protected:
  void SetUp() override {
    IdServiceTest::SetUp();
    // WeChat is the one handler added, which leaves QQ without any; the refusal test below depends
    // on that.
    handlers.add("ZRWeChatHandler");
    social::start();
    social::ZRSocialShareHandler::sharedInstance()->registerPlatformAppKey(1, "wx0123456789abcdef");
  }

  social::test::RecordingHandlers handlers;
  LoginEvents events;
};

TEST_F(HubSignInTest, WeChatSignsInWithItsCode) {
  auto screen = platform::ui::ViewController::create();
  // The global name and the one in the namespace must reach the same hub, or the key registered in
  // SetUp would not be seen by the facade.
  ASSERT_EQ(ZRSocialShareHandler::sharedInstance(), social::ZRSocialShareHandler::sharedInstance());
  EXPECT_TRUE(KVAccountSDK::loginWithPlatFormViewControllerCompleteHandle(KVLoginPlatformWeChat, screen.get(),
                                                                          events.handler()));
  auto wechat = handlers.latest("ZRWeChatHandler");
  ASSERT_NE(wechat, nullptr);
  EXPECT_EQ(handlers.log->back(), "ZRWeChatHandler auth mode 0");
  EXPECT_EQ(wechat->screen.lock(), screen);

  // Called by hand, as the platform would: first that authorisation has started, then that it
  // succeeded with the code. The item's first field is the code passed on for sign-in.
  wechat->authHandler(1, ZRSocialEventStateStarted, nullptr, std::nullopt);
  wechat->authHandler(1, ZRSocialEventStateSucceeded, std::make_shared<ZRAuthItem>(ZRAuthItem{"wx-code", "openid-1"}),
                      std::nullopt);
  // The search on the ID service runs after the handler call has returned, so the queues are
  // drained before events and requests are read.
  platform::runUntilIdle();

  EXPECT_EQ(events.events, (std::vector<uint64_t>{0, 1, 2}));
  auto search = cloud.lastRequest("/v1/client/search");
  ASSERT_TRUE(search);
  EXPECT_EQ(search->param("third_name"), "wechat");
  EXPECT_EQ(search->param("grant_type"), "request_token");
  EXPECT_TRUE(KVAccountSDK::isLogin());
  // The handler kept the screen weakly.
  screen.reset();
  EXPECT_TRUE(wechat->screen.expired());
}

TEST_F(HubSignInTest, APlatformWithoutAHandlerIsRefusedAfterTheStartEvent) {
  EXPECT_FALSE(
      KVAccountSDK::loginWithPlatFormViewControllerCompleteHandle(KVLoginPlatformQQ, nullptr, events.handler()));
  // Event 0 is sent before a handler is looked for, so the caller hears it even though the call
  // returns false and no request goes out.
  EXPECT_EQ(events.events, std::vector<uint64_t>{0});
  EXPECT_TRUE(cloud.requests().empty());
}

// The same sign-ins with the real WeChat and QQ handlers over their
// libraries' stand-ins: the platform's answer comes through the hub's URL
// routing.
class PlatformSignInTest : public tarlin::test::IdServiceTest {
 protected:
  void SetUp() override {
    IdServiceTest::SetUp();
    // Each class is registered once and moved into the registry; a refused registration ends the
    // set-up before the hub is started.
    for (social::HandlerClass handlerClass : {ZRWeChatHandler::handlerClass(), ZRTencentHandler::handlerClass()}) {
      ASSERT_TRUE(social::HandlerClassRegistry::shared().registerClass(std::move(handlerClass)).ok());
    }
    social::start();
    auto hub = social::ZRSocialShareHandler::sharedInstance();
    hub->registerPlatformAppKey(1, "wx0123456789abcdef");
    hub->registerPlatformAppKey(2, "1101234567");
    // Both apps are reported as installed, so sign-in can go by way of the app.
    driver.setInstalled(1, true);
    driver.setInstalled(2, true);
  }

  tarlin::test::SocialDriver driver;
  LoginEvents events;
};

TEST_F(PlatformSignInTest, WeChatGivesItsCodeAndQQItsTokenToTheIdService) {
  struct Row {
    uint64_t platform;
    std::function<bool()> answer;
    const char* thirdName;
    const char* grantType;
    const char* thirdToken;
  };
  // WeChat hands over a code that the service still has to exchange, so it is sent as a
  // request_token; QQ hands over a finished token, sent as an access_token. Either value travels
  // in third_token.
  const Row rows[] = {
      {KVLoginPlatformWeChat,
       [this] {
         return driver.answerWeChat(platform::social::WeChatSDK::AuthResponse{0, "", "wx-code-7", "1990"});
       },
       "wechat", "request_token", "wx-code-7"},
      {KVLoginPlatformQQ,
       [this] {
         return driver.answerQQLogin(platform::social::QQSDK::LoginAnswer::loggedIn("qq-token-9", "OPENID9", 7776000));
       },
       "qq", "access_token", "qq-token-9"},
  };
  auto screen = platform::ui::ViewController::create();
  for (const Row& row : rows) {
    // Starts a fresh record before the handler is taken, so the expected 0, 1, 2 belongs to this
    // row alone.
    events = {};
    EXPECT_TRUE(
        KVAccountSDK::loginWithPlatFormViewControllerCompleteHandle(row.platform, screen.get(), events.handler()));
    // The answer must come after the login call, since that call is what leaves a request open for
    // the platform to answer.
    ASSERT_TRUE(row.answer()) << row.thirdName;
    platform::runUntilIdle();

    EXPECT_EQ(events.events, (std::vector<uint64_t>{0, 1, 2})) << row.thirdName;
    auto search = cloud.lastRequest("/v1/client/search");
    ASSERT_TRUE(search) << row.thirdName;
    EXPECT_EQ(search->param("third_name"), row.thirdName);
    EXPECT_EQ(search->param("grant_type"), row.grantType);
    EXPECT_EQ(search->param("third_token"), row.thirdToken);
    EXPECT_TRUE(KVAccountSDK::isLogin()) << row.thirdName;
  }
}

TEST_F(PlatformSignInTest, ACancelInTheAppCancelsTheSignIn) {
  EXPECT_TRUE(
      KVAccountSDK::loginWithPlatFormViewControllerCompleteHandle(KVLoginPlatformQQ, nullptr, events.handler()));
  // The hub accepts the answer as its own, so the driver reports true even though the user
  // cancelled.
  ASSERT_TRUE(driver.answerQQLogin(platform::social::QQSDK::LoginAnswer::cancelled()));
  EXPECT_EQ(events.events.back(), KVIDLoginEventCancelled);
  // A cancel ends the sign-in on the device; the ID service is never asked.
  EXPECT_TRUE(cloud.requests().empty());
}

}  // namespace
