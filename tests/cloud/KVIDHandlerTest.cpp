#include "cloud/account/KVIDHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <nlohmann/json.hpp>

#include "support/IdServiceFixture.h"
#include "base/NotificationCenter.h"
#include "platform/BundleInfo.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"

namespace {

using devcloud::TokenKind;
using tarlin::test::IdServiceTest;
using tarlin::test::kStartDate;
using tarlin::test::virtualClock;

// One callback as it arrived. The order is the number the caller passed to ask, so answers can be
// matched to callers. An error does not imply an empty token: after a failed fetch the old app
// token comes along with the error.
struct Answer {
  int order = 0;
  std::string appToken;
  KVIDErrorItemPtr error;
  bool onMainThread = false;
};

// The token handler with a record of every answer and of the refresh notifications.
class KVIDHandlerTokenTest : public IdServiceTest {
 protected:
  // The base fixture is set up first, then the observer. A notification without the token key is
  // recorded as an empty string, so it still counts in the list.
  void SetUp() override {
    IdServiceTest::SetUp();
    observer_ = base::NotificationCenter::defaultCenter().addObserver(
        this, "KVIDDidRefreshAppTokenNotification",
        [this](const base::Notification& note) { notified.push_back(note.userInfo().value("KVIDAppToken", "")); });
  }
  // The observer's callback captures this fixture while the notification center is shared, so it
  // is removed before the fixture goes away.
  void TearDown() override {
    base::NotificationCenter::defaultCenter().removeObserver(observer_);
    IdServiceTest::TearDown();
  }

  // Asks for a token; true when it was answered before the call returned.
  bool ask(int order) {
    // The flag is shared with the callback because a queued caller is answered long after this
    // function has returned. A local variable captured by reference would be gone by then.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    handler()->getAppTokenEventHandler(
        [this, order, answered](const KVIDAppTokenItemPtr& item, const KVIDErrorItemPtr& error) {
          std::lock_guard<std::mutex> lock(mutex);
          answers.push_back(Answer{order, item ? item->appToken() : "", error, platform::isMainThread()});
          *answered = true;
        });
    return *answered;
  }

  // The offset counts from the start date, not from the last setting: 6000 and then 12000 puts the
  // clock 12000 s after the start, not 18000 s.
  void setWallOffset(double seconds) { virtualClock().setNow(base::Date{kStartDate.secondsSince1970 + seconds}); }

  std::mutex mutex;  // guards answers when callers come from the pool
  std::vector<Answer> answers;
  std::vector<std::string> notified;

 private:
  base::ObserverToken observer_;
};

