/*
 * Drives the account handler against a local service and checks both ends: the events and tokens
 * the handler reports, and the requests the service received. A typical test arranges hosts or
 * tokens, starts a call, lets platform::runUntilIdle carry it through, and then reads the results.
 * Hosts are told apart by spelling, because one server answers as both localhost and 127.0.0.1.
 * Tokens are checked separately in memory and in the key chain store, since some calls change the
 * first without the second.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/IdServiceFixture.h"
#include "base/NotificationCenter.h"
#include "cloud/account/KVIDHandler.h"
#include "cloud/account/KVIDHostManager.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"

namespace {

using devcloud::TokenKind;
using tarlin::test::IdServiceTest;
using tarlin::test::LoginEvents;

// Stands in for hosts that must not be chosen: a request sent here fails the sign-in instead of
// quietly reaching the test server.
constexpr const char* kDeadHost = "http://127.0.0.1:1";

class KVIDHandlerSignInTest : public IdServiceTest {
 protected:
  // The base set-up runs first and the base tear-down last, so the observer exists only while the
  // base environment is up.
  void SetUp() override {
    IdServiceTest::SetUp();
    observer_ = base::NotificationCenter::defaultCenter().addObserver(
        this, "KVIDDidRefreshAppTokenNotification",
        [this](const base::Notification& note) { notified.push_back(note.userInfo().value("KVIDAppToken", "")); });
  }
  void TearDown() override {
    // The observer's lambda captures this, so it has to be removed before the fixture is
    // destroyed.
    base::NotificationCenter::defaultCenter().removeObserver(observer_);
    IdServiceTest::TearDown();
  }

  // Starts a sign-in and runs it to its end. The return value only says that the call was
  // accepted; the outcome is in events once the queue is idle. The credential's three texts are
  // sent as third_token, third_token_id and user_region.
  void signIn(const std::string& thirdName, bool useCode, uint64_t options, const KVIDAuthItem& credential) {
    EXPECT_TRUE(handler()->loginWithThirdnameUseCodeOptionsAuthItemEventHandler(thirdName, useCode, options, credential,
                                                                                events.handler()));
    platform::runUntilIdle();
  }

  std::string port() const { return std::to_string(cloud.port()); }

  // Reads through a new store object instead of asking the handler, so it shows what was persisted
  // and not what is in memory. A failed read counts as not stored, just like a missing entry.
  bool storedLoginToken() {
    auto stored = KVIDKeyChainStore().stringForKey("TarLinSDKLoginToken");
    return stored.ok() && stored.value();
  }

  LoginEvents events;
  // App tokens in the order they were announced; a notification without the token adds an empty
  // text.
  std::vector<std::string> notified;

 private:
  base::ObserverToken observer_;
};

TEST_F(KVIDHandlerSignInTest, TheEmailAccountSignsInOnTheUsHostWithoutASearch) {
  ASSERT_TRUE(cloud.accounts().createEmailAccount("a@b.example", "Ann", "password1").ok());
  auto access = cloud.accounts().signInEmail("a@b.example", "password1");
  ASSERT_TRUE(access);
  cloud::IdServiceHosts hosts = hostsAt(kDeadHost);
  // Only the live US host can answer, so a successful sign-in proves that the US option won over
  // the search and cache options passed with it.
  hosts.usLive = localhostUrl();
  client()->setServiceHosts(hosts);

  signIn("email", false, KVIDLoginOptionUSHost | KVIDLoginOptionSearch | KVIDLoginOptionCacheHost,
         KVIDAuthItem{access->token, "", "us-west-2"});

  // Event 1 marks the start and 2 success; a failed sign-in ends with 3 instead of 2.
  EXPECT_EQ(events.events, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(events.onMainThread, (std::vector<bool>{true, true}));
  ASSERT_TRUE(events.item);
  EXPECT_EQ(events.item->registItem->region, KVLoginRegionUS);
  EXPECT_TRUE(requestsTo("/v1/client/search").empty());
  auto login = cloud.lastRequest("/v1/client/login");
  ASSERT_TRUE(login);
  EXPECT_EQ(hostOf(*login), "localhost:" + port());
  EXPECT_EQ(login->param("third_name"), "email");
  EXPECT_EQ(login->param("grant_type"), "access_token");
  EXPECT_EQ(login->param("user_region"), "us-west-2");
  EXPECT_EQ(login->param("device_id"), handler()->uniqueDeviceIdentifier());
  EXPECT_EQ(login->param("device_id_type"), "uuid");
  // The chosen host becomes the client's base address and is also written to the preferences.
  EXPECT_EQ(client()->baseURL(), localhostUrl());
  EXPECT_EQ(platform::Preferences::standard().stringForKey("KVIDBaseURL"), localhostUrl());

  // In memory, announced, not yet stored.
  EXPECT_TRUE(handler()->isLogin());
  std::string appToken = cloud.accounts().lastIssuedToken(TokenKind::App)->token;
  EXPECT_EQ(handler()->appTokenItem()->appToken(), appToken);
  EXPECT_EQ(notified, std::vector<std::string>{appToken});
  EXPECT_FALSE(storedLoginToken());
  // Storing is a separate step after a sign-in, unlike a re-login, which stores its tokens itself.
  EXPECT_TRUE(handler()->save());
  EXPECT_TRUE(storedLoginToken());

  // No issued token may show up in the console text. The failure message names the token's kind,
  // so a failing run does not print the token either.
  for (const auto& token : cloud.accounts().issuedTokens()) {
    EXPECT_EQ(console->text().find(token.token), std::string::npos) << devcloud::toString(token.kind);
  }
}

TEST_F(KVIDHandlerSignInTest, TheTestEnvironmentUsesTheUsTestHost) {
  cloud::IdServiceHosts hosts = hostsAt(kDeadHost);
  hosts.usTest = localhostUrl();
  client()->setServiceHosts(hosts);
  // Environment 0 makes the US option pick usTest, the one host here that answers.
  handler()->setIdEnvironment(0);
  signIn("wechat", false, KVIDLoginOptionUSHost, KVIDAuthItem{"tok", "id", ""});
  EXPECT_EQ(events.events, (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(hostOf(*cloud.lastRequest("/v1/client/login")), "localhost:" + port());
}

TEST_F(KVIDHandlerSignInTest, ACachedHomeHostIsUsedWithoutASearch) {
  client()->setServiceHosts(hostsAt(kDeadHost));
  // The cache key is the credential's id followed by "Alive": "fb-user" is looked up as
  // "fb-userAlive". As all service hosts are dead, the login can only succeed through this entry.
  ASSERT_TRUE(handler()->hostManager().saveHostURLKey(localhostUrl(), "fb-userAlive"));
  signIn("facebook", false, KVIDLoginOptionSearch | KVIDLoginOptionCacheHost, KVIDAuthItem{"fb-token", "fb-user", ""});

  EXPECT_EQ(events.events, (std::vector<uint64_t>{1, 2}));
  EXPECT_TRUE(requestsTo("/v1/client/search").empty());
  auto login = cloud.lastRequest("/v1/client/login");
  ASSERT_TRUE(login);
  EXPECT_EQ(hostOf(*login), "localhost:" + port());
  EXPECT_EQ(login->param("third_token"), "fb-token");
  EXPECT_EQ(login->param("third_token_id"), "fb-user");
}

TEST_F(KVIDHandlerSignInTest, WithNothingCachedTheSearchFindsTheHomeHostAndFacebookKeepsItsCredential) {
  cloud::IdServiceHosts hosts = hostsAt(kDeadHost);  // the default host would fail the sign-in
  hosts.globalProduction = localhostUrl();
  client()->setServiceHosts(hosts);
  client()->setBaseURL(localhostUrl());  // reset by the cache lookup
  signIn("facebook", false, KVIDLoginOptionSearch | KVIDLoginOptionCacheHost, KVIDAuthItem{"fb-token", "fb-user", ""});

  EXPECT_EQ(events.events, (std::vector<uint64_t>{1, 2}));
  auto search = cloud.lastRequest("/v1/client/search");
  ASSERT_TRUE(search);
  EXPECT_EQ(hostOf(*search), "localhost:" + port());
  EXPECT_EQ(search->param("grant_type"), "access_token");
  EXPECT_EQ(search->param("third_token"), "fb-token");
  auto login = cloud.lastRequest("/v1/client/login");
  ASSERT_TRUE(login);
  EXPECT_EQ(hostOf(*login), "127.0.0.1:" + port());
  // Facebook logs in with the credential the caller gave, while other providers use the one
  // returned by the search.
  EXPECT_EQ(login->param("third_token"), "fb-token");
  EXPECT_EQ(login->param("third_token_id"), "fb-user");
  // With the cache option set, the found host is kept both in the manager and in the preferences,
  // under the same key that the next lookup uses.
  EXPECT_EQ(handler()->hostManager().hostWithKey("fb-userAlive"), cloud.baseUrl());
  auto stored = platform::Preferences::standard().objectForKey("KVIDHostKeys");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["fb-userAlive"], cloud.baseUrl());
}

TEST_F(KVIDHandlerSignInTest, OtherProvidersSignInWithTheCredentialTheSearchConverted) {
  // useCode makes the search send the code as a request_token. The login must then use
  // access_token with the converted token and id, because the original credential was a code and
  // had no id.
  signIn("wechat", true, KVIDLoginOptionSearch, KVIDAuthItem{"wx-code", "", ""});

  EXPECT_EQ(events.events, (std::vector<uint64_t>{1, 2}));
  auto search = cloud.lastRequest("/v1/client/search");
  ASSERT_TRUE(search);
  EXPECT_EQ(search->param("grant_type"), "request_token");
  EXPECT_EQ(search->param("third_token"), "wx-code");
  auto login = cloud.lastRequest("/v1/client/login");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->param("grant_type"), "access_token");
  EXPECT_NE(login->param("third_token"), "wx-code");
  EXPECT_FALSE(login->paramOr("third_token").empty());
  EXPECT_FALSE(login->paramOr("third_token_id").empty());
  // The cache option was not given, so the host found by the search must not be remembered.
  EXPECT_TRUE(handler()->hostManager().dict().empty());
}

// With options 0 the login goes to whatever base address the client already has.
TEST_F(KVIDHandlerSignInTest, WithoutOptionBitsTheBaseAddressStaysAndNothingIsSearched) {
  client()->setBaseURL(localhostUrl());
  signIn("qq", false, 0, KVIDAuthItem{"qq-token", "qq-user", ""});
  EXPECT_EQ(events.events, (std::vector<uint64_t>{1, 2}));
  EXPECT_TRUE(requestsTo("/v1/client/search").empty());
  EXPECT_EQ(hostOf(*cloud.lastRequest("/v1/client/login")), "localhost:" + port());
}

TEST_F(KVIDHandlerSignInTest, ProtocolZeroSignsInWithTheRequestToken) {
  // Version 0 switches to a separate login path, where the code travels as request_token and no
  // conversion takes place.
  handler()->setIdVersion(0);
  signIn("wechat", true, KVIDLoginOptionUSHost, KVIDAuthItem{"wx-code", "", ""});
  EXPECT_EQ(events.events, (std::vector<uint64_t>{1, 2}));
  auto login = cloud.lastRequest("/v1/client/login_by_request_token");
  ASSERT_TRUE(login);
  EXPECT_EQ(login->param("request_token"), "wx-code");
  // This relies on requestsTo matching the whole path, since the path used above begins with the
  // same text.
  EXPECT_TRUE(requestsTo("/v1/client/login").empty());
  EXPECT_TRUE(handler()->isLogin());
}

TEST_F(KVIDHandlerSignInTest, AFailedSearchEndsTheSignInOnTheMainThread) {
  // The reply has HTTP status 200, so the failure has to be recognised from error_code in the
  // body. "0106" becomes code 106, and the sign-in stops before any login request.
  cloud.setHandler("POST", "/v1/client/search", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, {{"error_code", "0106"}});
  });
  signIn("wechat", true, KVIDLoginOptionSearch, KVIDAuthItem{"wx-code", "", ""});
  EXPECT_EQ(events.events, (std::vector<uint64_t>{1, 3}));
  EXPECT_EQ(events.onMainThread, (std::vector<bool>{true, true}));
  ASSERT_TRUE(events.error);
  EXPECT_EQ(events.error->code(), 106);
  EXPECT_TRUE(requestsTo("/v1/client/login").empty());
}

TEST_F(KVIDHandlerSignInTest, ARefusedSignInLeavesTheEarlierTokensCleared) {
  signInDirectly();
  ASSERT_TRUE(storedLoginToken());
  // Starting a sign-in drops the earlier tokens from memory and from the store, and a refusal does
  // not bring them back. A caller that needs the old session must not try a new sign-in first.
  signIn("email", false, KVIDLoginOptionUSHost, KVIDAuthItem{"not-an-access-token", "", ""});
  EXPECT_EQ(events.events, (std::vector<uint64_t>{1, 3}));
  ASSERT_TRUE(events.error);
  EXPECT_EQ(events.error->code(), 106);
  EXPECT_EQ(events.error->responseStatus(), 2001u);
  EXPECT_FALSE(handler()->isLogin());
  EXPECT_FALSE(storedLoginToken());
  EXPECT_TRUE(notified.empty());
}

TEST_F(KVIDHandlerSignInTest, WithoutAHandlerNothingHappens) {
  signInDirectly();
  // A null handler must be turned down before anything else happens. If the tokens were cleared
  // first, as in an accepted sign-in, the isLogin check below would fail.
  EXPECT_FALSE(handler()->loginWithThirdnameUseCodeOptionsAuthItemEventHandler("qq", false, 0, {}, nullptr));
  EXPECT_FALSE(handler()->reLoginEventHandler(nullptr));
  EXPECT_FALSE(handler()->verifyAppTokenEventHandler(nullptr));
  platform::runUntilIdle();
  EXPECT_TRUE(handler()->isLogin());
  EXPECT_TRUE(cloud.requests().empty());
}

// Collects what a re-login reports. Its events are numbered differently from a sign-in's: 0 for
// the start, 1 for success and 2 for failure.
struct ReLoginEvents {
  std::vector<uint64_t> events;
  KVIDAppTokenItemPtr item;
  KVIDErrorItemPtr error;
};

TEST_F(KVIDHandlerSignInTest, AReLoginTradesTheLoginTokenForFreshTokensAndSavesThem) {
  auto login = signInDirectly();
  ReLoginEvents seen;
  EXPECT_TRUE(handler()->reLoginEventHandler(
      [&seen](uint64_t event, const KVIDAppTokenItemPtr& item, const KVIDErrorItemPtr& error) {
        seen.events.push_back(event);
        // The item is kept from the last event that had one, while the error is overwritten each
        // time and so belongs to the final event.
        if (item) seen.item = item;
        seen.error = error;
      }));
  // The start event comes before the call returns; the outcome needs the queue to run.
  EXPECT_EQ(seen.events, std::vector<uint64_t>{0});
  platform::runUntilIdle();
  EXPECT_EQ(seen.events, (std::vector<uint64_t>{0, 1}));
  EXPECT_FALSE(seen.error);
  ASSERT_TRUE(seen.item);
  // The handler passes out its own current item, not a copy of it.
  EXPECT_EQ(seen.item, handler()->appTokenItem());
  std::string appToken = cloud.accounts().lastIssuedToken(TokenKind::App)->token;
  std::string loginToken = cloud.accounts().lastIssuedToken(TokenKind::Login)->token;
  EXPECT_EQ(seen.item->appToken(), appToken);
  EXPECT_NE(loginToken, login.loginToken.token);
  // The new login token is already in the store although the test never calls save().
  EXPECT_EQ(KVIDKeyChainStore().stringForKey("TarLinSDKLoginToken").value(), loginToken);
  // A re-login does not post the app token notification that a sign-in does, so observers of it
  // will not learn of the new token.
  EXPECT_TRUE(notified.empty());

  cloud.accounts().expireTokens(TokenKind::Login);
  // Clears the first run's events and item, which would otherwise mix with those of the second.
  seen = {};
  handler()->reLoginEventHandler([&seen](uint64_t event, const KVIDAppTokenItemPtr&, const KVIDErrorItemPtr& error) {
    seen.events.push_back(event);
    seen.error = error;
  });
  platform::runUntilIdle();
  EXPECT_EQ(seen.events, (std::vector<uint64_t>{0, 2}));
  ASSERT_TRUE(seen.error);
  EXPECT_EQ(seen.error->code(), 105);
  // A refused re-login leaves the stored token as it was, in contrast to a refused sign-in, which
  // leaves none.
  EXPECT_EQ(KVIDKeyChainStore().stringForKey("TarLinSDKLoginToken").value(), loginToken);
}

TEST_F(KVIDHandlerSignInTest, VerificationMakesTheRepliesUserIdTheAppTokensOwn) {
  auto login = signInDirectly();
  // Plants a wrong id so that the check below passes only if the reply's id replaced it, both in
  // the item and in the preferences.
  handler()->appTokenItem()->setUserid("stale");
  std::vector<KVIDErrorItemPtr> answers;
  EXPECT_TRUE(handler()->verifyAppTokenEventHandler([&](const KVIDErrorItemPtr& error) { answers.push_back(error); }));
  platform::runUntilIdle();
  ASSERT_EQ(answers.size(), 1u);
  // A null error item is the success answer; the handler is called exactly once either way.
  EXPECT_FALSE(answers[0]);
  EXPECT_EQ(handler()->appTokenItem()->userid(), login.account.userId);
  EXPECT_EQ(platform::Preferences::standard().stringForKey("com.korva.tarlinuserId"), login.account.userId);

  cloud.accounts().expireTokens(TokenKind::App);
  handler()->verifyAppTokenEventHandler([&](const KVIDErrorItemPtr& error) { answers.push_back(error); });
  platform::runUntilIdle();
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[1]);
  EXPECT_EQ(answers[1]->code(), 102);
}

TEST_F(KVIDHandlerSignInTest, SignOutEndsTheSessionAtTheServiceAndClearsTheTokens) {
  auto login = signInDirectly();
  std::vector<KVIDErrorItemPtr> answers;
  EXPECT_TRUE(handler()->logOutForceEventHandler(false, [&](const KVIDErrorItemPtr& e) { answers.push_back(e); }));
  platform::runUntilIdle();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0]);
  EXPECT_FALSE(handler()->isLogin());
  EXPECT_FALSE(storedLoginToken());
  EXPECT_EQ(cloud.lastRequest("/v1/client/logout")->param("login_token"), login.loginToken.token);
  // Clearing the local tokens is not enough: the service itself must now refuse the app token that
  // belonged to this session.
  EXPECT_TRUE(std::holds_alternative<devcloud::IdRefusal>(cloud.accounts().checkAppToken(login.appToken.token)));
}

TEST_F(KVIDHandlerSignInTest, WhileOfflineOnlyAForcedSignOutClearsTheTokens) {
  signInDirectly();
  cloud.stop();
  std::vector<KVIDErrorItemPtr> answers;
  handler()->logOutForceEventHandler(false, [&](const KVIDErrorItemPtr& e) { answers.push_back(e); });
  platform::runUntilIdle();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]);
  // A connection failure is reported as a local error, status 2000, with the platform's URL error
  // as its code.
  EXPECT_EQ(answers[0]->responseStatus(), 2000u);
  EXPECT_EQ(answers[0]->code(), platform::net::kURLErrorCannotConnectToHost);
  // Without force, a sign-out the service never received keeps the session in memory and in the
  // store, so it can be tried again.
  EXPECT_TRUE(handler()->isLogin());
  EXPECT_TRUE(storedLoginToken());

  // Force clears the tokens even though the request fails, and the handler still gets the
  // connection error. An error here therefore does not mean that the user is still signed in.
  handler()->logOutForceEventHandler(true, [&](const KVIDErrorItemPtr& e) { answers.push_back(e); });
  platform::runUntilIdle();
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[1]);
  EXPECT_EQ(answers[1]->code(), platform::net::kURLErrorCannotConnectToHost);
  EXPECT_FALSE(handler()->isLogin());
  EXPECT_FALSE(storedLoginToken());
}

TEST_F(KVIDHandlerSignInTest, SigningOutWhenSignedOutSendsNothingAndAnswersAtOnce) {
  std::vector<KVIDErrorItemPtr> answers;
  EXPECT_TRUE(handler()->logOutForceEventHandler(false, [&](const KVIDErrorItemPtr& e) { answers.push_back(e); }));
  // Checked before the queue runs: with no session there is nothing to wait for, so the answer
  // comes during the call itself.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0]);
  // Signing out accepts a null handler, whereas sign-in, re-login and verification return false
  // for one.
  EXPECT_TRUE(handler()->logOutForceEventHandler(true, nullptr));
  platform::runUntilIdle();
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(KVIDHandlerSignInTest, TheHostCacheSurvivesARestartAndIgnoresEmptyTexts) {
  KVIDHostManager manager;
  // An empty host or an empty key is refused and reported as false, and looking up an empty key
  // finds nothing.
  EXPECT_FALSE(manager.saveHostURLKey("", "k"));
  EXPECT_FALSE(manager.saveHostURLKey("http://h", ""));
  EXPECT_TRUE(manager.saveHostURLKey("http://h", "k"));
  EXPECT_FALSE(manager.hostWithKey(""));
  // Stands in for the restart, so the entry can only come back if saveHostURLKey wrote it to
  // storage.
  platform::Preferences::resetAll();
  KVIDHostManager restarted;
  // A new manager starts out empty; loadAllHosts has to be called before stored entries can be
  // found.
  EXPECT_FALSE(restarted.hostWithKey("k"));
  restarted.loadAllHosts();
  EXPECT_EQ(restarted.hostWithKey("k"), "http://h");
  EXPECT_FALSE(restarted.hostWithKey("other"));
}

}  // namespace
