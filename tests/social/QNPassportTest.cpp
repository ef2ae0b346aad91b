/*
 * Runs the passport sign-in client against a partner service that the fixture starts afresh for
 * each test. A test starts a road on a passport, lets the dispatch queue run dry, and then
 * compares what the delegates recorded with the requests the service received and the sessions it
 * issued. Most roads go from a first step to a password step and on to a callback that yields the
 * service token, with captcha and one-time codes as detours. Assertions on an outcome must come
 * after the queue is idle, because results are delivered later than the call that caused them.
 * Tests of bad replies swap in a handler for one path and leave the other steps as they are.
 */
#include "social/QNPassport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Device.h"
#include "platform/Dispatch.h"
#include "platform/Keychain.h"
#include "platform/Preferences.h"
#include "platform/graphics/Image.h"
#include "platform/net/CookieStorage.h"
#include "social/RPQNEnDecryptUtil.h"
#include "support/TestSupport.h"
#include "support/partner/PartnerCloud.h"

namespace {

using devcloud::PassportService;
using tarlin::test::cookie;
using Lines = std::vector<std::string>;

constexpr const char* kSid = "oauth2.0";

// Turns each session callback into one short line, so a test can check order, number and codes of
// the outcomes with a single comparison. A refused password gives "fail 70016", for instance. Only
// failures also keep the full error, for tests that look inside it.
class SessionRecorder : public RPSessionDelegate {
 public:
  // Claims every callback, so no outcome is dropped for want of an implementation.
  bool implements(Callback) const override { return true; }
  void passportDidLogin(QNPassport&) override { lines.push_back("login"); }
  void passportFailedWithError(QNPassport&, const social::PartnerError& error) override {
    lines.push_back("fail " + std::to_string(error.code()));
    errors.push_back(error);
  }
  void passportPassSessionInvalidOrExpired(QNPassport&, const social::PartnerError& error) override {
    lines.push_back("expired " + std::to_string(error.code()));
  }
  Lines lines;
  std::vector<social::PartnerError> errors;
};

// Records how a single signed request ended, separately from the session's own outcome.
class RequestRecorder : public QNPassportRequestDelegate {
 public:
  // Claims only the two callbacks that are overridden below.
  bool implements(Callback callback) const override {
    return callback == Callback::didFailWithError || callback == Callback::didLoad;
  }
  // The request is null when the call was refused before a request existed; the prefix makes that
  // case visible in the line.
  void requestDidFailWithError(QNPassportRequest* request, const social::PartnerError& error) override {
    lines.push_back(std::string(request == nullptr ? "no request, " : "") + "fail " + std::to_string(error.code()));
  }
  void requestDidLoad(QNPassportRequest&, const QNPassportResult& result) override {
    // A result that is not JSON leaves no line, so a test expecting a load would then fail on the
    // comparison.
    if (auto* object = std::get_if<base::json>(&result)) lines.push_back("load " + object->dump());
  }
  Lines lines;
};

// One account for each way the password step can go: alice gets straight through, bob is asked for
// a one-time code, carol for a captcha. The numbers are the service's user ids, which replace the
// account name after sign-in, so alice becomes "1001".
struct Accounts {
  PassportService::Account plain{"alice", "pass-alice-1", 1001};
  PassportService::Account twoStep{"bob", "pass-bob-2", 1002, true};
  PassportService::Account captcha{"carol", "pass-carol-3", 1003, false, "", true};
};

class QNPassportTest : public tarlin::test::TempHome {
 protected:
  // The base class sets up first and is torn down last, so the partner lives wholly within the
  // temporary home.
  void SetUp() override {
    TempHome::SetUp();
    partner = std::make_unique<tarlin::test::PartnerCloud>();
    for (const auto& account : {accounts.plain, accounts.twoStep, accounts.captcha}) {
      partner->passport().addAccount(account);
    }
  }
  void TearDown() override {
    partner.reset();
    TempHome::TearDown();
  }