// With no login token there is nothing to renew or fetch with, so the handler answers inside the
// call with a local error, queues nobody and sends nothing.
TEST_F(KVIDHandlerTokenTest, WithoutALoginTokenEveryCallIsRefusedAtOnce) {
  ASSERT_TRUE(ask(0));
  ASSERT_EQ(answers.size(), 1u);
  const KVIDErrorItemPtr& error = answers[0].error;
  ASSERT_TRUE(error);
  EXPECT_EQ(error->responseStatus(), 2001u);
  EXPECT_EQ(error->error()->domain, "ID System Local Error");
  EXPECT_EQ(error->error()->code, 2001);
  EXPECT_EQ(error->error()->message, "The login token loss");
  EXPECT_TRUE(handler()->getAppTokenBlockArray().empty());
  platform::runUntilIdle();
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(KVIDHandlerTokenTest, AnAppTokenIsFreshFromAQuarterToTheWholeOfItsLifetimeLeft) {
  cloud.accounts().setLifetime(TokenKind::Login, 400000);
  cloud.accounts().setLifetime(TokenKind::App, 1000);
  // With a lifetime of 1000 s the token must have between 250 s and 1000 s left. Offset 750 leaves
  // exactly 250 and passes, 750.5 leaves 249.5 and fails, so fractions are not rounded away.
  // Offset -0.5 leaves 1000.5, more than was ever granted, and counts as stale.
  const std::pair<double, bool> cases[] = {
      {0, true}, {750, true}, {751, false}, {749.5, true}, {750.5, false}, {-1, false}, {-0.5, false},
  };
  for (const auto& [offset, fresh] : cases) {
    // Back to the start before signing in, so each case gets tokens issued at offset 0. Clearing
    // the requests afterwards keeps the counts below to this case alone.
    setWallOffset(0);
    signInDirectly();
    cloud.clearRequests();
    setWallOffset(offset);
    EXPECT_EQ(ask(0), fresh) << offset;
    platform::runUntilIdle();
    EXPECT_EQ(requestsTo("/v1/client/app_tokens").size(), fresh ? 0u : 1u) << offset;
    // A clock moved back leaves more than the lifetime on the login token too.
    EXPECT_EQ(requestsTo("/v1/client/renew_login_token").size(), offset < 0 ? 1u : 0u) << offset;
  }
}

TEST_F(KVIDHandlerTokenTest, AStaleLoginTokenIsRenewedFirst) {
  cloud.accounts().setLifetime(TokenKind::Login, 4000);
  cloud.accounts().setLifetime(TokenKind::App, 400000);
  // A quarter of 4000 s is 1000 s: offset 3000 leaves just that and passes, 3001 leaves 999 and
  // fails, and -10 leaves 4010, above the lifetime. The app token's long life keeps it fresh at
  // the first two offsets, so there the login token alone decides.
  const std::pair<double, bool> cases[] = {{3000, true}, {3001, false}, {-10, false}};
  for (const auto& [offset, fresh] : cases) {
    setWallOffset(0);
    signInDirectly();
    cloud.clearRequests();
    setWallOffset(offset);
    EXPECT_EQ(ask(0), fresh) << offset;
    platform::runUntilIdle();
    EXPECT_EQ(requestsTo("/v1/client/renew_login_token").size(), fresh ? 0u : 1u) << offset;
  }
}

TEST_F(KVIDHandlerTokenTest, TenCallersWithAStaleAppTokenShareOneFetchAndAreAnsweredInOrder) {
  auto login = signInDirectly();
  // A quarter of 7200 s is 1800 s, so 1200 s left makes the app token stale while the login token
  // still holds.
  setWallOffset(6000);  // 1200 s of 7200 left
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(ask(i));
  // All ten callers wait in the queue, and the main thread has not yet run the reply that would
  // empty it.
  EXPECT_EQ(handler()->getAppTokenBlockArray().size(), 10u);
  platform::runUntilIdle();

  std::string fresh = cloud.accounts().lastIssuedToken(TokenKind::App)->token;
  EXPECT_NE(fresh, login.appToken.token);
  ASSERT_EQ(answers.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(answers[i].order, i);
    EXPECT_EQ(answers[i].appToken, fresh);
    EXPECT_FALSE(answers[i].error);
    EXPECT_TRUE(answers[i].onMainThread);
  }
  EXPECT_EQ(requestsTo("/v1/client/app_tokens").size(), 1u);
  EXPECT_TRUE(requestsTo("/v1/client/renew_login_token").empty());
  // One fetch posts one notification, however many callers were waiting for it.
  EXPECT_EQ(notified, std::vector<std::string>{fresh});
  EXPECT_TRUE(handler()->getAppTokenBlockArray().empty());
  EXPECT_EQ(KVIDKeyChainStore().stringForKey("com.korva.tarlinAppToken").value(), fresh);
  EXPECT_TRUE(ask(10));  // fresh now: answered at once
}

TEST_F(KVIDHandlerTokenTest, CallersOnManyThreadsStillCauseOneFetchAndOneAnswerEach) {
  signInDirectly();
  setWallOffset(6000);
  // The tasks capture this counter and the fixture by address, so the pool has to be drained by
  // runUntilIdle before the test body may end.
  std::atomic<int> asked{0};
  for (int i = 0; i < 10; ++i) {
    platform::globalAsync([this, i, &asked] {
      ask(i);
      ++asked;
    });
  }
  platform::runUntilIdle();
  EXPECT_EQ(asked.load(), 10);
  ASSERT_EQ(answers.size(), 10u);
  // Pool threads reach the handler in no fixed order, so the test checks that every number turns
  // up exactly once instead of comparing the sequence.
  std::vector<bool> seen(10, false);
  for (const Answer& answer : answers) {
    EXPECT_FALSE(seen[answer.order]);
    seen[answer.order] = true;
    EXPECT_FALSE(answer.error);
  }
  EXPECT_EQ(requestsTo("/v1/client/app_tokens").size(), 1u);
}

TEST_F(KVIDHandlerTokenTest, WhenBothTokensAreStaleTheWaitersGetAnAppTokenFetchedWithTheRenewedLogin) {
  auto login = signInDirectly();
  // A quarter of 30 days is 7.5 days, so 7 days left makes the login token stale as well.
  setWallOffset(23 * 86400.0);  // 7 of 30 days left; the app token expired long ago
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(ask(i));
  platform::runUntilIdle();

  auto renewals = requestsTo("/v1/client/renew_login_token");
  auto fetches = requestsTo("/v1/client/app_tokens");
  ASSERT_EQ(renewals.size(), 1u);
  ASSERT_EQ(fetches.size(), 1u);
  std::string renewed = cloud.accounts().lastIssuedToken(TokenKind::Login)->token;
  // The fetch carries the renewed login token, which proves the order: renewal first, then the app
  // token. A fetch started alongside the renewal would have sent the old one.
  EXPECT_EQ(fetches[0].param("login_token"), renewed);
  EXPECT_EQ(handler()->loginTokenItem()->loginToken(), renewed);
  std::string fresh = cloud.accounts().lastIssuedToken(TokenKind::App)->token;
  ASSERT_EQ(answers.size(), 3u);
  for (const Answer& answer : answers) {
    EXPECT_EQ(answer.appToken, fresh);
    EXPECT_FALSE(answer.error);
  }
  EXPECT_NE(fresh, login.appToken.token);
}

TEST_F(KVIDHandlerTokenTest, AStaleLoginTokenWithAFreshAppTokenIsOnlyRenewed) {
  cloud.accounts().setLifetime(TokenKind::Login, 4000);
  cloud.accounts().setLifetime(TokenKind::App, 400000);
  auto login = signInDirectly();
  // The login token has 500 s of 4000 left, below its quarter of 1000, while the app token keeps
  // 396500 s of 400000.
  setWallOffset(3500);
  EXPECT_FALSE(ask(0));
  platform::runUntilIdle();
  EXPECT_EQ(requestsTo("/v1/client/renew_login_token").size(), 1u);
  EXPECT_TRUE(requestsTo("/v1/client/app_tokens").empty());
  ASSERT_EQ(answers.size(), 1u);
  // The caller waited for the renewal yet receives the app token from the sign-in. As no new app
  // token was fetched, no refresh notification is posted either.
  EXPECT_EQ(answers[0].appToken, login.appToken.token);
  EXPECT_TRUE(notified.empty());
}

TEST_F(KVIDHandlerTokenTest, AFailedFetchGivesEveryWaiterTheSameErrorAndTheNextCallTriesAgain) {
  auto login = signInDirectly();
  setWallOffset(6000);
  cloud.setHandler("GET", "/v1/client/app_tokens", [](const devcloud::Request&) {
    return devcloud::Reply::json(503, {{"busy", true}});
  });
  for (int i = 0; i < 3; ++i) ask(i);
  platform::runUntilIdle();
  ASSERT_EQ(answers.size(), 3u);
  ASSERT_TRUE(answers[0].error);
  EXPECT_EQ(answers[0].error->error()->domain, "HTTP ERROR");
  EXPECT_EQ(answers[0].error->responseStatus(), 2000u);
  for (const Answer& answer : answers) {
    // Compares the pointers, not the contents: the waiters share one error item. Each also gets
    // the old app token beside the error.
    EXPECT_EQ(answer.error, answers[0].error);
    EXPECT_EQ(answer.appToken, login.appToken.token);
  }
  EXPECT_TRUE(handler()->getAppTokenBlockArray().empty());
  EXPECT_TRUE(notified.empty());

  // The failure emptied the queue, so the next caller starts a fetch of its own. The count of two
  // below is the refused request plus this one.
  cloud.restoreHandler("GET", "/v1/client/app_tokens");
  EXPECT_FALSE(ask(3));
  platform::runUntilIdle();
  EXPECT_EQ(requestsTo("/v1/client/app_tokens").size(), 2u);
  EXPECT_FALSE(answers.back().error);
}

TEST_F(KVIDHandlerTokenTest, ARefusedRenewalReachesEveryWaiterWithItsClass) {
  auto login = signInDirectly();
  // The token is ended on the service, while the clock makes the handler see it as stale. The
  // handler therefore tries a renewal, and the service refuses it.
  cloud.accounts().expireToken(login.loginToken.token);
  setWallOffset(23 * 86400.0);
  ask(0);
  ask(1);
  platform::runUntilIdle();
  ASSERT_EQ(answers.size(), 2u);
  for (const Answer& answer : answers) {
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->responseStatus(), 2001u);
    EXPECT_EQ(answer.error->code(), 105);
  }
  // A refused renewal leaves the held login token in place and stops the chain: no app token is
  // requested with it.
  EXPECT_EQ(handler()->loginTokenItem()->loginToken(), login.loginToken.token);
  EXPECT_TRUE(requestsTo("/v1/client/app_tokens").empty());
}

