/*
 * Runs the e-mail account requests against the fixture's test cloud and checks both sides: the
 * request line the service received and the token or error the caller got. A test prepares
 * accounts or canned replies first, since they must be in place before the load, then builds a
 * request and lets loadAndWait drive it to its completion call. Sign-up and sign-in read their
 * token from the Location of a 303 reply, while the address check and the confirmation and
 * password requests are judged by HTTP status. The closing fixture carries a sign-up's token on
 * into a login at the ID service.
 */
#include "cloud/email/KVUSRequestTask.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "EmailServiceFixture.h"
#include "support/IdServiceFixture.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/account/KVIDNetWorkTool.h"
#include "cloud/email/KVUSAccountRequestTasks.h"
#include "cloud/email/KVUSAuthToken.h"
#include "cloud/email/KVUSLoginTool.h"
#include "cloud/email/WSNetWorkClient.h"
#include "cloud/email/WSNetWorkConfig.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace {

using devcloud::Reply;
using devcloud::Request;
using tarlin::test::EmailOutcome;

// The pointer form of any_cast yields null instead of throwing when the result is empty or of
// another type, so callers assert on the token before using it. The result is held in a local
// because the pointer refers into it until the return copies the shared pointer out.
KVUSAuthTokenPtr tokenOf(const WSBaseRequest& request) {
  std::any result = request.resultObject();
  auto* token = std::any_cast<KVUSAuthTokenPtr>(&result);
  return token ? *token : nullptr;
}

// Name and password are optional so that a test can tell a field never given (nullopt, refused by
// the local check) from an empty one, which is sent and left to the service.
std::shared_ptr<KVUSRegisterRequestTask> signUp(const std::string& email, std::optional<std::string> name,
                                                std::optional<std::string> password) {
  auto request = std::make_shared<KVUSRegisterRequestTask>();
  request->setEmail(email);
  request->setName(std::move(name));
  request->setPassword(std::move(password));
  return request;
}

std::shared_ptr<KVUSLoginRequestTask> signIn(const std::string& email, const std::string& password) {
  auto request = std::make_shared<KVUSLoginRequestTask>();
  request->setEmail(email);
  request->setPassword(password);
  return request;
}

class KVUSRequestTaskTest : public tarlin::test::EmailServiceTest {
 protected:
  // The form the requests put the redirect address in the query.
  std::string escapedRedirect() const { return KVIDNetWorkTool::percentEscapedStringFromString(redirectAddress()); }

  // Answers the sign-up and sign-in paths of `email` with `reply`.
  void answerAccountPosts(const std::string& email, Reply reply) {
    // One call covers both kinds of request for the address. The reply is captured by value
    // because the handlers run after this function has returned. The path is written with a plain
    // @ although the request line carries %40.
    cloud.setHandler("POST", "/registrations/" + email, [reply](const Request&) { return reply; });
    cloud.setHandler("POST", "/registrations/" + email + "/tokens", [reply](const Request&) { return reply; });
  }
};