  // Every passport of a test reports to the same recorder, so a test that signs in several times
  // has to clear the lines in between. Nothing is sent yet.
  std::shared_ptr<QNPassport> passportFor(const std::string& user) {
    return QNPassport::initWithUserIdSidAndDelegate(user, kSid, session);
  }
  // Signs `user` in with the password and runs the road to its end.
  std::shared_ptr<QNPassport> signIn(const std::string& user, const std::string& password) {
    auto passport = passportFor(user);
    // The false says that the password is handed over in plain form.
    passport->loginWithPasswordEncryptedOrNot(password, false);
    platform::runUntilIdle();
    return passport;
  }
  // Every secret value the roads handled: none may appear in an address.
  std::vector<std::string> secrets() const {
    // Reads the service's sessions at the time of the call, so call it after the roads have ended
    // or the issued tokens will be missing from the list.
    std::vector<std::string> found = {accounts.plain.password, accounts.twoStep.password, accounts.captcha.password,
                                      accounts.twoStep.otpCode, accounts.captcha.captchaCode};
    for (const auto& held : partner->passport().sessions()) {
      for (const std::string& value : {held.passToken, held.ssecurity, held.serviceToken}) {
        // An empty string is found at position 0 of any text, so keeping one would make every
        // address look like a leak.
        if (!value.empty()) found.push_back(value);
      }
    }
    return found;
  }
  void expectNoSecretInAnyAddress() const {
    for (const auto& request : partner->cloud().requests()) {
      for (const std::string& secret : secrets()) {
        EXPECT_EQ(request.target.find(secret), std::string::npos) << request.target;
        // A token with characters such as "+" or "/" looks different once percent-encoded, so the
        // plain search alone could miss it.
        EXPECT_EQ(request.target.find(QNPassportRequest::urlEncode(secret)), std::string::npos) << request.target;
      }
    }
  }
  std::string accountHost() const { return partner->hosts().account; }

