/*
 * Drives the account facade against the loopback cloud, with a double in place of the social hub.
 * login() starts a sign-in and the event list gets its 0. For hub providers the test then plays
 * the provider's answer through report(), and pumping the main queue lets the cloud requests
 * finish with 1 and 2. A failure ends in 3 and a cancellation in 4. The e-mail account passes the
 * hub by and takes its credential from the user info.
 */
#include "cloud/account/KVAccountSDK.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/IdServiceFixture.h"
#include "platform/BundleInfo.h"
#include "cloud/account/KVIDHostManager.h"
#include "cloud/account/ZRSocialShareHandler.h"
#include "platform/Dispatch.h"
#include "platform/ui/ViewController.h"

namespace {

using tarlin::test::IdServiceTest;
using tarlin::test::LoginEvents;

// A stand-in for the social platform hub: records what it is asked and
// reports what the test tells it to.
class HubDouble : public ZRSocialShareHandler {
 public:
  struct Call {
    uint64_t platform;
    uint64_t authMode;
    platform::ui::ViewController* controller;
  };

  bool authWithPlatformAuthModeControllerHandler(uint64_t platform, uint64_t authMode,
                                                 platform::ui::ViewController* controller,
                                                 AuthHandler handler) override {
    // Recorded before the refusal check, so a test can also inspect attempts that were turned
    // down. Platform 0 is what a provider without a hub entry maps to.
    calls.push_back(Call{platform, authMode, controller});
    if (platform == 0 || refuse) return false;
    handler_ = std::move(handler);
    platform_ = platform;
    return true;
  }

  // Needs an accepted call first, since only then is a handler stored, and answers the latest
  // accepted one.
  void report(uint64_t state, std::shared_ptr<ZRAuthItem> item = nullptr, std::optional<base::Error> error = {}) {
    handler_(platform_, state, item, error);
  }

  std::vector<Call> calls;
  bool refuse = false;

 private:
  AuthHandler handler_;
  uint64_t platform_ = 0;
};

class KVAccountSDKTest : public IdServiceTest {
 protected:
  void SetUp() override {
    IdServiceTest::SetUp();
    ZRSocialShareHandler::registerSharedInstance(hub);
  }

  bool login(uint64_t platform, const base::json& userInfo = base::json()) {
    return KVAccountSDK::loginWithPlatFormViewControllerUserInfoCompleteHandle(platform, screen, userInfo,
                                                                               events.handler());
  }