// The address mixes upper case and a plus sign on purpose: it must be sent and remembered as
// typed, while the service files the account under the lower-case form.
TEST_F(KVUSRequestTaskTest, SignUpFollowsNoRedirectAndTakesTheTokenFromTheLocation) {
  auto request = signUp("Ann+fit@mail.example.com", "Ann", "secret-123");
  auto outcome = loadAndWait(request);
  ASSERT_EQ(outcome->calls, 1);
  // The streamed text is evaluated only when the assertion fails, so the empty error is not
  // dereferenced on success. The same holds for the later checks of this form.
  ASSERT_FALSE(outcome->error) << outcome->error->description();
  EXPECT_TRUE(outcome->onMainThread);

  // Requests are looked up by the decoded path; the escaped form the client wrote is in the
  // target, checked below.
  std::vector<Request> sent = requestsTo("/registrations/Ann+fit@mail.example.com");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  // The parameters travel in the query, so the POST has nothing in its body.
  EXPECT_EQ(sent[0].body, "");
  // The whole target is compared, which fixes the parameter order (alphabetical by name) as well
  // as the escaping: @ becomes %40 while + in the path stays as it is.
  EXPECT_EQ(sent[0].target,
            "/registrations/Ann+fit%40mail.example.com?client_id=KorVa&marketing=ZenTrix&name=Ann"
            "&password=secret-123&redirect_uri=" +
                escapedRedirect() + "&region=us-west-2&state=REDIRECTION&subscriptions=marketing&token=access");
  // The redirect's target was never asked for.
  EXPECT_TRUE(requestsTo("/signin/success").empty());

  // The lower-case lookup finds the account created from "Ann+fit", so the service ignores case
  // here. The issued token is taken from the service's own records, giving the checks below a
  // source independent of the client.
  auto account = cloud.accounts().emailAccount("ann+fit@mail.example.com");
  auto issued = cloud.accounts().lastIssuedToken(devcloud::TokenKind::EmailAccess);
  ASSERT_TRUE(account && issued);
  KVUSAuthTokenPtr token = tokenOf(*request);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->access(), issued->token);
  EXPECT_EQ(token->region(), account->region);
  EXPECT_EQ(token->state(), "REDIRECTION");
  EXPECT_EQ(token->sub(), account->sub);
  // Exact equality is intended: the expiry passes through text in the Location and must come back
  // as the same number of seconds.
  EXPECT_EQ(token->expiration(), issued->expiresAt.timeIntervalSince1970());
  EXPECT_EQ(KVUSLoginTool::accountFromLocal(), "Ann+fit@mail.example.com");
}

// A refusal is a redirect to the agreed address whose query holds an error number. It has the
// domain "HTTPError", without a space, unlike the "HTTP Error" used when the reply is not a usable
// redirect, and it carries no userInfo.
TEST_F(KVUSRequestTaskTest, SignUpRefusalsCarryTheServicesCodeForTheSignUpTexts) {
  // The first case needs an address that is already in use, so the account is created directly at
  // the service before the loop.
  ASSERT_TRUE(cloud.accounts().createEmailAccount("taken@mail.example.com", "Tom", "password1").ok());
  struct Case {
    std::string email;
    std::string name;
    std::string password;
    long code;
    std::string text;
  };
  const std::string passwordRule =
      "Password must contain 8-60 characters of letter, number, puctuation mark or any combination of them.";
  // Each row breaks one rule and keeps the other fields valid, so the code can have a single
  // cause: "short" has 5 characters where 8 are needed and gives 2, and an empty name gives 3, the
  // same code whose text speaks of names that are too long.
  for (const Case& c : {
           Case{"taken@mail.example.com", "Tom", "password1", 1, "The email has already be taken"},
           Case{"new@mail.example.com", "Ann", "short", 2, passwordRule},
           Case{"new@mail.example.com", "", "password1", 3, "Nick name must be no longer than 30 characters."},
           Case{"nodomain", "Ann", "password1", 6, "Unavailable email address"},
       }) {
    auto outcome = loadAndWait(signUp(c.email, c.name, c.password));
    ASSERT_TRUE(outcome->error) << c.code;
    EXPECT_EQ(outcome->error->domain(), "HTTPError");
    EXPECT_EQ(outcome->error->code(), c.code);
    EXPECT_TRUE(outcome->error->userInfo().empty());
    EXPECT_EQ(KVUSLoginTool::errorMessageWithSignupCode(outcome->error->code()), c.text);
  }
  // Codes the client's fixed parameters never provoke still arrive as sent.
  answerAccountPosts("x@mail.example.com", Reply::redirect(303, redirectAddress() + "?error=5"));
  // This goes through a canned reply, so the code 5 shows that the number is passed on from the
  // query and not worked out by the client.
  auto outcome = loadAndWait(signUp("x@mail.example.com", "X", "password1"));
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->code(), 5);
  EXPECT_EQ(KVUSLoginTool::errorMessageWithSignupCode(5), "Invalid region");
  // None of the sign-ups in this test succeeded, and the address is remembered only after a
  // success.
  EXPECT_EQ(KVUSLoginTool::accountFromLocal(), std::nullopt);
}