TEST_F(KVIDHandlerTokenTest, AWaiterThatAsksAgainDuringTheHandOutIsAnsweredAtOnceOrStartsANewQueue) {
  signInDirectly();
  setWallOffset(6000);
  bool nestedAtOnce = false;
  handler()->getAppTokenEventHandler(
      [&](const KVIDAppTokenItemPtr&, const KVIDErrorItemPtr&) { nestedAtOnce = ask(1); });
  platform::runUntilIdle();
  EXPECT_TRUE(nestedAtOnce);

  cloud.setHandler("GET", "/v1/client/app_tokens",
                   [](const devcloud::Request&) { return devcloud::Reply::json(500, base::json::object()); });
  // The token fetched at 6000 has again 1200 s of 7200 left at 12000, so it is stale once more.
  setWallOffset(6000 + 6000);
  int nestedCalls = 0;
  handler()->getAppTokenEventHandler([&](const KVIDAppTokenItemPtr&, const KVIDErrorItemPtr& error) {
    // Only the first error asks again. The service is restored before that call, so the new fetch
    // succeeds; the three requests are the first success, the failure and this retry.
    if (error && nestedCalls++ == 0) {
      cloud.restoreHandler("GET", "/v1/client/app_tokens");
      EXPECT_FALSE(ask(2));  // still stale: queued behind a new fetch
    }
  });
  platform::runUntilIdle();
  EXPECT_EQ(requestsTo("/v1/client/app_tokens").size(), 3u);
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.back().order, 2);
  EXPECT_FALSE(answers.back().error);
}

