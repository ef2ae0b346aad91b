/*
 * Tests the e-mail account endpoints the way a client uses them, with all parameters in the query
 * and most sign-up and sign-in results delivered as a redirect. The helpers build complete, valid
 * requests, and a test overrides the one field it wants to spoil. Results are read from the query
 * of the Location header and then checked against the account store behind the server. Since a
 * refusal is a 303 just like a success, the status alone does not tell them apart.
 */
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

// The client does not follow redirects, so this address is only compared and never contacted.
constexpr const char* kRedirect = "https://accounts.example/signed-in";

class EmailAccountServiceTest : public CloudTest {
 protected:
  // The path as the client forms it: the address escaped for a URL host.
  static std::string pathFor(const std::string& email, const std::string& operation = "") {
    std::string escaped;
    for (char c : email) escaped += c == '@' ? std::string("%40") : std::string(1, c);
    return "/registrations/" + escaped + (operation.empty() ? "" : "/" + operation);
  }
  HttpAnswer signUp(const std::string& email, const std::string& name, const std::string& password,
                    Fields overrides = {}) {
    // The map lets an override replace the default of the same name instead of sending the field
    // twice. An override with an empty value is still passed on as an empty field, not left out.
    std::map<std::string, std::string> fields{
        {"name", name},           {"password", password}, {"marketing", "ZenTrix"}, {"subscriptions", "marketing"},
        {"state", "REDIRECTION"}, {"client_id", "KorVa"}, {"token", "access"},      {"redirect_uri", kRedirect},
        {"region", "us-west-2"}};
    for (auto& [key, value] : overrides) fields[key] = value;
    return withQuery("POST", pathFor(email), Fields(fields.begin(), fields.end()));
  }
  // Differs from signUp in its path, which ends in "tokens", and in leaving out the name and the
  // marketing fields.
  HttpAnswer signIn(const std::string& email, const std::string& password, Fields overrides = {}) {
    std::map<std::string, std::string> fields{{"state", "REDIRECTION"}, {"client_id", "KorVa"},
                                              {"token", "access"},      {"redirect_uri", kRedirect},
                                              {"password", password},   {"region", "us-west-2"}};
    for (auto& [key, value] : overrides) fields[key] = value;
    return withQuery("POST", pathFor(email, "tokens"), Fields(fields.begin(), fields.end()));
  }
  static std::map<std::string, std::string> redirectQuery(const HttpAnswer& answer) {
    // A missing Location becomes an empty text, which fails the check below without stopping the
    // test.
    std::string location = answer.header("Location").value_or("");
    EXPECT_EQ(location.rfind(kRedirect, 0), 0u) << location;
    // The values stay undecoded, so the tests compare the query as it was sent. If a name came
    // twice, the map would keep its first value.
    auto fields = rawQuery(location);
    return {fields.begin(), fields.end()};
  }
};

TEST_F(EmailAccountServiceTest, SignUpRedirectsWithAnAccessToken) {
  HttpAnswer answer = signUp("new.user+tag@example.com", "New User", "password1");
  ASSERT_EQ(answer.status, 303);
  auto query = redirectQuery(answer);
  auto account = cloud.accounts().emailAccount("new.user+tag@example.com");
  ASSERT_TRUE(account);
  // The token's text is made by the server, so the test fetches it from the store to know what the
  // redirect should carry.
  auto issued = cloud.accounts().lastIssuedToken(TokenKind::EmailAccess);
  ASSERT_TRUE(issued);
  // The whole map is compared, so one field too many fails as well. The expiration is a point in
  // time, the start in seconds plus the token's lifetime, and not the lifetime itself; the sum
  // fits because the clock has not moved.
  EXPECT_EQ(query, (std::map<std::string, std::string>{
                       {"access", issued->token},
                       {"region", "us-west-2"},
                       {"expiration", std::to_string(static_cast<long long>(kStart) + issued->lifetime)},
                       {"state", "REDIRECTION"},
                       {"sub", account->sub}}));
  EXPECT_EQ(account->name, "New User");
  EXPECT_FALSE(account->confirmed);
  EXPECT_EQ(issued->userId, account->sub);
}