// For a 400 the error code is looked for in the JSON body first and falls back to the status.
// Independently of that, whatever JSON the body holds is handed on under "ErrorInfo", so a caller
// can get details even when no code was found.
TEST_F(KVUSRequestTaskTest, ASignUp400TakesItsCodeFromTheBodyWhenItHasOne) {
  struct Case {
    Reply reply;
    long code;
    // The JSON expected under "ErrorInfo", or nullopt when the body is not JSON and userInfo must
    // stay empty.
    std::optional<base::json> errorInfo;
  };
  // A number and a numeric string both count as a code: 7 gives 7 and "12" gives 12. An object
  // without "code", an array and a bare 42 are valid JSON without a code, so the status 400 stands
  // but the value is still passed on. The bare number is built with parentheses because braces may
  // turn it into a one-element array.
  for (const Case& c : {
           Case{Reply::json(400, {{"code", 7}, {"message", "bad"}}), 7, base::json{{"code", 7}, {"message", "bad"}}},
           Case{Reply::json(400, {{"code", "12"}}), 12, base::json{{"code", "12"}}},
           Case{Reply::json(400, {{"message", "no code"}}), 400, base::json{{"message", "no code"}}},
           Case{Reply::json(400, base::json::array({1, 2})), 400, base::json::array({1, 2})},
           Case{Reply::json(400, 42), 400, base::json(42)},
           Case{Reply{400, {}, "<html>bad</html>", "text/html"}, 400, std::nullopt},
           Case{Reply{400, {}, "", "text/plain"}, 400, std::nullopt},
       }) {
    // Setting the handler again for the same address replaces the previous row's reply, so the
    // loop can reuse one address.
    answerAccountPosts("x@mail.example.com", c.reply);
    auto outcome = loadAndWait(signUp("x@mail.example.com", "X", "password1"));
    ASSERT_TRUE(outcome->error) << c.reply.body;
    EXPECT_EQ(outcome->error->domain(), "HTTP Error");
    EXPECT_EQ(outcome->error->code(), c.code) << c.reply.body;
    if (c.errorInfo) {
      // The extra parentheses keep the macro from splitting its argument at the comma inside the
      // braces.
      EXPECT_EQ(outcome->error->userInfo(), (base::json{{"ErrorInfo", *c.errorInfo}})) << c.reply.body;
    } else {
      EXPECT_TRUE(outcome->error->userInfo().empty()) << c.reply.body;
    }
  }
}