TEST_F(KVIDHandlerTokenTest, AnAppTokenWithoutAUserIdCountsAsStale) {
  signInDirectly();
  // The user id is removed from the held item and from the preferences. The token's age is still
  // fine, so the missing id alone forces the fetch, which also fills it in again.
  handler()->appTokenItem()->setUserid("");
  platform::Preferences::standard().removeObjectForKey("com.korva.tarlinuserId");
  EXPECT_FALSE(ask(0));
  platform::runUntilIdle();
  EXPECT_EQ(requestsTo("/v1/client/app_tokens").size(), 1u);
  EXPECT_FALSE(handler()->appTokenItem()->userid().empty());
}

TEST_F(KVIDHandlerTokenTest, RefreshingWithoutAHandlerDoesNothing) {
  // A null handler is refused before anything is queued or sent, and the result is false.
  EXPECT_FALSE(handler()->refreshAppTokenEventHandler(nullptr));
  handler()->getAppTokenEventHandler(nullptr);
  platform::runUntilIdle();
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(KVIDHandlerTokenTest, SavedTokensComeBackAfterARestartAndClearRemovesThem) {
  EXPECT_FALSE(handler()->isLogin());
  // Without a login there is nothing to save: the call returns false and writes a console line
  // saying that the account system needs a login.
  EXPECT_FALSE(handler()->save());
  EXPECT_NE(console->text().find("账号系统需要登录"), std::string::npos);

  auto login = signInDirectly();
  EXPECT_TRUE(handler()->isLogin());
  EXPECT_EQ(handler()->userId(), login.account.userId);
  std::string device = handler()->uniqueDeviceIdentifier();

  // Dropping the instance and wiping the preferences leaves only what was saved elsewhere, so the
  // tokens read back below cannot come from memory or preferences.
  KVIDHandler::resetSharedInstance();
  platform::Preferences::resetAll();
  EXPECT_TRUE(handler()->isLogin());
  EXPECT_EQ(handler()->loginTokenItem()->loginToken(), login.loginToken.token);
  EXPECT_EQ(handler()->appTokenItem()->appToken(), login.appToken.token);
  EXPECT_TRUE(ask(0));

  handler()->clear();
  EXPECT_FALSE(handler()->isLogin());
  // A new instance shows that the stored tokens are gone too, not just the held ones. The device
  // identifier outlives clear().
  KVIDHandler::resetSharedInstance();
  EXPECT_FALSE(handler()->isLogin());
  EXPECT_EQ(handler()->uniqueDeviceIdentifier(), device);
}

TEST_F(KVIDHandlerTokenTest, VersionAndEnvironmentReachTheClient) {
  // The handler reports the version as it was set, while the client gets at most 2: 7 stays 7 here
  // and becomes 2 there.
  const std::pair<uint64_t, uint64_t> versions[] = {{0, 0}, {1, 1}, {2, 2}, {7, 2}};
  for (const auto& [version, hostVersion] : versions) {
    handler()->setIdVersion(version);
    EXPECT_EQ(handler()->idVersion(), version);
    EXPECT_EQ(client()->hostVersion(), hostVersion);
  }
  handler()->setIdEnvironment(0);
  EXPECT_EQ(client()->hostEnvironment(), 0u);
  // The handler keeps the 5, but the client remains at the 0 set just before.
  handler()->setIdEnvironment(5);
  EXPECT_EQ(handler()->idEnvironment(), 5u);
  EXPECT_EQ(client()->hostEnvironment(), 0u);
}

TEST_F(KVIDHandlerTokenTest, TheAppNameIsTheSchemeOfTheKVAccountUrlType) {
  EXPECT_EQ(handler()->appName(), "tarlin");
  base::json info = platform::BundleInfo::infoDictionary();
  // The entry is chosen by its name, not its position, and the first of its schemes is used. Here
  // the second entry matches and gives "first".
  info["CFBundleURLTypes"] =
      base::json::array({{{"CFBundleURLName", "other"}, {"CFBundleURLSchemes", {"no"}}},
                         {{"CFBundleURLName", "KVAccount"}, {"CFBundleURLSchemes", {"first", "second"}}}});
  platform::BundleInfo::setInfoDictionary(info);
  // A new instance is needed for the changed bundle information to be looked up afresh. With no
  // URL types at all the name is empty until one is set.
  KVIDHandler::resetSharedInstance();
  EXPECT_EQ(handler()->appName(), "first");
  info.erase("CFBundleURLTypes");
  platform::BundleInfo::setInfoDictionary(info);
  KVIDHandler::resetSharedInstance();
  EXPECT_EQ(handler()->appName(), "");
  handler()->setAppName("set");
  EXPECT_EQ(handler()->appName(), "set");
}

}  // namespace