  Accounts accounts;
  std::unique_ptr<tarlin::test::PartnerCloud> partner;
  std::shared_ptr<SessionRecorder> session = std::make_shared<SessionRecorder>();
};

// Follows one complete sign-in and checks each step's request, the values kept in the passport,
// the cookie jar and the console.
TEST_F(QNPassportTest, APasswordRoadEndsWithTheServiceToken) {
  auto& jar = platform::net::CookieStorage::sharedHTTPCookieStorage();
  // Three cookies from before the sign-in: one of a foreign domain, which must survive, and two of
  // the partner's, one for the whole domain and one for a single host, which must both go.
  jar.setCookie(cookie("elsewhere", "keep", ".other.test"));
  jar.setCookie(cookie("stale", "old", ".ravoni.test"));
  jar.setCookie(cookie("hostOnly", "old", "account.ravoni.test"));
  // Capturing starts before the sign-in, so the lines written during every step are searched for
  // secrets below.
  auto console = platform::Console::capture();

  auto passport = signIn("alice", accounts.plain.password);
  EXPECT_EQ(session->lines, Lines{"login"});
  EXPECT_TRUE(passport->isSessionValid());
  EXPECT_EQ(passport->userId(), "1001") << "the service's user id replaces the account name";
  ASSERT_EQ(partner->passport().sessions().size(), 1u);
  const PassportService::Session held = partner->passport().sessions()[0];
  EXPECT_EQ(passport->serviceToken, held.serviceToken);
  EXPECT_EQ(passport->passToken(), held.passToken);
  EXPECT_EQ(passport->sSecurity, held.ssecurity);
  EXPECT_EQ(passport->nonce, held.nonce);

  // The first step carried the device id alone: the road began from an empty session.
  const std::string deviceId = RPQNEnDecryptUtil::md5String(platform::Device::identifierForVendor().value()).value();
  auto first = partner->requestsTo("/pass/serviceLogin");
  ASSERT_EQ(first.size(), 1u);
  // The comparison is of the whole header, so a leftover cookie sent along with the device id
  // would fail it.
  EXPECT_EQ(first[0].header("Cookie"), "deviceId=" + deviceId);
  EXPECT_EQ(first[0].param("sid"), kSid);
  auto password = partner->requestsTo("/pass/serviceLoginAuth2");
  ASSERT_EQ(password.size(), 1u);
  // The target equals the bare path, which shows that nothing was put in a query string.
  EXPECT_EQ(password[0].target, "/pass/serviceLoginAuth2");
  auto callback = partner->requestsTo(PassportService::kCallbackPath);
  ASSERT_EQ(callback.size(), 1u);
  // The signature hashes the nonce and the session security together, so the callback shows
  // knowledge of the security value without sending it. With nonce 7 and security "s" the hashed
  // text would be "nonce=7&s".
  EXPECT_EQ(callback[0].param("clientSign"),
            RPQNEnDecryptUtil::buildSHA1AndBase64("nonce=" + std::to_string(held.nonce) + "&" + held.ssecurity));

  // Only the partner's cookies went; the service's token is in the jar now.
  EXPECT_EQ(QNPassport::getCookiesValueForKeyDomain("elsewhere", ".other.test"), "keep");
  EXPECT_EQ(QNPassport::getCookiesValueForKeyDomain("stale", ""), std::nullopt);
  EXPECT_EQ(QNPassport::getCookiesValueForKeyDomain("hostOnly", ""), std::nullopt);
  EXPECT_EQ(QNPassport::getCookiesValueForKeyDomain("serviceToken", ".ravoni.test"), held.serviceToken);

  expectNoSecretInAnyAddress();
  for (const std::string& line : console.lines()) {
    for (const std::string& secret : secrets()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

// A refusal by the service must reach the delegate once, with the service's own code, and leave no
// valid session.
TEST_F(QNPassportTest, RefusedRoadsEndInTheServicesCode) {
  struct Case {
    const char* user;
    std::string password;
    Lines lines;
  };
  // Wrong password, unknown user, and a correct password on an account that still needs its second
  // step. The last shows that a password alone does not make bob's session valid.
  const Case cases[] = {
      {"alice", "wrong", {"fail 70016"}},
      {"nobody", "any", {"fail 20003"}},
      {"bob", accounts.twoStep.password, {"fail 81003"}},
  };
  for (const Case& c : cases) {
    session->lines.clear();
    auto passport = signIn(c.user, c.password);
    EXPECT_EQ(session->lines, c.lines) << c.user;
    EXPECT_FALSE(passport->isSessionValid()) << c.user;
  }
  expectNoSecretInAnyAddress();
}

// Empty input is turned down locally, yet the failure still arrives through the queue, so a caller
// never sees its delegate run inside its own call.
TEST_F(QNPassportTest, AnEmptyPasswordOrCodeSendsNothingAndFailsAfterTheCall) {
  auto passport = passportFor("alice");
  passport->loginWithPasswordEncryptedOrNot("", false);
  EXPECT_TRUE(session->lines.empty()) << "not before the call returned";
  platform::runUntilIdle();
  // Here the password is right and only the code is empty, which must fail in the same way as the
  // empty password.
  passport->loginWithPasswordEncryptedOrNotAndVerifyCode(accounts.plain.password, false, "");
  platform::runUntilIdle();
  EXPECT_EQ(session->lines, (Lines{"fail -100", "fail -100"}));
  // No request at all, so the check comes before even the first step.
  EXPECT_TRUE(partner->cloud().requests().empty());
}

TEST_F(QNPassportTest, ACaptchaDemandFetchesThePictureBeforeItReports) {
  auto passport = signIn("carol", accounts.captcha.password);
  ASSERT_EQ(session->lines, Lines{"fail 87001"});
  // The assertion above guarantees exactly one failure, so there is an error to take here.
  const social::PartnerError& error = session->errors.back();
  EXPECT_EQ(error.userInfo().value("captchaUrl", ""), "/pass/getCode?icodeType=login");
  // Stops the test when there is no picture, because the next line dereferences it.
  ASSERT_TRUE(error.captImage());
  EXPECT_EQ(error.captImage()->pixelWidth(), 100);
  EXPECT_EQ(partner->requestsTo(PassportService::kCaptchaPath).size(), 1u);

  // The same object goes on with the code: straight to the password step.
  passport->loginWithPasswordEncryptedOrNotAndVerifyCode(accounts.captcha.password, false, "0000");
  platform::runUntilIdle();
  // The wrong code before this one was answered with a fresh captcha demand, and the passport must
  // still be usable for another try.
  passport->loginWithPasswordEncryptedOrNotAndVerifyCode(accounts.captcha.password, false,
                                                         accounts.captcha.captchaCode);
  platform::runUntilIdle();
  EXPECT_EQ(session->lines, (Lines{"fail 87001", "fail 87001", "login"}));
  // Still one request to the first step after three attempts: the retries reuse what that step
  // returned.
  EXPECT_EQ(partner->requestsTo("/pass/serviceLogin").size(), 1u);
  // In a multipart body the value follows its name after an empty line. The last post is the one
  // that carried the right code, 4721.
  EXPECT_NE(partner->requestsTo("/pass/serviceLoginAuth2").back().body.find("name=\"captCode\"\r\n\r\n4721"),
            std::string::npos);
  expectNoSecretInAnyAddress();
}

// The password step ends in 81003 and the same passport then takes the code. A wrong code repeats
// 81003 without ending the road, so the right one can still follow.
TEST_F(QNPassportTest, ATwoStepAccountSignsInWithItsCode) {
  auto passport = signIn("bob", accounts.twoStep.password);
  passport->checkOTPCodeTrustOrNot("000000", true);
  platform::runUntilIdle();
  passport->checkOTPCodeTrustOrNot(accounts.twoStep.otpCode, false);
  platform::runUntilIdle();
  EXPECT_EQ(session->lines, (Lines{"fail 81003", "fail 81003", "login"}));
  EXPECT_TRUE(passport->isSessionValid());
  auto steps = partner->requestsTo("/pass/loginStep2");
  // One request for each code tried, the refused one included.
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1].target, "/pass/loginStep2");
  expectNoSecretInAnyAddress();
}

// The same call is made without and then with a session. Without one it returns nothing, sends
// nothing and tells both delegates; with one it is signed and carries the service token as a
// cookie.
TEST_F(QNPassportTest, SessionRequestsNeedASessionAndCarryItsSignature) {
  auto passport = passportFor("alice");
  auto requests = std::make_shared<RequestRecorder>();
  EXPECT_FALSE(passport->requestWithURLParamsHttpMethodDelegateNeedSignatureCoder(
      partner->hosts().open + "/user/profile", {{"clientId", "C"}, {"token", "T"}}, "GET", requests, true, nullptr));
  platform::runUntilIdle();
  EXPECT_EQ(session->lines, Lines{"expired -103"});
  EXPECT_EQ(requests->lines, Lines{"no request, fail -103"});
  EXPECT_TRUE(partner->cloud().requests().empty());

  passport->loginWithPasswordEncryptedOrNot(accounts.plain.password, false);
  platform::runUntilIdle();
  auto profile = passport->requestWithURLParamsHttpMethodDelegateNeedSignatureCoder(
      partner->hosts().open + "/user/profile", {{"clientId", "C"}, {"token", "T"}}, "GET", requests, true, nullptr);
  ASSERT_TRUE(profile);
  platform::runUntilIdle();
  // Takes the last line because the recorder still holds the refusal from the first call. The keys
  // are in alphabetical order, as the JSON library writes them.
  EXPECT_EQ(requests->lines.back(),
            R"(load {"code":0,"data":{"nickname":"Ravonia user","userId":1001},"result":"ok"})");
  const auto sent = partner->requestsTo("/user/profile").back();
  // The signature is computed again from the method, the request's own address and the same
  // parameters, so a change to any of them between signing and sending would show.
  EXPECT_EQ(sent.param("signature"), passport->generateSignatureWithMethodRequestUrlParams(
                                         "GET", profile->url(), {{"clientId", "C"}, {"token", "T"}}));
  // A missing header becomes an empty string, which makes the search fail normally.
  EXPECT_NE(sent.header("Cookie").value_or("").find("serviceToken=" + passport->serviceToken), std::string::npos);
}

// The body says code 0, which elsewhere means success, but the 500 status decides. The single line
// shows that the body was not reported as a second outcome.
TEST_F(QNPassportTest, AnErrorStatusIsReportedOnceAndItsBodyNoMore) {
  partner->cloud().setHandler("GET", PassportService::kCallbackPath, [](const devcloud::Request&) {
    return devcloud::Reply::json(500, {{"code", 0}, {"desc", "busy"}});
  });
  auto passport = signIn("alice", accounts.plain.password);
  EXPECT_EQ(session->lines, Lines{"fail 500"});
  EXPECT_FALSE(passport->isSessionValid());
}

TEST_F(QNPassportTest, FollowsTheCallbackOnlyOverHttpsWithinThePartnersDomain) {
  const std::string port = std::to_string(partner->cloud().tlsPort());
  struct Case {
    std::string location;
    Lines lines;
  };
  // The refused ones are a foreign host, a foreign host that merely begins with the partner's
  // name, an address with two "@" signs, plain http on the right host, and no location. A bare
  // path is accepted and resolved against the account host.
  const Case cases[] = {
      {"https://evil.example/sts", {"fail 10003"}},
      {"https://ravoni.test.evil.example/sts", {"fail 10003"}},
      {"https://user@evil.example@account.ravoni.test:" + port + "/sts", {"fail 10003"}},
      {"http://account.ravoni.test:" + port + "/sts", {"fail 10003"}},
      {"", {"fail 10003"}},
      {"/sts", {"login"}},  // under the host root
      {"/sts?sid=oauth2.0", {"login"}},
  };
  for (const Case& c : cases) {
    auto& cloud = partner->cloud();
    // Lets the service do its normal password step and changes only the location in its reply, so
    // the location alone decides each case. The location is captured by copy because the handler
    // stays registered after the loop's data is gone.
    cloud.setHandler("POST", "/pass/serviceLoginAuth2",
                     [&cloud, location = c.location](const devcloud::Request& request) {
                       devcloud::Reply reply = cloud.defaultReply(request);
                       const std::string marker = PassportService::kMarker;
                       // The reply is a marker followed by JSON, so the marker is cut off before
                       // parsing and put back afterwards.
                       base::json body = base::json::parse(reply.body.substr(marker.size()));
                       const std::string nonce = "nonce=" + std::to_string(body.value("nonce", int64_t{0}));
                       // Keeps the nonce a proper query parameter: "/sts" becomes "/sts?nonce=5",
                       // while "/sts?sid=oauth2.0" becomes "/sts?sid=oauth2.0&nonce=5".
                       const char* separator = location.find('?') == std::string::npos ? "?" : "&";
                       body["Location"] = location.empty() ? "" : location + separator + nonce;
                       reply.body = marker + body.dump();
                       return reply;
                     });
    session->lines.clear();
    auto passport = signIn("alice", accounts.plain.password);
    EXPECT_EQ(session->lines, c.lines) << c.location;
    // The reply did contain a pass token, so an empty one here means that it was discarded along
    // with the bad location.
    if (c.lines[0] != "login") EXPECT_TRUE(passport->passToken().empty()) << "nothing kept: " << c.location;
  }
  for (const auto& request : partner->cloud().requests()) EXPECT_NE(request.header("Host"), "evil.example");
}

TEST_F(QNPassportTest, AMissingQsLeavesOutThatFieldAlone) {
  auto& cloud = partner->cloud();
  // Takes one field out of an otherwise normal first reply, to see how the password step copes
  // without it.
  cloud.setHandler("GET", "/pass/serviceLogin", [&cloud](const devcloud::Request& request) {
    devcloud::Reply reply = cloud.defaultReply(request);
    const std::string marker = PassportService::kMarker;
    base::json body = base::json::parse(reply.body.substr(marker.size()));
    body.erase("qs");
    reply.body = marker + body.dump();
    return reply;
  });
  signIn("alice", accounts.plain.password);
  EXPECT_EQ(session->lines, Lines{"fail 10001"}) << "the service refuses the sign without its qs";
  const std::string body = partner->requestsTo("/pass/serviceLoginAuth2").at(0).body;
  for (const char* field : {"user", "sid", "callback", "_sign", "_json", "pwd"}) {
    EXPECT_NE(body.find("name=\"" + std::string(field) + "\""), std::string::npos) << field;
  }
  // The field must be absent altogether, not sent with an empty value.
  EXPECT_EQ(body.find("name=\"qs\""), std::string::npos);
}

TEST_F(QNPassportTest, BadSignInRepliesGiveAClearErrorAndKeepNothing) {
  const std::string marker = PassportService::kMarker;
  struct Case {
    std::string name;
    std::string body;
    Lines lines;
  };
  // A reply body that has the fields a successful one needs, so the cases built from it fail only
  // because of what surrounds it.
  const std::string good =
      R"({"code":0,"Location":"/sts?nonce=1","passToken":"pt","userId":5,"nonce":1,"ssecurity":"s"})";
  // A second marker is left in front of the JSON after the first is removed, the byte 0xff never
  // occurs in UTF-8, and an array is valid JSON but not an object. The last case is valid too,
  // since JSON allows leading spaces, but 10 << 20 makes 10,485,760 of them, and its size gets a
  // different code.
  const Case cases[] = {
      {"no marker", good, {"fail -101"}},
      {"two markers", marker + marker + good, {"fail -101"}},
      {"not UTF-8", marker + "{\"code\":0,\"x\":\"\xff\"}", {"fail -101"}},
      {"an array", marker + "[" + good + "]", {"fail -101"}},
      {"code as text", marker + R"({"code":"0","Location":"/sts"})", {"fail -101"}},
      {"10 MB", marker + std::string(10 << 20, ' ') + good, {"fail -1103"}},
  };
  for (const Case& c : cases) {
    partner->cloud().setHandler("POST", "/pass/serviceLoginAuth2", [body = c.body](const devcloud::Request&) {
      devcloud::Reply reply;
      reply.body = body;
      return reply;
    });
    session->lines.clear();
    auto passport = signIn("alice", accounts.plain.password);
    EXPECT_EQ(session->lines, c.lines) << c.name;
    EXPECT_TRUE(passport->passToken().empty()) << c.name;
    EXPECT_FALSE(passport->isSessionValid()) << c.name;
  }
  // Checked once after the loop, and so covers all cases: none of these replies led on to the
  // callback step.
  EXPECT_TRUE(partner->requestsTo(PassportService::kCallbackPath).empty());
  // Looked up under "alice" because the account name is only replaced by a user id from an
  // accepted reply.
  EXPECT_FALSE(platform::Keychain::shared().string(QNPassport::kPassTokenKey, "alice", "").ok());
}

// The callback itself succeeds, but one cookie has no "=" and the other has a control character in
// its value. Neither counts as a service token, so the road ends in a failure.
TEST_F(QNPassportTest, AMalformedServiceTokenCookieIsNoToken) {
  partner->cloud().setHandler("GET", PassportService::kCallbackPath, [](const devcloud::Request&) {
    devcloud::Reply reply;
    reply.contentType = "text/plain";
    reply.body = "ok";
    reply.headers.emplace_back("Set-Cookie", "serviceToken");
    reply.headers.emplace_back("Set-Cookie", "serviceToken=\x01x; Domain=.ravoni.test");
    return reply;
  });
  auto passport = signIn("alice", accounts.plain.password);
  EXPECT_EQ(session->lines, Lines{"fail -102"});
  EXPECT_FALSE(passport->isSessionValid());
}

TEST_F(QNPassportTest, KeepsTheSecretsInTheKeychainAndClearsBothStores) {
  auto passport = signIn("alice", accounts.plain.password);
  ASSERT_TRUE(passport->isSessionValid());
  ASSERT_TRUE(passport->saveToLocalSettings());
  // The user id and the sid joined by "@". The service token and session security are filed under
  // this key, the pass token under the user id alone.
  const std::string unique = "1001@oauth2.0";
  platform::Keychain& keychain = platform::Keychain::shared();
  EXPECT_EQ(keychain.string(QNPassport::kServiceTokenKey, unique, "").valueOr(""), passport->serviceToken);
  EXPECT_EQ(keychain.string(QNPassport::kSSecurityKey, unique, "").valueOr(""), passport->sSecurity);
  EXPECT_EQ(keychain.string(QNPassport::kPassTokenKey, "1001", "").valueOr(""), passport->passToken());
  // The whole store is dumped as text, so a secret would be found under whatever key it was
  // written.
  const std::string preferences = platform::Preferences::standard().dictionaryRepresentation().dump();
  EXPECT_NE(preferences.find(passport->callbackUrl()), std::string::npos);
  for (const std::string& secret : {passport->serviceToken, passport->sSecurity, passport->passToken()}) {
    EXPECT_EQ(preferences.find(secret), std::string::npos) << "no secret in the preferences";
  }

  // A new object that knows only the user id and sid, so whatever it holds after loading came from
  // the stores.
  auto again = passportFor("1001");
  EXPECT_TRUE(again->loadFromLocalSettings());
  EXPECT_EQ(again->serviceToken, passport->serviceToken);
  EXPECT_EQ(again->sSecurity, passport->sSecurity);
  EXPECT_EQ(again->nonce, passport->nonce);
  EXPECT_EQ(again->callbackUrl(), passport->callbackUrl());

  again->clearLocalSettings();
  EXPECT_FALSE(keychain.string(QNPassport::kServiceTokenKey, unique, "").ok());
  EXPECT_FALSE(keychain.string(QNPassport::kSSecurityKey, unique, "").ok());
  EXPECT_FALSE(keychain.string(QNPassport::kPassTokenKey, "1001", "").ok());
  auto& defaults = platform::Preferences::standard();
  // Clearing leaves the entries in the preferences with neutral values. The fallbacks "?" and -1
  // differ from those values, so a missing entry would not pass for a cleared one.
  EXPECT_EQ(defaults.objectForKey(QNPassport::kCallbackKey).value_or(base::json()).value(unique, "?"), "");
  EXPECT_EQ(defaults.objectForKey(QNPassport::kNonceKey).value_or(base::json()).value(unique, -1), 0);
  EXPECT_EQ(defaults.objectForKey(QNPassport::kPassTokenKey).value_or(base::json()).value("1001", "?"), "");
  EXPECT_FALSE(passportFor("1001")->loadFromLocalSettings());
  EXPECT_FALSE(passportFor("")->saveToLocalSettings()) << "no unique identifier";
}

// Renewal depends on a pass token from an earlier sign-in: without one the session is reported as
// expired, with one a new service token comes without the password.
TEST_F(QNPassportTest, ReLoginRenewsTheServiceTokenWithThePassToken) {
  auto passport = passportFor("alice");
  passport->reLogin();
  platform::runUntilIdle();
  EXPECT_EQ(session->lines, Lines{"expired -103"}) << "no pass token yet";

  passport->loginWithPasswordEncryptedOrNot(accounts.plain.password, false);
  platform::runUntilIdle();
  const std::string first = passport->serviceToken;
  // Emptied first, so that a token found afterwards can only come from the renewal.
  passport->serviceToken.clear();
  passport->reLogin();
  platform::runUntilIdle();
  EXPECT_EQ(session->lines, (Lines{"expired -103", "login", "login"}));
  EXPECT_NE(passport->serviceToken, first);
  // The renewal opened a second session on the service instead of handing out the first one again.
  EXPECT_EQ(partner->passport().sessions().size(), 2u);
  EXPECT_TRUE(partner->requestsTo("/pass/serviceLogin").back().param("signature"))
      << "a held session security signs the first step too";
}

}  // namespace