// A sign-up or sign-in succeeds on one shape of reply: a 303 to the agreed redirect address with
// an access token in its query. The rows each miss one part of that, and the error must then carry
// the plain HTTP status.
TEST_F(KVUSRequestTaskTest, EveryOtherReplyToASignUpOrSignInIsAnHttpErrorWithItsStatus) {
  struct Case {
    const char* name;
    Reply reply;
    long status;
  };
  const std::string redirect = redirectAddress();
  // Note that 200 and 201 are failures here, since they bring no token. The 303 rows fail in turn
  // by address, by missing Location, by missing query and by missing access value; the last row
  // has the right address and a token but the wrong status, 302.
  const std::vector<Case> cases = {
      {"server failure", Reply::json(500, {{"code", 500}}), 500},
      {"success without a redirect", Reply::json(200, {{"ok", true}}), 200},
      {"created", Reply::json(201, base::json::object()), 201},
      {"303 elsewhere", Reply::redirect(303, "https://elsewhere.example/signin/success?access=x"), 303},
      {"303 without a location", Reply{303, {}, "", "text/plain"}, 303},
      {"303 without a query", Reply::redirect(303, redirect), 303},
      {"303 without an access token", Reply::redirect(303, redirect + "?state=REDIRECTION&sub=1"), 303},
      {"302 to the redirect address", Reply::redirect(302, redirect + "?access=x"), 302},
  };
  for (const Case& c : cases) {
    answerAccountPosts("x@mail.example.com", c.reply);
    auto up = loadAndWait(signUp("x@mail.example.com", "X", "password1"));
    // The count is checked before the error because a second completion call would overwrite the
    // first outcome.
    ASSERT_EQ(up->calls, 1) << c.name;
    ASSERT_TRUE(up->error) << c.name;
    EXPECT_EQ(up->error->domain(), "HTTP Error") << c.name;
    EXPECT_EQ(up->error->code(), c.status) << c.name;

    auto in = loadAndWait(signIn("x@mail.example.com", "password1"));
    ASSERT_EQ(in->calls, 1) << c.name;
    ASSERT_TRUE(in->error) << c.name;
    EXPECT_EQ(in->error->domain(), "HTTP Error") << c.name;
    EXPECT_EQ(in->error->code(), c.status) << c.name;
    // Sign-in errors bring their text along, taken from the login table by status, whereas sign-up
    // callers look theirs up by code in a separate table.
    EXPECT_EQ(in->error->localizedDescription(), KVUSLoginTool::errorMessageWithLoginCode(c.status)) << c.name;
  }
  // 303 has no login text of its own, so the general text with the number in it is used.
  EXPECT_EQ(KVUSLoginTool::errorMessageWithLoginCode(303), "Unkown error(303)");
  EXPECT_EQ(KVUSLoginTool::accountFromLocal(), std::nullopt);
}

// The token is read as a URL query value: decoded, its base64 padding kept.
TEST_F(KVUSRequestTaskTest, SignInGivesTheTokenTheLocationCarriesDecoded) {
  // The query is built to trip a careless parser. "a%2Bbc==" must become "a+bc==", so a pair is
  // split at its first equals sign only; "note=error-free" contains the word error without being
  // the error parameter; and the fragment after # is not part of the query.
  answerAccountPosts(
      "x@mail.example.com",
      Reply::redirect(303, redirectAddress() + "?access=a%2Bbc==&region=us-west-2&expiration=1772409600.5"
                                               "&state=REDIRECTION&sub=s-1&note=error-free#frag"));
  auto request = signIn("x@mail.example.com", "password1");
  auto outcome = loadAndWait(request);
  ASSERT_FALSE(outcome->error) << outcome->error->description();
  KVUSAuthTokenPtr token = tokenOf(*request);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->access(), "a+bc==");
  EXPECT_EQ(token->region(), "us-west-2");
  // A fraction of .5 is exact in a double, so the comparison needs no tolerance and shows that the
  // part after the decimal point is kept.
  EXPECT_EQ(token->expiration(), 1772409600.5);
  EXPECT_EQ(token->state(), "REDIRECTION");
  EXPECT_EQ(token->sub(), "s-1");
  // Only a sign-up remembers the address.
  EXPECT_EQ(KVUSLoginTool::accountFromLocal(), std::nullopt);
}