TEST_F(EmailAccountServiceTest, SignUpRefusalsRedirectWithTheirCode) {
  ASSERT_TRUE(cloud.accounts().createEmailAccount("taken@example.com", "Taken", "password1").ok());
  struct Case {
    const char* name;
    std::string email;
    std::string userName;
    std::string password;
    Fields overrides;
    const char* error;
  };
  // Each case spoils one thing, so the code can only come from that check. The lengths lie just
  // outside the limits: 7 is one short of the 8 accepted at the end of this test, and 31 is one
  // more than the 30 accepted there.
  const Case cases[] = {
      {"address taken, in other case", "TAKEN@example.com", "Other", "password1", {}, "1"},
      {"password of 7", "a@example.com", "A", "1234567", {}, "2"},
      {"password of 61", "a@example.com", "A", std::string(61, 'p'), {}, "2"},
      {"empty name", "a@example.com", "", "password1", {}, "3"},
      {"name of 31", "a@example.com", std::string(31, 'n'), "password1", {}, "3"},
      {"blank subscriptions", "a@example.com", "A", "password1", {{"subscriptions", " "}}, "4"},
      {"no region", "a@example.com", "A", "password1", {{"region", ""}}, "5"},
      {"odd region", "a@example.com", "A", "password1", {{"region", "Mars 1"}}, "5"},
      {"address without domain", "a@example", "A", "password1", {}, "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpAnswer answer = signUp(c.email, c.userName, c.password, c.overrides);
    ASSERT_EQ(answer.status, 303);
    // The error is the only field: a refusal carries neither a token nor the state.
    EXPECT_EQ(redirectQuery(answer), (std::map<std::string, std::string>{{"error", c.error}}));
  }
  // Most cases share this address, so one lookup shows that none of them left an account behind.
  EXPECT_FALSE(cloud.accounts().emailAccount("a@example.com"));
  // Lengths count characters as the phone does (UTF-16 units), not bytes.
  EXPECT_EQ(signUp("b@example.com", std::string(30, 'n'), "pässwörd").status, 303);
  // A refused sign-up would have answered 303 too; only the stored account proves that this one
  // went through.
  EXPECT_TRUE(cloud.accounts().emailAccount("b@example.com"));
}

TEST_F(EmailAccountServiceTest, RequestsThatCannotBeRedirectedAnswer400) {
  struct Case {
    const char* name;
    Fields overrides;
  };
  // With a bad client or redirect address there is nowhere to send the result, so the answer is a
  // plain 400 with a JSON body. The line break in the last address must not turn into a header of
  // its own, which the Set-Cookie check below confirms.
  const Case cases[] = {
      {"unknown client", {{"client_id", "Other"}}},
      {"no redirect address", {{"redirect_uri", ""}}},
      {"redirect address splitting the header", {{"redirect_uri", "https://x/\r\nSet-Cookie: a=b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both calls get the same overrides. No such account exists, yet sign-in answers 400 and not
    // with a 401 redirect, so these fields are checked before the password.
    for (HttpAnswer answer :
         {signUp("c@example.com", "C", "password1", c.overrides), signIn("c@example.com", "password1", c.overrides)}) {
      EXPECT_EQ(answer.status, 400);
      EXPECT_EQ(answer.json()["code"], 400);
      EXPECT_FALSE(answer.header("Location"));
      EXPECT_FALSE(answer.header("Set-Cookie"));
    }
  }
  // Here an unknown token kind is answered directly, whereas sign-in reports the same mistake
  // through a redirect with error 400.
  HttpAnswer badKind = signUp("c@example.com", "C", "password1", {{"token", "id"}});
  EXPECT_EQ(badKind.status, 400);
  EXPECT_EQ(badKind.json()["message"], "\"token\" neither \"access\" nor \"refresh\"");
  EXPECT_FALSE(cloud.accounts().emailAccount("c@example.com"));
}

TEST_F(EmailAccountServiceTest, SignInRedirectsWithTheTokenOrTheRefusal) {
  auto account = cloud.accounts().createEmailAccount("mia@example.com", "Mia", "password1");
  ASSERT_TRUE(account.ok());

  // The address is written in another case than at creation and still finds the same account, as
  // the sub shows.
  HttpAnswer ok = signIn("Mia@Example.com", "password1");
  ASSERT_EQ(ok.status, 303);
  auto query = redirectQuery(ok);
  EXPECT_EQ(query["access"], cloud.accounts().lastIssuedToken(TokenKind::EmailAccess)->token);
  EXPECT_EQ(query["sub"], account->sub);
  EXPECT_EQ(query["state"], "REDIRECTION");

  struct Case {
    const char* name;
    std::string email;
    std::string password;
    Fields overrides;
    const char* error;
  };
  // A wrong password and an unknown address give the same code, so the reply does not reveal which
  // addresses are registered.
  const Case cases[] = {
      {"wrong password", "mia@example.com", "password2", {}, "401"},
      {"unknown address", "nobody@example.com", "password1", {}, "401"},
      {"unknown token kind", "mia@example.com", "password1", {{"token", "id"}}, "400"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpAnswer answer = signIn(c.email, c.password, c.overrides);
    ASSERT_EQ(answer.status, 303);
    EXPECT_EQ(redirectQuery(answer), (std::map<std::string, std::string>{{"error", c.error}}));
  }
}

TEST_F(EmailAccountServiceTest, CheckTellsConfirmedFromUnconfirmed) {
  // The final false creates the account unconfirmed, which the check reports as 202 until
  // confirmEmail() turns it into 200.
  ASSERT_TRUE(cloud.accounts().createEmailAccount("mia@example.com", "Mia", "password1", false).ok());
  EXPECT_EQ(withQuery("GET", pathFor("mia@example.com"), {{"region", "us-west-2"}}).status, 202);
  EXPECT_TRUE(cloud.accounts().confirmEmail("MIA@example.com"));
  EXPECT_EQ(withQuery("GET", pathFor("mia@example.com"), {{"region", "us-west-2"}}).status, 200);
  EXPECT_EQ(withQuery("GET", pathFor("nobody@example.com"), {}).status, 404);
  EXPECT_FALSE(cloud.accounts().confirmEmail("nobody@example.com"));
}

TEST_F(EmailAccountServiceTest, ConfirmationAndResetMailsAreCounted) {
  ASSERT_TRUE(cloud.accounts().createEmailAccount("mia@example.com", "Mia", "password1", false).ok());
  Fields params{{"marketing", "ZenTrix"}, {"region", "us-west-2"}};
  EXPECT_EQ(withQuery("GET", pathFor("mia@example.com", "confirmation"), params).status, 200);
  EXPECT_EQ(withQuery("DELETE", pathFor("mia@example.com", "password"), params).status, 200);
  EXPECT_EQ(withQuery("DELETE", pathFor("mia@example.com", "password"), params).status, 200);
  auto account = cloud.accounts().emailAccount("mia@example.com");
  // Each accepted request raises the counter of its own kind by one, so two resets in a row count
  // as 2.
  EXPECT_EQ(account->confirmationMails, 1);
  EXPECT_EQ(account->passwordResetMails, 2);

  EXPECT_EQ(withQuery("GET", pathFor("nobody@example.com", "confirmation"), params).status, 404);
  EXPECT_EQ(withQuery("DELETE", pathFor("nobody@example.com", "password"), params).status, 404);
  // The same address without "password" at its end is not a route for DELETE, so the 404 comes
  // although the account exists.
  EXPECT_EQ(withQuery("DELETE", pathFor("mia@example.com"), params).status, 404);
}

TEST_F(EmailAccountServiceTest, PasswordChangeChecksTheOldAndTheNewPassword) {
  ASSERT_TRUE(cloud.accounts().createEmailAccount("mia@example.com", "Mia", "password1").ok());
  struct Case {
    const char* name;
    std::string email;
    std::string old;
    std::string reset;
    std::string repeated;
    long status;
  };
  // The order matters: the refused cases must leave "password1" in place, because the later ones
  // give it as the old password. The accepted change therefore comes last.
  const Case cases[] = {
      {"unknown address", "nobody@example.com", "password1", "password2", "password2", 404},
      {"wrong old password", "mia@example.com", "password9", "password2", "password2", 401},
      {"new password too short", "mia@example.com", "password1", "short", "short", 400},
      {"repetition differs", "mia@example.com", "password1", "password2", "password3", 400},
      {"accepted", "mia@example.com", "password1", "password2", "password2", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The new password travels as "reset" and its repetition as "new".
    HttpAnswer answer = withQuery("POST", pathFor(c.email, "password"),
                                  {{"old", c.old}, {"reset", c.reset}, {"new", c.repeated}, {"region", "us-west-2"}});
    EXPECT_EQ(answer.status, c.status);
    if (c.status != 200) {
      EXPECT_EQ(answer.json()["code"], c.status);
    }
  }
  // Signing in with both passwords proves that the change was stored: the old one is refused, and
  // the new one brings a token.
  EXPECT_EQ(redirectQuery(signIn("mia@example.com", "password1"))["error"], "401");
  EXPECT_TRUE(redirectQuery(signIn("mia@example.com", "password2")).count("access"));
}

}  // namespace
}  // namespace tarlin::test
