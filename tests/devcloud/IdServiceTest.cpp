/*
 * Exercises the account endpoints over HTTP: sign-in, token renewal, app tokens, verification,
 * logout and the search for a user's home host. The fixture's helpers send one request each and
 * return the JSON reply, so a test can pass a token from one reply on to the next call. The tests
 * also reach into the account store behind the endpoints to set lifetimes, expire tokens or create
 * accounts. Time comes from the fixture's clock, which moves only when a test advances it, so
 * dates and expiry can be checked exactly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

constexpr const char* kApp = "borvale";

class IdServiceTest : public CloudTest {
 protected:
  // An empty tokenId or region leaves its field out of the form instead of sending it empty. The
  // HTTP status is dropped, so callers tell success from refusal by the JSON alone.
  base::json login(const std::string& thirdName, const std::string& token, const std::string& tokenId = "",
                   const std::string& device = "device-A", const std::string& region = "") {
    Fields form{{"os_version", "2.3.1"},  {"third_name", thirdName}, {"grant_type", "access_token"},
                {"third_token", token},   {"app_name", kApp},        {"device_id_type", "uuid"},
                {"device_id", device},    {"lang", "en-US"},         {"source", kApp},
                {"device_model", "phone"}};
    if (!tokenId.empty()) form.emplace_back("third_token_id", tokenId);
    if (!region.empty()) form.emplace_back("user_region", region);
    return postForm("/v1/client/login", form).json();
  }
  // Renewing ends the token passed in; a test that goes on must use the login token from the
  // reply.
  base::json renew(const std::string& loginToken) {
    return withQuery("GET", "/v1/client/renew_login_token", {{"os_version", "2.3.1"}, {"login_token", loginToken}})
        .json();
  }
  // Unlike renew, this leaves the login token usable, so it also serves as a check that a login
  // token is still live.
  base::json appTokens(const std::string& loginToken) {
    return withQuery("GET", "/v1/client/app_tokens", {{"login_token", loginToken}, {"app_name", kApp}}).json();
  }
  // A live token answers with the user it belongs to, a refused one with an error_code.
  base::json verify(const std::string& appToken) {
    return postForm("/v1/client/verify_app_token", {{"app_token", appToken}, {"app_name", kApp}}).json();
  }
};

TEST_F(IdServiceTest, SignInAnswersTheLoginShapeAndKnowsTheUserAgain) {
  base::json first = login("wechat", "wx-access", "openid-7");
  const base::json& token = first["token_info"];
  EXPECT_TRUE(token["login_token"].is_string());
  EXPECT_EQ(token["ttl"], cloud.accounts().lifetime(TokenKind::Login));
  EXPECT_TRUE(token["app_token"].is_string());
  EXPECT_EQ(token["app_ttl"], cloud.accounts().lifetime(TokenKind::App));
  std::string userId = token["user_id"];
  EXPECT_EQ(userId.front(), '1');  // region cn
  // The clock starts at 1700000000 seconds, which is 2023-11-14 22:13:20 in UTC; is_new_user is a
  // number, not a boolean.
  EXPECT_EQ(first["regist_info"],
            (base::json{{"is_new_user", 1}, {"regist_date", "2023-11-14 22:13:20"}, {"region", "cn"}}));
  EXPECT_EQ(first["thirdparty_info"]["third_id"], "openid-7");
  EXPECT_EQ(token["login_token"], cloud.accounts().lastIssuedToken(TokenKind::Login)->token);
  EXPECT_EQ(cloud.accounts().lastIssuedToken(TokenKind::Login)->deviceId, "device-A");

  // The access token differs but provider and token id are the same, and those two decide which
  // user it is.
  base::json again = login("wechat", "another-access", "openid-7");
  EXPECT_EQ(again["token_info"]["user_id"], userId);
  EXPECT_EQ(again["regist_info"]["is_new_user"], 0);
  EXPECT_NE(again["token_info"]["login_token"], token["login_token"]);

  // Accounts made once an age is set count as registered that long before.
  cloud.accounts().setRegistrationAge(7 * 24 * 3600);
  // The age is 604800 seconds, seven days, so the date moves from the 14th to the 7th with the
  // same time of day.
  EXPECT_EQ(login("wechat", "wx-access", "openid-8")["regist_info"]["regist_date"], "2023-11-07 22:13:20");
  EXPECT_EQ(login("wechat", "wx-access", "openid-7")["regist_info"]["regist_date"], "2023-11-14 22:13:20")
      << "an account made before keeps its date";
  // Back to zero, so that the accounts created below are not dated back as well.
  cloud.accounts().setRegistrationAge(0);

  // Without a token id the credential itself names the provider user.
  EXPECT_EQ(login("qq", "same-token")["token_info"]["user_id"], login("qq", "same-token")["token_info"]["user_id"]);
  EXPECT_NE(login("qq", "same-token")["token_info"]["user_id"], login("qq", "other-token")["token_info"]["user_id"]);
}

TEST_F(IdServiceTest, NicknameIsSentPercentEncoded) {
  // The sign-in form has no field for a nickname or icon, so the reply must take both from this
  // account, found by provider and third id.
  cloud.accounts().createIdSession({"facebook", "fb-1", "Zoë & Co", "https://img/1.png"});
  base::json reply = login("facebook", "fb-access", "fb-1");
  // The ë is sent as its two UTF-8 bytes C3 AB, and a space becomes %20, not a plus.
  EXPECT_EQ(reply["thirdparty_info"]["nickname"], "Zo%C3%AB%20%26%20Co");
  EXPECT_EQ(reply["thirdparty_info"]["icon"], "https://img/1.png");
}

TEST_F(IdServiceTest, TokensRenewRefreshVerifyAndEndAtLogout) {
  base::json signedIn = login("wechat", "wx", "openid-1");
  std::string loginToken = signedIn["token_info"]["login_token"];

  base::json app = appTokens(loginToken);
  std::string appToken = app["token_info"]["app_token"];
  // Asking for app tokens issues a new one instead of repeating the one from sign-in.
  EXPECT_NE(appToken, signedIn["token_info"]["app_token"]);
  EXPECT_EQ(app["token_info"]["user_id"], signedIn["token_info"]["user_id"]);
  EXPECT_EQ(app["token_info"]["app_ttl"], cloud.accounts().lifetime(TokenKind::App));

  EXPECT_EQ(
      verify(appToken),
      (base::json{{"user_id", signedIn["token_info"]["user_id"]}, {"third_id", "openid-1"}, {"third_name", "wechat"}}));

  base::json renewed = renew(loginToken);
  std::string newLogin = renewed["token_info"]["login_token"];
  // Only login_token and ttl: renewing hands out no app token, where re_login does.
  EXPECT_EQ(renewed["token_info"].size(), 2u);
  EXPECT_EQ(renewed["token_info"]["ttl"], cloud.accounts().lifetime(TokenKind::Login));
  EXPECT_EQ(renew(loginToken)["error_code"], "0105");  // the renewed token has ended

  EXPECT_EQ(postForm("/v1/client/logout", {{"login_token", newLogin}}).json(), base::json::object());
  EXPECT_EQ(appTokens(newLogin)["error_code"], "0105");
  // This app token was fetched with the login token from before the renewal, yet after logging out
  // with the renewed one it is refused too.
  EXPECT_EQ(verify(appToken)["error_code"], "0102");
  // A second logout is refused, since the first one already ended the token.
  EXPECT_EQ(postForm("/v1/client/logout", {{"login_token", newLogin}}).json()["error_code"], "0105");
}

TEST_F(IdServiceTest, ReLoginTradesTheLoginTokenForNewTokens) {
  std::string loginToken = login("wechat", "wx", "openid-1")["token_info"]["login_token"];
  // The old login token is the only credential sent; neither provider nor third-party token is
  // needed to get a full set of new tokens.
  base::json reply =
      postForm("/v1/client/re_login",
               {{"login_token", loginToken}, {"app_name", kApp}, {"device_id_type", "uuid"}, {"device_id", "device-A"}})
          .json();
  const base::json& info = reply["token_info"];
  for (const char* key : {"login_token", "ttl", "app_token", "app_ttl", "user_id"})
    EXPECT_TRUE(info.contains(key)) << key;
  EXPECT_NE(info["login_token"], loginToken);
  // The new app token still leads to the same provider user, so the account carries over.
  EXPECT_EQ(verify(info["app_token"])["third_id"], "openid-1");
  EXPECT_EQ(renew(loginToken)["error_code"], "0105");
}

TEST_F(IdServiceTest, TokensAreRefusedFromTheirExpiryOn) {
  // Both lifetimes are set before signing in, as the tokens of that sign-in are the ones that must
  // carry them.
  cloud.accounts().setLifetime(TokenKind::Login, 100);
  cloud.accounts().setLifetime(TokenKind::App, 50);
  base::json signedIn = login("wechat", "wx", "openid-1");
  EXPECT_EQ(signedIn["token_info"]["ttl"], 100);
  EXPECT_EQ(signedIn["token_info"]["app_ttl"], 50);
  std::string loginToken = signedIn["token_info"]["login_token"];
  std::string appToken = signedIn["token_info"]["app_token"];

  clock.advance(49.5);
  EXPECT_TRUE(verify(appToken).contains("user_id"));
  // The clock now stands at exactly 50 seconds after sign-in. A token with a lifetime of 50 is
  // good at 49.5 and refused at 50, so the expiry moment itself already counts as expired.
  clock.advance(0.5);
  EXPECT_EQ(verify(appToken)["error_code"], "0102");
  // The login token lives 100 seconds and is only half through, so it outlasts the app token.
  EXPECT_TRUE(appTokens(loginToken).contains("token_info"));

  // That makes 100 seconds in all. Using the login token at 50 did not extend it.
  clock.advance(50);
  EXPECT_EQ(renew(loginToken)["error_code"], "0105");
  EXPECT_EQ(appTokens(loginToken)["error_code"], "0105");
}

TEST_F(IdServiceTest, ExpiringByHandRefusesAtOnce) {
  base::json signedIn = login("wechat", "wx", "openid-1");
  std::string loginToken = signedIn["token_info"]["login_token"];
  // The result tells whether the token was known: true for this one, false below for one that was
  // never issued.
  EXPECT_TRUE(cloud.accounts().expireToken(loginToken));
  EXPECT_EQ(renew(loginToken)["error_code"], "0105");
  EXPECT_FALSE(cloud.accounts().expireToken("lt_never_issued"));

  // Ends tokens by kind instead of by value, so the test needn't name the app token.
  cloud.accounts().expireTokens(TokenKind::App);
  EXPECT_EQ(verify(signedIn["token_info"]["app_token"])["error_code"], "0102");
}

TEST_F(IdServiceTest, SignInOnAnotherDeviceEndsTheFirstWith0108) {
  std::string first = login("wechat", "wx", "openid-1", "device-A")["token_info"]["login_token"];
  // Puts 30 seconds between the two sign-ins, so that the time reported below can only be that of
  // the second.
  clock.advance(30);
  std::string second = login("wechat", "wx", "openid-1", "device-B")["token_info"]["login_token"];

  base::json refused = renew(first);
  // The code differs from the 0105 of an expired or renewed token, so a client can tell that
  // another device took over.
  EXPECT_EQ(refused["error_code"], "0108");
  EXPECT_EQ(refused["mutime"], "2023-11-14 22:13:50");
  // The same moment as mutime in milliseconds: 1700000000 plus 30 seconds, times 1000.
  EXPECT_EQ(refused["mutime_long"], 1700000030000LL);
  EXPECT_TRUE(renew(second).contains("token_info"));

  // Signing in again on the same device ends nothing.
  std::string third = login("wechat", "wx", "openid-1", "device-B")["token_info"]["login_token"];
  EXPECT_TRUE(appTokens(third).contains("token_info"));

  // With the rule off, the sign-in on device A must leave the token of device B working, and both
  // are checked.
  cloud.accounts().setMutexLogin(false);
  std::string onA = login("wechat", "wx", "openid-1", "device-A")["token_info"]["login_token"];
  EXPECT_TRUE(appTokens(third).contains("token_info"));
  EXPECT_TRUE(appTokens(onA).contains("token_info"));
}

TEST_F(IdServiceTest, EmailAccessCredentialMustBeLive) {
  auto account = cloud.accounts().createEmailAccount("Mia@Example.com", "Mía", "password1");
  ASSERT_TRUE(account.ok());
  auto access = cloud.accounts().signInEmail("mia@example.com", "password1");
  ASSERT_TRUE(access);

  // The access token of the e-mail sign-in is passed as the third-party token. No token id goes
  // with it, so the service must find the account from the credential alone; the third_id below is
  // that account's sub.
  base::json reply = login("email", access->token, "", "device-A", "us-west-2");
  EXPECT_EQ(reply["regist_info"]["region"], "us");
  // The region us-west-2 is reported as us and gives ids starting with 2, where the cn user above
  // had 1.
  EXPECT_EQ(std::string(reply["token_info"]["user_id"]).front(), '2');
  EXPECT_EQ(reply["thirdparty_info"]["third_id"], account->sub);
  EXPECT_EQ(reply["thirdparty_info"]["nickname"], "M%C3%ADa");

  // Other providers' tokens are taken as any text in these tests, but an e-mail one must have been
  // issued by the account store, and writing the provider as Email doesn't get round that.
  EXPECT_EQ(login("Email", "ea_forged")["error_code"], "0106");
  // Moves the clock by the whole lifetime, to the very moment of expiry, when the token is already
  // refused.
  clock.advance(double(cloud.accounts().lifetime(TokenKind::EmailAccess)));
  EXPECT_EQ(login("email", access->token)["error_code"], "0106");
}

TEST_F(IdServiceTest, SearchConvertsTheCredentialForTheHomeHost) {
  base::json found = postForm("/v1/client/search", {{"third_name", "weibo"},
                                                    {"grant_type", "request_token"},
                                                    {"third_token", "code-1"},
                                                    {"app_name", kApp},
                                                    {"device_id", "device-A"},
                                                    {"region", "CN"}})
                         .json();
  // The home host named in the reply is this same cloud, so the sign-in that follows can be sent
  // to it.
  EXPECT_EQ(found["domain"]["id-dns"], cloud.baseUrl());
  std::string token = found["accesstoken_info"]["token"];
  std::string tokenId = found["accesstoken_info"]["token_id"];
  // The request token is exchanged for an access token, not handed back as it came.
  EXPECT_NE(token, "code-1");

  base::json viaSearch = login("weibo", token, tokenId);
  // Signing in with the same code directly must reach the same user as the way through search, so
  // the code stands for one provider user on both paths and search doesn't use it up.
  base::json direct =
      postForm("/v1/client/login_by_request_token",
               {{"third_name", "weibo"}, {"request_token", "code-1"}, {"app_name", kApp}, {"device_id", "device-A"}})
          .json();
  EXPECT_EQ(viaSearch["thirdparty_info"]["third_id"], tokenId);
  EXPECT_EQ(direct["token_info"]["user_id"], viaSearch["token_info"]["user_id"]);
}

TEST_F(IdServiceTest, RefusesBadRequestsWithTheServiceCodes) {
  // Issues a login token and an app token; the table needs the first for the missing app name and
  // the second as a token of the wrong kind.
  std::string loginToken = login("wechat", "wx", "openid-1")["token_info"]["login_token"];
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    Fields params;
    const char* code;
  };
  // 0100 covers parameters that are missing, empty or not supported, 0105 a login token that isn't
  // accepted and 0102 an app token that isn't. The kind matters: a live app token given as a login
  // token gets 0105, like an unknown one.
  const Case cases[] = {
      {"login without token",
       "POST",
       "/v1/client/login",
       {{"third_name", "wechat"}, {"grant_type", "access_token"}, {"app_name", kApp}},
       "0100"},
      {"login with an empty provider",
       "POST",
       "/v1/client/login",
       {{"third_name", ""}, {"grant_type", "access_token"}, {"third_token", "t"}, {"app_name", kApp}},
       "0100"},
      {"login with an unknown grant",
       "POST",
       "/v1/client/login",
       {{"third_name", "wechat"}, {"grant_type", "password"}, {"third_token", "t"}, {"app_name", kApp}},
       "0100"},
      {"code login without app name",
       "POST",
       "/v1/client/login_by_request_token",
       {{"third_name", "wechat"}, {"request_token", "c"}},
       "0100"},
      {"app tokens without app name", "GET", "/v1/client/app_tokens", {{"login_token", loginToken}}, "0100"},
      {"app tokens with an unknown login token",
       "GET",
       "/v1/client/app_tokens",
       {{"login_token", "lt_unknown"}, {"app_name", kApp}},
       "0105"},
      {"app token given as login token",
       "GET",
       "/v1/client/renew_login_token",
       {{"login_token", cloud.accounts().lastIssuedToken(TokenKind::App)->token}},
       "0105"},
      {"verify an unknown app token",
       "POST",
       "/v1/client/verify_app_token",
       {{"app_token", "at_unknown"}, {"app_name", kApp}},
       "0102"},
      {"re-login with an unknown token",
       "POST",
       "/v1/client/re_login",
       {{"login_token", "lt_unknown"}, {"app_name", kApp}},
       "0105"},
      {"search without credential",
       "POST",
       "/v1/client/search",
       {{"third_name", "wechat"}, {"grant_type", "access_token"}, {"app_name", kApp}},
       "0100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // GET rows carry their parameters in the query string, POST rows in a form body.
    HttpAnswer answer =
        std::string(c.method) == "GET" ? withQuery("GET", c.path, c.params) : postForm(c.path, c.params);
    // Refusals come with status 200 as well, so a client has to look for error_code in the body.
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.json()["error_code"], c.code);
    EXPECT_TRUE(answer.json()["message"].is_string());
  }
}

TEST_F(IdServiceTest, OnlyTheSetAppNameIsAccepted) {
  cloud.accounts().setAppName(kApp);
  EXPECT_TRUE(login("wechat", "wx", "openid-1").contains("token_info"));
  // Complete except for the foreign app name, so 0101 can only come from that, and not the 0100 of
  // a missing one.
  base::json refused =
      postForm("/v1/client/login",
               {{"third_name", "wechat"}, {"grant_type", "access_token"}, {"third_token", "wx"}, {"app_name", "other"}})
          .json();
  EXPECT_EQ(refused["error_code"], "0101");
}

}  // namespace
}  // namespace tarlin::test