// Covers the three ways a sign-in can end at the service: a token, a plain 401 reply, and a
// redirect that carries an error number.
TEST_F(KVUSRequestTaskTest, SignInAgainstTheServiceAndItsRefusals) {
  ASSERT_TRUE(cloud.accounts().createEmailAccount("ann@mail.example.com", "Ann", "password1").ok());
  // The account was created in lower case, so this also shows that sign-in ignores case, while the
  // target below keeps the address as typed.
  auto request = signIn("ANN@mail.example.com", "password1");
  ASSERT_FALSE(loadAndWait(request)->error);
  ASSERT_TRUE(tokenOf(*request));
  EXPECT_EQ(tokenOf(*request)->access(), cloud.accounts().lastIssuedToken(devcloud::TokenKind::EmailAccess)->token);
  std::vector<Request> sent = requestsTo("/registrations/ANN@mail.example.com/tokens");
  ASSERT_EQ(sent.size(), 1u);
  // Compared with a sign-up, the path gains "/tokens" and the query has no name, marketing or
  // subscriptions.
  EXPECT_EQ(sent[0].target,
            "/registrations/ANN%40mail.example.com/tokens?client_id=KorVa&password=password1"
            "&redirect_uri=" +
                escapedRedirect() + "&region=us-west-2&state=REDIRECTION&token=access");

  auto wrong = loadAndWait(signIn("ann@mail.example.com", "password2"));
  ASSERT_TRUE(wrong->error);
  // A 401 is reported in the domain "Server Error", not "HTTP Error" like the other statuses
  // tested for sign-in.
  EXPECT_EQ(wrong->error->domain(), "Server Error");
  EXPECT_EQ(wrong->error->code(), 401);
  EXPECT_EQ(wrong->error->localizedDescription(), "Enter correct Email address or Password");

  // The 400 here comes from the query of a 303, so the code below is the service's error number
  // and not the HTTP status. Its text comes from the login table, not the sign-up one.
  answerAccountPosts("x@mail.example.com", Reply::redirect(303, redirectAddress() + "?error=400"));
  auto refused = loadAndWait(signIn("x@mail.example.com", "password1"));
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(refused->error->code(), 400);
  EXPECT_EQ(refused->error->localizedDescription(), "\"token\" neither \"access\" nor \"refresh\"");
}

// Both passwords contain the marker LEAK, so one search finds either of them in any field or URL
// that was printed.
TEST_F(KVUSRequestTaskTest, ConsoleLinesNeverShowThePasswordOrTheToken) {
  ASSERT_TRUE(cloud.accounts().createEmailAccount("ann@mail.example.com", "Ann", "pass-LEAK-1").ok());
  // The capture has to start before the first load, or the lines of the sign-in would be missed.
  platform::ConsoleCapture console = platform::Console::capture();
  auto request = signIn("ann@mail.example.com", "pass-LEAK-1");
  ASSERT_FALSE(loadAndWait(request)->error);
  auto change = std::make_shared<KVUSChangePasswordRequestTask>();
  change->setEmail("ann@mail.example.com");
  change->setOldPassword("pass-LEAK-1");
  change->setChangePassword("pass-LEAK-2");
  change->setConfirmPassword("pass-LEAK-2");
  ASSERT_FALSE(loadAndWait(change)->error);
  std::string text = console.text();
  // These two positive checks come first because an empty console would pass the searches below.
  // The second shows that the token line is printed with its value masked rather than left out.
  EXPECT_NE(text.find("KVUSLoginRequestTask POST URL:"), std::string::npos);
  EXPECT_NE(text.find("access=******"), std::string::npos) << text;
  EXPECT_EQ(text.find("LEAK"), std::string::npos) << text;
  // The service makes the token, so it has no marker and must be searched for by its value.
  EXPECT_EQ(text.find(tokenOf(*request)->access()), std::string::npos) << text;
}