  std::shared_ptr<HubDouble> hub = std::make_shared<HubDouble>();
  // This member owns the controller and screen only borrows it. It has to stay declared first,
  // because screen is initialised from it.
  std::shared_ptr<platform::ui::ViewController> presenting = platform::ui::ViewController::create();
  platform::ui::ViewController* screen = presenting.get();
  LoginEvents events;
};

TEST(KVAccountSDKTableTest, MapsEachProviderToTheHubAndTheServicesName) {
  struct Row {
    uint64_t platform;
    uint64_t hub;
    uint64_t mode;
    std::optional<std::string> name;
  };
  const Row rows[] = {
      {0, 4, 0, "rv"},       {1, 1, 0, "wechat"}, {2, 2, 1, "qq"},         {3, 3, 1, "weibo"},
      {4, 6, 1, "facebook"}, {5, 0, 1, "email"},  {6, 0, 1, std::nullopt}, {9, 0, 1, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(KVAccountSDK::authPlatformWithPlatForm(row.platform), row.hub) << row.platform;
    // The mode is looked up by the hub's number and not by the app's: platform 4 maps to hub 6,
    // and 6 gives mode 1.
    EXPECT_EQ(KVAccountSDK::authModeWithPlatForm(row.hub), row.mode) << row.platform;
    EXPECT_EQ(KVAccountSDK::thirdNameWithPlatForm(row.platform), row.name) << row.platform;
  }
  base::json info = platform::BundleInfo::infoDictionary();
  // The names are looked up in the app's info dictionary on each call, so removing one entry takes
  // platform 3's name away at once.
  info["KVAccountSDK"]["ThirdName"].erase("Sina");
  platform::BundleInfo::setInfoDictionary(info);
  EXPECT_FALSE(KVAccountSDK::thirdNameWithPlatForm(3));
  platform::BundleInfo::setInfoDictionary(base::json::object());
  EXPECT_FALSE(KVAccountSDK::thirdNameWithPlatForm(0));
}

TEST_F(KVAccountSDKTest, FacebookAuthorisesWithATokenAndSignsInWithOptionsSix) {
  EXPECT_TRUE(login(KVLoginPlatformFacebook));
  ASSERT_EQ(hub->calls.size(), 1u);
  EXPECT_EQ(hub->calls[0].platform, 6u);
  EXPECT_EQ(hub->calls[0].authMode, 1u);
  EXPECT_EQ(hub->calls[0].controller, screen);
  EXPECT_EQ(events.events, std::vector<uint64_t>{0});

  // The provider's own start adds no event, since the list already got its 0 when login() was
  // called.
  hub->report(ZRSocialShareHandler::AuthStateStarted);
  hub->report(ZRSocialShareHandler::AuthStateAuthorized, std::make_shared<ZRAuthItem>(ZRAuthItem{"fb-token", "fb-1"}));
  platform::runUntilIdle();

  EXPECT_EQ(events.events, (std::vector<uint64_t>{0, 1, 2}));
  auto search = cloud.lastRequest("/v1/client/search");
  ASSERT_TRUE(search);
  EXPECT_EQ(search->param("grant_type"), "access_token");
  EXPECT_EQ(search->param("third_name"), "facebook");
  EXPECT_EQ(cloud.lastRequest("/v1/client/login")->param("third_token"), "fb-token");
  // The cloud's host is remembered under the provider's user id with Alive appended.
  EXPECT_EQ(handler()->hostManager().hostWithKey("fb-1Alive"), cloud.baseUrl());
  EXPECT_TRUE(KVAccountSDK::isLogin());
}

TEST_F(KVAccountSDKTest, ThePartnerAccountAuthorisesWithACodeAndSignsInWithOptionsTwo) {
  EXPECT_TRUE(login(KVLoginPlatformRV));
  ASSERT_EQ(hub->calls.size(), 1u);
  EXPECT_EQ(hub->calls[0].platform, 4u);
  EXPECT_EQ(hub->calls[0].authMode, 0u);
  hub->report(ZRSocialShareHandler::AuthStateAuthorized, std::make_shared<ZRAuthItem>(ZRAuthItem{"rv-code", "rv-1"}));
  platform::runUntilIdle();

  EXPECT_EQ(events.events, (std::vector<uint64_t>{0, 1, 2}));
  auto search = cloud.lastRequest("/v1/client/search");
  ASSERT_TRUE(search);
  EXPECT_EQ(search->param("grant_type"), "request_token");
  EXPECT_EQ(search->param("third_name"), "rv");
  // The hub returned a code here, and the login must carry something other than that code, whereas
  // the token of the Facebook case is passed on unchanged. No host is remembered for this account
  // either.
  EXPECT_NE(cloud.lastRequest("/v1/client/login")->param("third_token"), "rv-code");
  EXPECT_TRUE(handler()->hostManager().dict().empty());
}

TEST_F(KVAccountSDKTest, AFailureOrACancellationAtTheProviderEndsTheSignIn) {
  login(KVLoginPlatformQQ);
  hub->report(ZRSocialShareHandler::AuthStateFailed, nullptr, base::Error{"hub", 7, "denied"});
  // The event is delivered inside report(), so the queue need not run first. The hub's error code
  // 7 is kept, under response status 2000.
  EXPECT_EQ(events.events, (std::vector<uint64_t>{0, 3}));
  ASSERT_TRUE(events.error);
  EXPECT_EQ(events.error->responseStatus(), 2000u);
  EXPECT_EQ(events.error->code(), 7);

  // A separate recorder keeps the second attempt's events apart from those of the first.
  LoginEvents cancelled;
  KVAccountSDK::loginWithPlatFormViewControllerCompleteHandle(KVLoginPlatformWeibo, screen, cancelled.handler());
  EXPECT_EQ(hub->calls.back().platform, 3u);
  hub->report(ZRSocialShareHandler::AuthStateCancelled);
  EXPECT_EQ(cancelled.events, (std::vector<uint64_t>{0, 4}));
  EXPECT_FALSE(cancelled.error);
  // Pumping the queue first gives the empty request list its meaning: nothing was merely waiting
  // to be sent.
  platform::runUntilIdle();
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(KVAccountSDKTest, AHubThatCannotAuthoriseRefusesAfterTheStartEvent) {
  EXPECT_FALSE(login(9));
  EXPECT_EQ(hub->calls.back().platform, 0u);
  hub->refuse = true;
  EXPECT_FALSE(login(KVLoginPlatformWeChat));
  ZRSocialShareHandler::registerSharedInstance(nullptr);
  EXPECT_FALSE(login(KVLoginPlatformWeChat));
  // Three attempts fail in three ways: no hub entry, a hub that refuses, and no hub at all. Each
  // gives its start event and the false result, and no failure event follows.
  EXPECT_EQ(events.events, (std::vector<uint64_t>{0, 0, 0}));
  EXPECT_FALSE(KVAccountSDK::loginWithPlatFormViewControllerCompleteHandle(KVLoginPlatformWeChat, screen, nullptr));
}

TEST_F(KVAccountSDKTest, TheEmailAccountSignsInEndToEnd) {
  ASSERT_TRUE(cloud.accounts().createEmailAccount("ann@b.example", "Ann", "password1").ok());
  auto access = cloud.accounts().signInEmail("ann@b.example", "password1");
  ASSERT_TRUE(access);
  EXPECT_TRUE(login(KVLoginPlatformEmail, {{"access", access->token}, {"region", "us-west-2"}}));
  platform::runUntilIdle();

  EXPECT_TRUE(hub->calls.empty());
  EXPECT_EQ(events.events, (std::vector<uint64_t>{0, 1, 2}));
  auto sent = cloud.lastRequest("/v1/client/login");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->param("third_name"), "email");
  EXPECT_EQ(sent->param("user_region"), "us-west-2");
  // The e-mail sign-in goes straight to the login request, without the search that the two hub
  // sign-ins above make.
  EXPECT_TRUE(requestsTo("/v1/client/search").empty());
  EXPECT_TRUE(KVAccountSDK::isLogin());
  EXPECT_TRUE(KVAccountSDK::save());
  EXPECT_EQ(KVAccountSDK::userId(), events.item->appTokenItem->userid());
  EXPECT_EQ(KVAccountSDK::appName(), "tarlin");
  EXPECT_EQ(KVAccountSDK::uniqueDeviceIdentifier(), sent->param("device_id"));

  bool answered = false;
  // The token is handed over inside the call, so the flag can be checked right after it. Testing
  // the error first keeps item from being used when there is one.
  KVAccountSDK::getAppTokenEventHandler([&](const KVIDAppTokenItemPtr& item, const KVIDErrorItemPtr& error) {
    answered = !error && item->appToken() == cloud.accounts().lastIssuedToken(devcloud::TokenKind::App)->token;
  });
  EXPECT_TRUE(answered);
}

TEST_F(KVAccountSDKTest, AnEmailSignInWithoutItsCredentialFailsTheParameterCheck) {
  // The start itself succeeds and returns true. The missing access value is found only afterwards
  // and without asking the cloud, so 3 arrives with code 800 and no request is made.
  EXPECT_TRUE(login(KVLoginPlatformEmail, {{"region", "us-west-2"}}));
  platform::runUntilIdle();
  EXPECT_EQ(events.events, (std::vector<uint64_t>{0, 1, 3}));
  ASSERT_TRUE(events.error);
  EXPECT_EQ(events.error->code(), 800);
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(KVAccountSDKTest, TheFacadeReachesTheSharedHandler) {
  auto login = signInDirectly();
  std::vector<KVIDErrorItemPtr> verified;
  EXPECT_TRUE(KVAccountSDK::verifyAppTokenEventHandler([&](const KVIDErrorItemPtr& e) { verified.push_back(e); }));
  std::vector<uint64_t> relogin;
  EXPECT_TRUE(KVAccountSDK::reLoginCompleteHandle(
      [&](uint64_t event, const KVIDAppTokenItemPtr&, const KVIDErrorItemPtr&) { relogin.push_back(event); }));
  platform::runUntilIdle();
  EXPECT_EQ(verified.size(), 1u);
  EXPECT_EQ(relogin, (std::vector<uint64_t>{0, 1}));
  std::vector<KVIDErrorItemPtr> loggedOut;
  // Signing out comes last, because the two calls above act on the signed-in account.
  EXPECT_TRUE(KVAccountSDK::logOutForceComplete(true, [&](const KVIDErrorItemPtr& e) { loggedOut.push_back(e); }));
  platform::runUntilIdle();
  EXPECT_EQ(loggedOut.size(), 1u);
  EXPECT_FALSE(KVAccountSDK::isLogin());
  KVAccountSDK::configIDVersion(1);
  KVAccountSDK::configIDEnvironment(0);
  EXPECT_EQ(client()->hostVersion(), 1u);
  EXPECT_EQ(client()->hostEnvironment(), 0u);
}

}  // namespace
