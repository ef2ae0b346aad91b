/*
 * Drives the account requests for sign-in, tokens and search against the local service the fixture
 * holds as cloud. run() starts a request, drains the dispatch work and returns its error, which is
 * null on success. The tests then compare what the service received, what the request object read
 * from the reply, and what reached the keychain and preferences. Two rules run through them: a
 * request with an empty required parameter never reaches the service, and a malformed reply leaves
 * stored tokens as they were. A first sign-in only fills its items, while the renew, app token and
 * re-login requests store theirs themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "support/IdServiceFixture.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "cloud/account/KVIDSignInRequests.h"
#include "cloud/account/KVIDTokenRequests.h"
#include "foundation/KVAppCommon.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"

namespace {

using tarlin::test::IdServiceTest;

// Loads a request and waits for its completion by draining the dispatch work. Success is a null
// error, hence the many ASSERT_FALSE(run(...)) lines. The check on the called flag matters because
// a handler that never ran would also leave the error null and look like success.
KVIDErrorItemPtr run(const std::shared_ptr<KVIDBaseRequest>& request) {
  // The handler holds these by shared pointer, so a completion arriving after run() has returned
  // would still write to live memory.
  auto error = std::make_shared<KVIDErrorItemPtr>();
  auto called = std::make_shared<bool>(false);
  request->loadWithComplateHandle([error, called](const std::shared_ptr<KVIDBaseRequest>&, const KVIDErrorItemPtr& e) {
    *error = e;
    *called = true;
  });
  platform::runUntilIdle();
  EXPECT_TRUE(*called);
  return *error;
}

// Returns the parameter names in sorted order, so that the comparison doesn't depend on the order
// in which a request adds them. Values are ignored here.
std::vector<std::string> keysOf(const devcloud::Fields& fields) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : fields) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> sorted(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

// One row of the wire table. The request is described by a function and not by a finished object,
// so it is built in the loop, after the recorded requests are cleared. The keys are the complete
// set: an unexpected extra parameter fails the row just as a missing one does.
struct WireCase {
  std::string name;
  std::function<std::shared_ptr<KVIDBaseRequest>()> make;
  std::string method;
  std::string path;
  std::vector<std::string> keys;
};

TEST_F(IdServiceTest, EachRequestSendsItsMethodPathAndParameters) {
  // The first version is what requests send as os_version, which the loop checks against "2.3.1".
  KVAppCommon::setBundleVersions("2.3.1", "99");
  // Parameters describing the client. The sign-in, re-login and search rows add them; the renew,
  // app token, verify and logout rows must not carry them.
  const std::vector<std::string> client = {"lang", "source", "device_model"};
  auto with = [](std::vector<std::string> keys, const std::vector<std::string>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  // Both ways of logging in share one path and send their credential as third_token; grant_type
  // tells them apart. Optional parameters show up only when they have a value: the token row sets
  // a token id and a region and expects both keys, while the code row sets neither and expects
  // neither.
  const WireCase cases[] = {
      {"login by code",
       [] { return KVIDLoginByTokenRequest::initWithAppNameThirdNameThirdCode("tarlin", "wechat", "code-1"); }, "POST",
       "/v1/client/login_by_request_token",
       with({"os_version", "third_name", "request_token", "app_name", "device_id_type", "device_id"}, client)},
      {"login with token",
       [] {
         auto r = KVIDLoginRequest::initWithAppNameThirdNameThirdTokenThirdTokenId("tarlin", "qq", "tok", "tid");
         r->user_region = "us-west-2";
         return r;
       },
       "POST", "/v1/client/login",
       with({"os_version", "third_name", "grant_type", "third_token", "third_token_id", "app_name", "device_id_type",
             "device_id", "user_region"},
            client)},
      {"login with code", [] { return KVIDLoginRequest::initWithAppNameThirdNameThirdCode("tarlin", "qq", "code"); },
       "POST", "/v1/client/login",
       with({"os_version", "third_name", "grant_type", "third_token", "app_name", "device_id_type", "device_id"},
            client)},
      {"re-login", [] { return KVIDReloginRequest::initWithLoginTokenAppName("lt", "tarlin"); }, "POST",
       "/v1/client/re_login", with({"os_version", "login_token", "app_name", "device_id_type", "device_id"}, client)},
      {"renew",
       [] { return KVIDRenewLoginTokenRequest::initWithLoginToken("lt"); },
       "GET",
       "/v1/client/renew_login_token",
       {"os_version", "login_token"}},
      {"app token",
       [] { return KVIDRequireAppTokenRequest::initWithLoginTokenAppName("lt", "tarlin"); },
       "GET",
       "/v1/client/app_tokens",
       {"os_version", "login_token", "app_name"}},
      {"verify",
       [] { return KVIDVerifyAppTokenRequest::initWithAppTokenAppName("at", "tarlin"); },
       "POST",
       "/v1/client/verify_app_token",
       {"os_version", "app_token", "app_name"}},
      {"logout",
       [] { return KVIDLogoutRequest::initWithLoginToken("lt"); },
       "POST",
       "/v1/client/logout",
       {"os_version", "login_token"}},
      {"search", [] { return KVIDSearchRequest::initWithAppNameThirdNameThirdToken("tarlin", "qq", "tok"); }, "POST",
       "/v1/client/search",
       with({"os_version", "third_name", "grant_type", "third_token", "app_name", "device_id_type", "device_id",
             "region"},
            client)},
  };
  for (const WireCase& c : cases) {
    // Two rows share the login path, so without clearing, the second could be satisfied by the
    // request of the first.
    cloud.clearRequests();
    // The returned error is ignored on purpose: the tokens are made up, and only what was sent
    // matters here.
    run(c.make());
    auto sent = cloud.lastRequest(c.path);
    ASSERT_TRUE(sent) << c.name;
    EXPECT_EQ(sent->method, c.method) << c.name;
    EXPECT_EQ(keysOf(sent->params()), sorted(c.keys)) << c.name;
    EXPECT_EQ(sent->param("os_version"), "2.3.1") << c.name;
    // Parameters travel in exactly one place: in the query for GET, in a form-encoded body for
    // POST.
    if (c.method == "GET") {
      EXPECT_TRUE(sent->body.empty()) << c.name;
    } else {
      EXPECT_TRUE(sent->query.empty()) << c.name;
      EXPECT_EQ(sent->header("Content-Type"), "application/x-www-form-urlencoded") << c.name;
    }
    // Rows without the client parameters skip these checks; that the parameters are absent there
    // was already settled by the key comparison.
    if (sent->param("source")) {
      EXPECT_EQ(sent->param("source"), "tarlin") << c.name;
      EXPECT_EQ(sent->param("device_model"), "phone") << c.name;
    }
  }
}

// The factory function fixes the grant type: a code gives "request_token" and a token gives
// "access_token", for login and search alike. Callers must therefore pick the factory that matches
// the credential they hold.
TEST_F(IdServiceTest, TheGrantTypeFollowsTheInitialiser) {
  EXPECT_EQ(KVIDLoginRequest::initWithAppNameThirdNameThirdCode("a", "b", "c")->grant_type, "request_token");
  EXPECT_EQ(KVIDLoginRequest::initWithAppNameThirdNameThirdTokenThirdTokenId("a", "b", "c", "")->grant_type,
            "access_token");
  EXPECT_EQ(KVIDSearchRequest::initWithAppNameThirdNameThirdCode("a", "b", "c")->grant_type, "request_token");
  EXPECT_EQ(KVIDSearchRequest::initWithAppNameThirdNameThirdToken("a", "b", "c")->grant_type, "access_token");
}

TEST_F(IdServiceTest, TheLocalCheckNamesTheFirstEmptyRequiredParameter) {
  struct Case {
    std::shared_ptr<KVIDBaseRequest> request;
    std::string key;
  };
  // Each row expects the first empty parameter in that request's own checking order, so reordering
  // a check breaks a row. The order differs between types: re-login looks at login_token before
  // app_name, the app token request the other way round. A token id does not make up for an empty
  // third_token, as the row with "id" shows.
  const Case cases[] = {
      {KVIDLoginByTokenRequest::initWithAppNameThirdNameThirdCode("", "", ""), "third_name"},
      {KVIDLoginByTokenRequest::initWithAppNameThirdNameThirdCode("", "wechat", ""), "request_token"},
      {KVIDLoginByTokenRequest::initWithAppNameThirdNameThirdCode("", "wechat", "c"), "app_name"},
      {KVIDLoginRequest::initWithAppNameThirdNameThirdTokenThirdTokenId("", "", "", ""), "third_name"},
      {KVIDLoginRequest::initWithAppNameThirdNameThirdTokenThirdTokenId("", "qq", "", ""), "app_name"},
      {KVIDLoginRequest::initWithAppNameThirdNameThirdTokenThirdTokenId("a", "qq", "", "id"), "third_token"},
      {KVIDReloginRequest::initWithLoginTokenAppName("", ""), "login_token"},
      {KVIDReloginRequest::initWithLoginTokenAppName("lt", ""), "app_name"},
      {KVIDRenewLoginTokenRequest::initWithLoginToken(""), "login_token"},
      {KVIDRequireAppTokenRequest::initWithLoginTokenAppName("", ""), "app_name"},
      {KVIDRequireAppTokenRequest::initWithLoginTokenAppName("", "a"), "login_token"},
      {KVIDVerifyAppTokenRequest::initWithAppTokenAppName("", ""), "app_name"},
      {KVIDVerifyAppTokenRequest::initWithAppTokenAppName("", "a"), "app_token"},
      {KVIDLogoutRequest::initWithLoginToken(""), "login_token"},
      {KVIDSearchRequest::initWithAppNameThirdNameThirdToken("", "", ""), "third_name"},
      {KVIDSearchRequest::initWithAppNameThirdNameThirdToken("", "qq", ""), "app_name"},
      {KVIDSearchRequest::initWithAppNameThirdNameThirdToken("a", "qq", ""), "third_token"},
  };
  for (const Case& c : cases) {
    // A failed local check arrives through the same completion handler as a failed network call,
    // so callers need only one error path.
    auto error = run(c.request);
    ASSERT_TRUE(error) << c.key;
    EXPECT_EQ(error->code(), 800) << c.key;
    EXPECT_EQ(error->error()->message, c.key + " 必填项不能为空");
  }
  // Proves that the checks ran before sending: none of the rows produced a request at the service.
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(IdServiceTest, AnEmptyDeviceIdIsSentAsUnknownAndWrittenBack) {
  auto request = KVIDLoginRequest::initWithAppNameThirdNameThirdTokenThirdTokenId("tarlin", "qq", "tok", "");
  // Only the type is set; the id stays empty, so that the replacement of one can be seen not to
  // touch the other.
  request->device_id_type = "uuid";
  run(request);
  // The replacement is written to the request object itself as well as to the wire, so a caller
  // reading device_id afterwards sees "unknown".
  EXPECT_EQ(request->device_id, "unknown");
  EXPECT_EQ(request->device_id_type, "uuid");
  auto sent = cloud.lastRequest("/v1/client/login");
  EXPECT_EQ(sent->param("device_id"), "unknown");
  // Unlike the device id, an empty token id or region is left out altogether and not sent as an
  // empty value.
  EXPECT_FALSE(sent->param("third_token_id"));
  EXPECT_FALSE(sent->param("user_region"));
}

TEST_F(IdServiceTest, TheSearchGoesToTheGlobalHostOfTheEnvironmentWhateverTheBaseAddress) {
  cloud::IdServiceHosts hosts = hostsAt(cloud.baseUrl());
  hosts.globalProduction = localhostUrl();
  // An address expected to refuse connections, so using the test host shows up as a connection
  // error at the end.
  hosts.globalTest = "http://127.0.0.1:1";
  client()->setServiceHosts(hosts);
  client()->setBaseURL(cloud.baseUrl());

  EXPECT_FALSE(run(KVIDSearchRequest::initWithAppNameThirdNameThirdToken("tarlin", "qq", "tok")));
  EXPECT_EQ(hostOf(*cloud.lastRequest("/v1/client/search")), "localhost:" + std::to_string(cloud.port()));
  // A logout follows the base address, in contrast to the search above. It needs a login token the
  // service knows, which signInDirectly() supplies.
  EXPECT_FALSE(run(KVIDLogoutRequest::initWithLoginToken(signInDirectly().loginToken.token)));
  EXPECT_EQ(hostOf(*cloud.lastRequest("/v1/client/logout")), "127.0.0.1:" + std::to_string(cloud.port()));

  auto custom = KVIDVerifyAppTokenRequest::initWithAppTokenAppName("at", "tarlin");
  // Only scheme, host and port of a custom host are used; its path is dropped before the request's
  // own path is appended.
  custom->setCustomHostName(localhostUrl() + "/ignored/path");
  EXPECT_EQ(custom->requestUrlString(), localhostUrl() + "/v1/client/verify_app_token");

  // Environment 0 selects the test hosts. The switch comes before the search is built, because the
  // new request already reports its host right after the factory call.
  client()->setHostEnvironment(0);
  auto testSearch = KVIDSearchRequest::initWithAppNameThirdNameThirdToken("tarlin", "qq", "tok");
  EXPECT_EQ(testSearch->customHostName(), "http://127.0.0.1:1");
  EXPECT_EQ(run(testSearch)->code(), platform::net::kURLErrorCannotConnectToHost);
}

TEST_F(IdServiceTest, SignInRepliesFillTheItemsWithoutStoringThem) {
  auto request = KVIDLoginRequest::initWithAppNameThirdNameThirdTokenThirdTokenId("tarlin", "qq", "tok", "qq-user");
  ASSERT_FALSE(run(request));
  // Comparing with the token the service issued last keeps the test independent of how tokens are
  // made up.
  auto issued = cloud.accounts().lastIssuedToken(devcloud::TokenKind::Login);
  ASSERT_TRUE(issued);
  ASSERT_TRUE(request->loginTokenItem());
  EXPECT_EQ(request->loginTokenItem()->loginToken(), issued->token);
  EXPECT_EQ(request->loginTokenItem()->loginTokenTTL(), issued->lifetime);
  ASSERT_TRUE(request->loginItem());
  EXPECT_EQ(request->loginItem()->appTokenItem->appToken(),
            cloud.accounts().lastIssuedToken(devcloud::TokenKind::App)->token);
  EXPECT_EQ(request->loginItem()->userItem->thirdId, "qq-user");
  EXPECT_EQ(request->loginItem()->registItem->region, KVLoginRegionCN);
  // The keychain read gives a result that wraps an optional. Checking ok() first separates "no
  // such entry" from a read that failed, which would otherwise pass for an empty keychain.
  auto stored = KVIDKeyChainStore().stringForKey("TarLinSDKLoginToken");
  ASSERT_TRUE(stored.ok());
  EXPECT_FALSE(stored.value());
}

TEST_F(IdServiceTest, TokenRepliesAreStoredAtOnce) {
  // The steps build on each other: the renewed login token fetches the app token, that app token
  // is verified, and the renewed login token then signs in again. Changing the order would hand
  // the service tokens it has not issued yet.
  auto login = signInDirectly();
  auto renew = KVIDRenewLoginTokenRequest::initWithLoginToken(login.loginToken.token);
  ASSERT_FALSE(run(renew));
  std::string renewed = cloud.accounts().lastIssuedToken(devcloud::TokenKind::Login)->token;
  // Renewing yields a different token, so the keychain comparison below can't pass on the old
  // value.
  EXPECT_NE(renewed, login.loginToken.token);
  EXPECT_EQ(renew->loginTokenItem()->loginToken(), renewed);
  EXPECT_EQ(KVIDKeyChainStore().stringForKey("TarLinSDKLoginToken").value(), renewed);

  auto app = KVIDRequireAppTokenRequest::initWithLoginTokenAppName(renewed, "tarlin");
  ASSERT_FALSE(run(app));
  std::string fetched = cloud.accounts().lastIssuedToken(devcloud::TokenKind::App)->token;
  EXPECT_EQ(app->appTokenItem()->appToken(), fetched);
  EXPECT_EQ(KVIDKeyChainStore().stringForKey("com.korva.tarlinAppToken").value(), fetched);

  auto verify = KVIDVerifyAppTokenRequest::initWithAppTokenAppName(fetched, "tarlin");
  ASSERT_FALSE(run(verify));
  EXPECT_EQ(verify->user_id(), login.account.userId);
  EXPECT_EQ(verify->third_id(), "user-1");
  EXPECT_EQ(verify->third_name(), "wechat");

  auto relogin = KVIDReloginRequest::initWithLoginTokenAppName(renewed, "tarlin");
  ASSERT_FALSE(run(relogin));
  // Signing in again replaces both stored tokens, the login token and the app token, without a
  // separate save by the caller.
  EXPECT_EQ(KVIDKeyChainStore().stringForKey("TarLinSDKLoginToken").value(), relogin->loginTokenItem()->loginToken());
  EXPECT_EQ(KVIDKeyChainStore().stringForKey("com.korva.tarlinAppToken").value(), relogin->appTokenItem()->appToken());
}

TEST_F(IdServiceTest, TheSearchReadsTheHomeHostAndTheConvertedCredential) {
  auto search = KVIDSearchRequest::initWithAppNameThirdNameThirdCode("tarlin", "wechat", "code-9");
  ASSERT_FALSE(run(search));
  // The service's default reply names its own address as home. The code passed in comes back
  // converted to a token with an id.
  EXPECT_EQ(search->id_dns(), cloud.baseUrl());
  EXPECT_FALSE(search->token().empty());
  EXPECT_FALSE(search->token_id().empty());
}

// The home host is where the provider's credential goes next: an address
// that is none, or one that leaves TLS for plain text, fails the search.
TEST_F(IdServiceTest, TheHomeHostIsAnAddressThatKeepsTheSearchsTransportSecurity) {
  struct Case {
    const char* searchHost;
    std::string home;
    bool taken;
  };
  const Case cases[] = {
      {"https://global.korva.example", "https://home.korva.example", true},
      {"https://global.korva.example", "HTTPS://home.korva.example:8443/id", true},
      {"https://global.korva.example", "http://home.korva.example", false},
      {"http://127.0.0.1:1", "http://home.example", true},
      {"http://127.0.0.1:1", "https://home.example", true},
      {"https://global.korva.example", "home.korva.example", false},
      {"https://global.korva.example", "https://", false},
      {"https://global.korva.example", "https:///path", false},
      {"https://global.korva.example", "ftp://home.korva.example", false},
      {"https://global.korva.example", "https://home.korva.example\r\nX-Injected: 1", false},
      {"https://global.korva.example", "https://home korva", false},
  };
  for (const Case& c : cases) {
    auto search = KVIDSearchRequest::initWithAppNameThirdNameThirdCode("tarlin", "wechat", "code");
    search->setCustomHostName(c.searchHost);
    KVIDErrorItemPtr error;
    int calls = 0;
    // Capturing locals by reference works because the dispatch work is drained within the same
    // pass of the loop, before they go out of scope.
    search->setCompleteHandle([&](const std::shared_ptr<KVIDBaseRequest>&, const KVIDErrorItemPtr& e) {
      ++calls;
      error = e;
    });
    const base::json body{{"domain", {{"id-dns", c.home}}}, {"accesstoken_info", {{"token", "t"}, {"token_id", "i"}}}};
    // The reply is handed straight to the request, with nullopt for "no transport error", so the
    // example hosts are never contacted.
    search->complateHandleWithDataError(body.dump(), std::nullopt);
    platform::runUntilIdle();
    // Completion must come exactly once, for refused addresses too; a second call would run the
    // caller's follow-up twice.
    ASSERT_EQ(calls, 1) << c.home;
    EXPECT_EQ(error == nullptr, c.taken) << c.searchHost << " naming " << c.home;
    if (c.taken) EXPECT_EQ(search->id_dns(), c.home);
    if (!c.taken) EXPECT_EQ(error->code(), kKVIDReplyFormatErrorCode) << c.home;
  }
}

TEST_F(IdServiceTest, ARepliesWithoutWhatTheRequestReadsFailAndStoreNothing) {
  // Signing in first puts known values into the store, so that the loop can show they survive each
  // bad reply.
  auto login = signInDirectly();
  // In order: token_info that is not an object, a missing user id, a lifetime that is not a
  // number, a token that is not text, an empty token, and no token_info at all.
  const base::json bodies[] = {
      {{"token_info", "text"}},
      {{"token_info", {{"app_token", "at"}, {"app_ttl", 7200}}}},
      {{"token_info", {{"app_token", "at"}, {"app_ttl", "soon"}, {"user_id", "1"}}}},
      {{"token_info", {{"app_token", 5}, {"app_ttl", 7200}, {"user_id", "1"}}}},
      {{"token_info", {{"app_token", ""}, {"app_ttl", 7200}, {"user_id", "1"}}}},
      {{"other", 1}},
  };
  for (const base::json& body : bodies) {
    cloud.setHandler("GET", "/v1/client/app_tokens",
                     [&body](const devcloud::Request&) { return devcloud::Reply::json(200, body); });
    auto error = run(KVIDRequireAppTokenRequest::initWithLoginTokenAppName(login.loginToken.token, "tarlin"));
    ASSERT_TRUE(error) << body.dump();
    // The HTTP reply itself is a 200, so the failure can be recognised only by the error's own
    // status and code.
    EXPECT_EQ(error->responseStatus(), 2000u);
    EXPECT_EQ(error->code(), kKVIDReplyFormatErrorCode);
    // A rejected reply must not write even its usable parts: token and user id both still belong
    // to the earlier sign-in.
    EXPECT_EQ(KVIDKeyChainStore().stringForKey("com.korva.tarlinAppToken").value(), login.appToken.token);
    EXPECT_EQ(platform::Preferences::standard().stringForKey("com.korva.tarlinuserId"), login.appToken.userId);
  }
  // A lifetime of 0 is refused although the token itself is present, so a working login token
  // isn't replaced by one that has already run out.
  cloud.setHandler("GET", "/v1/client/renew_login_token", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, {{"token_info", {{"login_token", "new"}, {"ttl", 0}}}});
  });
  EXPECT_TRUE(run(KVIDRenewLoginTokenRequest::initWithLoginToken(login.loginToken.token)));
  EXPECT_EQ(KVIDKeyChainStore().stringForKey("TarLinSDKLoginToken").value(), login.loginToken.token);
  // The key exists but holds null, which has to count as missing.
  cloud.setHandler("POST", "/v1/client/verify_app_token", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, {{"user_id", nullptr}});
  });
  EXPECT_TRUE(run(KVIDVerifyAppTokenRequest::initWithAppTokenAppName("at", "tarlin")));
  // Here "domain" is text where an object is expected; looking up the home host inside it must
  // give an error and not throw.
  cloud.setHandler("POST", "/v1/client/search", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, {{"domain", "x"}});
  });
  EXPECT_TRUE(run(KVIDSearchRequest::initWithAppNameThirdNameThirdCode("tarlin", "qq", "c")));
}

TEST_F(IdServiceTest, TheRequestDescriptionNamesTaskMethodAddressAndVersion) {
  auto request = KVIDVerifyAppTokenRequest::initWithAppTokenAppName("at", "tarlin");
  // The task identifier is blank because the request was never started, and this POST request
  // prints its method as 1.
  EXPECT_EQ(request->description(),
            "\ntaskIdentifier:\nmethod:1\nurl:" + cloud.baseUrl() + "/v1/client/verify_app_token\nversion:0.0");
}

}  // namespace