TEST_F(KVUSRequestTaskTest, StatusRequestsSucceedOn2xxAndOtherwiseAreServerErrors) {
  // The last argument decides whether the address counts as confirmed: Ann's does and Bob's does
  // not, which the first two cases depend on.
  ASSERT_TRUE(cloud.accounts().createEmailAccount("ann@mail.example.com", "Ann", "password1", true).ok());
  ASSERT_TRUE(cloud.accounts().createEmailAccount("bob@mail.example.com", "Bob", "password1", false).ok());
  auto check = [](const std::string& email) {
    auto request = std::make_shared<KVUSCheckEmailRequestTask>();
    request->setEmail(email);
    return request;
  };
  auto confirm = [](const std::string& email) {
    auto request = std::make_shared<KVUSConfirmRequestTask>();
    request->setEmail(email);
    return request;
  };
  auto reset = [](const std::string& email) {
    auto request = std::make_shared<KVUSResetPasswordRequestTask>();
    request->setEmail(email);
    return request;
  };
  // The new password and its repetition are separate arguments so that a case can make them
  // differ.
  auto change = [](const std::string& email, const std::string& old, const std::string& fresh,
                   const std::string& repeated) {
    auto request = std::make_shared<KVUSChangePasswordRequestTask>();
    request->setEmail(email);
    request->setOldPassword(old);
    request->setChangePassword(fresh);
    request->setConfirmPassword(repeated);
    return request;
  };
  struct Case {
    const char* name;
    std::shared_ptr<KVUSRequestTask> request;
    // Empty means that the request must succeed.
    std::optional<long> failure;  // the "Server Error" code
    bool withText;
  };
  // The rows share one service and run in order. The successful password change has to be last,
  // because the two failing changes need "password1" to be still in force. For the address check
  // 202 is a failure although it lies in the 2xx range: it marks an unconfirmed address and comes
  // without a text.
  const std::vector<Case> cases = {
      {"confirmed address", check("ann@mail.example.com"), std::nullopt, false},
      {"unconfirmed address", check("bob@mail.example.com"), 202, false},
      {"unknown address", check("eve@mail.example.com"), 404, true},
      {"confirmation mail", confirm("bob@mail.example.com"), std::nullopt, false},
      {"confirmation for nobody", confirm("eve@mail.example.com"), 404, true},
      {"reset mail", reset("ann@mail.example.com"), std::nullopt, false},
      {"reset for nobody", reset("eve@mail.example.com"), 404, true},
      {"wrong old password", change("ann@mail.example.com", "nope-nope", "password2", "password2"), 401, true},
      {"new password not repeated", change("ann@mail.example.com", "password1", "password2", "password3"), 400, true},
      {"password changed", change("ann@mail.example.com", "password1", "password2", "password2"), std::nullopt, false},
  };
  for (const Case& c : cases) {
    auto outcome = loadAndWait(c.request);
    ASSERT_EQ(outcome->calls, 1) << c.name;
    if (!c.failure) {
      EXPECT_FALSE(outcome->error) << c.name << ": " << outcome->error->description();
      continue;
    }
    ASSERT_TRUE(outcome->error) << c.name;
    EXPECT_EQ(outcome->error->domain(), "Server Error") << c.name;
    EXPECT_EQ(outcome->error->code(), *c.failure) << c.name;
    if (c.withText) {
      EXPECT_EQ(outcome->error->localizedDescription(), KVUSLoginTool::errorMessageWithLoginCode(*c.failure));
    } else {
      EXPECT_TRUE(outcome->error->userInfo().empty()) << c.name;
    }
  }
  // The mail counts and the sign-in with the new password show that the successful replies stand
  // for work really done, once each, and that the requests for the unknown address did not touch
  // these accounts.
  EXPECT_EQ(cloud.accounts().emailAccount("bob@mail.example.com")->confirmationMails, 1);
  EXPECT_EQ(cloud.accounts().emailAccount("ann@mail.example.com")->passwordResetMails, 1);
  EXPECT_TRUE(cloud.accounts().signInEmail("ann@mail.example.com", "password2"));

  // Finds the first request with this method on this path; the method matters because the reset
  // and the change share one path. "(none)" makes a missing request readable in the failure
  // output.
  auto sent = [this](const std::string& method, const std::string& path) {
    for (const Request& request : requestsTo(path)) {
      if (request.method == method) return request.target;
    }
    return std::string("(none)");
  };
  EXPECT_EQ(sent("GET", "/registrations/bob@mail.example.com"),
            "/registrations/bob%40mail.example.com?region=us-west-2");
  EXPECT_EQ(sent("GET", "/registrations/bob@mail.example.com/confirmation"),
            "/registrations/bob%40mail.example.com/confirmation?marketing=ZenTrix&region=us-west-2");
  EXPECT_EQ(sent("DELETE", "/registrations/ann@mail.example.com/password"),
            "/registrations/ann%40mail.example.com/password?marketing=ZenTrix&region=us-west-2");
  // Three changes were posted to this path and the first match is the wrong-password case, hence
  // old=nope-nope.
  EXPECT_EQ(sent("POST", "/registrations/ann@mail.example.com/password"),
            "/registrations/ann%40mail.example.com/password?new=password2&old=nope-nope&region=us-west-2"
            "&reset=password2");
}

// Required fields are checked on the client before anything is sent. The failure has its own code,
// 701, and its reason begins with the name of the missing field.
TEST_F(KVUSRequestTaskTest, MissingFieldsFailTheLocalCheckAndSendNothing) {
  auto changeWith = [](std::string old, std::string fresh, std::string repeated) {
    auto request = std::make_shared<KVUSChangePasswordRequestTask>();
    request->setEmail("ann@mail.example.com");
    request->setOldPassword(std::move(old));
    request->setChangePassword(std::move(fresh));
    request->setConfirmPassword(std::move(repeated));
    return std::static_pointer_cast<KVUSRequestTask>(request);
  };
  struct Case {
    std::shared_ptr<KVUSRequestTask> request;
    std::string key;
  };
  // Each row leaves out one field, so the key names the single cause. For a password change the
  // key of the new password is "reset" and the key of its repetition is "new", as the last two
  // rows show.
  for (const Case& c : {
           Case{signUp("", "Ann", "password1"), "email"},
           Case{signUp("ann@mail.example.com", std::nullopt, "password1"), "name"},
           Case{signUp("ann@mail.example.com", "Ann", std::nullopt), "password"},
           Case{signIn("", "password1"), "email"},
           Case{std::make_shared<KVUSCheckEmailRequestTask>(), "email"},
           Case{std::make_shared<KVUSConfirmRequestTask>(), "email"},
           Case{std::make_shared<KVUSResetPasswordRequestTask>(), "email"},
           Case{changeWith("", "b", "c"), "old"},
           Case{changeWith("a", "", "c"), "reset"},
           Case{changeWith("a", "b", ""), "new"},
       }) {
    // loadAndWait is not used here because the completion must have been called by the time the
    // load returns; the count is read before the queue gets a chance to run.
    auto outcome = std::make_shared<EmailOutcome>();
    c.request->loadWithComplateHandle(
        [outcome](const std::shared_ptr<WSBaseRequest>&, const std::optional<cloud::WSError>& error) {
          ++outcome->calls;
          outcome->error = error;
        });
    ASSERT_EQ(outcome->calls, 1) << c.key;
    EXPECT_EQ(outcome->error->code(), 701);
    EXPECT_EQ(outcome->error->localizedDescription(), "local require parameter error");
    EXPECT_EQ(outcome->error->localizedFailureReason(), c.key + " 必填项不能为空");
  }
  // Letting the queue run dry gives a request sent by mistake the time to arrive, so the empty
  // list below means something.
  platform::runUntilIdle();
  EXPECT_TRUE(cloud.requests().empty());

  // An empty name or password is present: the service judges it.
  auto outcome = loadAndWait(signUp("ann@mail.example.com", "", "password1"));
  ASSERT_TRUE(outcome->error);
  // The code is 3, the service's answer to the name, and not 701, so the request did leave the
  // client.
  EXPECT_EQ(outcome->error->code(), 3);
}

TEST_F(KVUSRequestTaskTest, TransportFailuresReachTheCallerUnchanged) {
  // Port 1 on the loopback address normally has no listener, so the connection is refused at once.
  // The host is a static setting and must be changed before the requests are loaded.
  KVUSRequestTask::setServiceHost("http://127.0.0.1:1/");
  for (const std::shared_ptr<KVUSRequestTask>& request : std::vector<std::shared_ptr<KVUSRequestTask>>{
           signUp("a@b.example", "A", "password1"), signIn("a@b.example", "password1")}) {
    auto outcome = loadAndWait(request);
    ASSERT_TRUE(outcome->error) << request->className();
    // The domain stays that of the URL layer, so a caller can tell a service that was not reached
    // from one that refused.
    EXPECT_EQ(outcome->error->domain(), platform::net::kURLErrorDomain);
    EXPECT_EQ(outcome->error->code(), platform::net::kURLErrorCannotConnectToHost);
  }
}

// Without a completion block, success and failure both go to the delegate. The three requests give
// one outcome of each kind: a service failure, a success and a local failure.
TEST_F(KVUSRequestTaskTest, TheDelegateHearsWhenNoBlockIsSet) {
  struct Listener : WSRequestDelegate {
    std::vector<long> failures;
    int finished = 0;
    void requestDidFinished(const std::shared_ptr<WSBaseRequest>&) override { ++finished; }
    void requestDidFailedError(const std::shared_ptr<WSBaseRequest>&, const cloud::WSError& error) override {
      failures.push_back(error.code());
    }
  };
  ASSERT_TRUE(cloud.accounts().createEmailAccount("bob@mail.example.com", "Bob", "password1", false).ok());
  auto listener = std::make_shared<Listener>();
  auto check = std::make_shared<KVUSCheckEmailRequestTask>();
  check->setEmail("bob@mail.example.com");
  check->setDelegate(listener);
  check->load();
  auto confirm = std::make_shared<KVUSConfirmRequestTask>();
  confirm->setEmail("bob@mail.example.com");
  confirm->setDelegate(listener);
  confirm->load();
  // No address is set, so this one fails the local check.
  auto local = std::make_shared<KVUSResetPasswordRequestTask>();
  local->setDelegate(listener);
  local->load();
  platform::runUntilIdle();
  EXPECT_EQ(listener->finished, 1);
  // The local failure is listed first although its request was loaded last: 701 is reported during
  // load(), while 202 has to wait for the reply that arrives in runUntilIdle.
  EXPECT_EQ(listener->failures, (std::vector<long>{701, 202}));
}

// --- the e-mail credential at the ID service

class EmailProviderSignInTest : public tarlin::test::IdServiceTest {
 protected:
  // The base set-up runs first because the addresses are derived from its cloud. The host ends in
  // a slash and the redirect address does not.
  void SetUp() override {
    IdServiceTest::SetUp();
    KVUSRequestTask::setServiceHost(cloud.baseUrl() + "/");
    KVUSRequestTask::setRedirectAddress(cloud.baseUrl() + "/signin/success");
  }
};

TEST_F(EmailProviderSignInTest, ASignUpsTokenSignsInAsProviderFive) {
  auto request = signUp("ann@mail.example.com", "Ann", "password1");
  std::optional<cloud::WSError> failure;
  // Capturing a local by reference works because runUntilIdle completes the request while this
  // function is still active.
  request->loadWithComplateHandle([&failure](const std::shared_ptr<WSBaseRequest>&,
                                             const std::optional<cloud::WSError>& error) { failure = error; });
  platform::runUntilIdle();
  ASSERT_FALSE(failure) << failure->description();
  KVUSAuthTokenPtr token = tokenOf(*request);
  // The failure would also be empty if the completion had not been called; the token tells the two
  // apart.
  ASSERT_TRUE(token);

  tarlin::test::LoginEvents events;
  // The login takes the region and access token from the e-mail service as its user info. The
  // access token must reach the ID service unchanged as third_token.
  EXPECT_TRUE(KVAccountSDK::loginWithPlatFormViewControllerUserInfoCompleteHandle(
      KVLoginPlatformEmail, nullptr, {{"region", token->region()}, {"access", token->access()}}, events.handler()));
  platform::runUntilIdle();
  // The whole list is compared, so a missing, repeated or reordered event fails the test.
  EXPECT_EQ(events.events, (std::vector<uint64_t>{0, 1, 2}));
  auto sent = cloud.lastRequest("/v1/client/login");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->param("third_name"), "email");
  EXPECT_EQ(sent->param("third_token"), token->access());
  EXPECT_TRUE(KVAccountSDK::isLogin());
}

}  // namespace
