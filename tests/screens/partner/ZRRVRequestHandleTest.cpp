/*
 * Drives the partner request handle against a development passport and checks what reaches its
 * delegate, its completions and the wire. The fixture owns the cloud, the handle and a recording
 * screen; a typical test issues a call, drains the queue with runUntilIdle, then compares the
 * recorded lines. Outcomes are flattened to text so that one comparison covers domain, code and
 * message together. Two tests skip the network and feed the handle's static functions directly,
 * one judging reply bodies and the other building requests.
 */
#include "screens/partner/ZRRVRequestHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "platform/Dispatch.h"
#include "platform/graphics/Image.h"
#include "screens/partner/ZRRVErrorTool.h"
#include "support/TestSupport.h"
#include "support/partner/PartnerCloud.h"

namespace {

using devcloud::PassportService;
using social::PartnerError;
using Lines = std::vector<std::string>;
using Fields = ZRRVRequestHandle::Fields;

// The reply cases put this text at the front of a body, in its middle and alone, and expect it to
// be dropped wherever it stands before the JSON is read.
constexpr const char* kMarker = "&&&START&&&";

// Successes and failures share one list, so a test compares their order as well as their content.
// The errors list holds failures alone, so its indexes part from those of the lines once a success
// has been recorded.
class RecordingScreen : public ZRRVRequestHandleDelegate {
 public:
  void requestHandleDidSuccess(ZRRVRequestHandle&) override { lines.push_back("success"); }
  void requestHandleFailedWithTypeErrorMessageError(ZRRVRequestHandle&, uint64_t type, const std::string& message,
                                                    const PartnerError& error) override {
    lines.push_back("type " + std::to_string(type) + " " + message);
    errors.push_back(error);
  }
  Lines lines;
  std::vector<PartnerError> errors;
};

// What a form completion was given, as one line.
struct FormOutcome {
  // Counted so that a completion that runs twice, or not at all, shows up even when the line looks
  // right.
  int calls = 0;
  std::string line;
  bool onMain = false;
};

// The returned completion shares ownership of the outcome, so an answer that arrives late still
// writes into live memory.
ZRRVRequestHandle::FormCompletion recordInto(const std::shared_ptr<FormOutcome>& outcome) {
  return [outcome](const std::optional<base::json>& reply, const std::optional<PartnerError>& error,
                   const std::optional<std::string>& message) {
    ++outcome->calls;
    outcome->onMain = platform::isMainThread();
    if (reply) outcome->line = "reply " + reply->dump();
    // An error overwrites a reply line if both were given. A missing message is written as "?",
    // which no expected line contains.
    if (error)
      outcome->line = "error " + error->domain() + " " + std::to_string(error->code()) + " " + message.value_or("?");
  };
}

// Gives each test three accounts that take different roads through login: alice needs the password
// alone, bob also a one-time code, and carol also a picture code.
class ZRRVRequestHandleTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    // The language is shared beyond this fixture and the expected messages are Chinese, so the
    // current one is kept here and put back in TearDown.
    language_ = base::localizationLanguage();
    base::setLocalizationLanguage("zh-Hans");
    partner = std::make_unique<tarlin::test::PartnerCloud>();
    partner->passport().addAccount({"alice", "pass-alice-1", 1001});
    partner->passport().addAccount({"bob", "pass-bob-2", 1002, true});
    partner->passport().addAccount({"carol", "pass-carol-3", 1003, false, "", true});
    handle->delegate = screen;
  }
  void TearDown() override {
    // Undone in the reverse of SetUp, so the cloud is gone before the base fixture finishes with
    // the home.
    partner.reset();
    base::setLocalizationLanguage(language_);
    TempHome::TearDown();
  }

  std::unique_ptr<tarlin::test::PartnerCloud> partner;
  std::shared_ptr<ZRRVRequestHandle> handle = std::make_shared<ZRRVRequestHandle>();
  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();

 private:
  std::string language_;
};

TEST_F(ZRRVRequestHandleTest, LoginRoadsReachTheScreenAsSuccessOrATypedFailure) {
  // Each login is drained before the next begins, which keeps the recorded lines in call order.
  handle->loginWithAccountPasswordVerifyCode("alice", "wrong", "");
  platform::runUntilIdle();
  handle->loginWithAccountPasswordVerifyCode("alice", "pass-alice-1", "");
  platform::runUntilIdle();
  EXPECT_EQ(screen->lines, (Lines{"type 6 账号或密码错误,请重新填写", "success"}));
  EXPECT_EQ(handle->account(), "alice");
  EXPECT_TRUE(handle->qnPassport()->isSessionValid());

  screen->lines.clear();
  // With an empty picture code carol fails as type 7 even though her password is right; the same
  // call with the code filled in then succeeds.
  handle->loginWithAccountPasswordVerifyCode("carol", "pass-carol-3", "");
  platform::runUntilIdle();
  ASSERT_EQ(screen->lines, Lines{"type 7 您输入的验证码有误"});
  EXPECT_TRUE(screen->errors.back().captImage()) << "the picture came with the failure";
  handle->loginWithAccountPasswordVerifyCode("carol", "pass-carol-3", "4721");
  platform::runUntilIdle();
  EXPECT_EQ(screen->lines.back(), "success");

  screen->lines.clear();
  handle->loginWithAccountPasswordVerifyCode("bob", "pass-bob-2", "");
  platform::runUntilIdle();
  // This call takes no account name, so it depends on bob's password login just before it. That
  // first step ends as type 5 instead of success.
  handle->checkOTPCodeTrustDevice("135790", true);
  platform::runUntilIdle();
  EXPECT_EQ(screen->lines, (Lines{"type 5 动态口令错误", "success"}));
}

TEST_F(ZRRVRequestHandleTest, AFailureReachesTheScreenOnALaterTurn) {
  handle->loginWithAccountPasswordVerifyCode("alice", "", "");
  platform::runUntilIdle();
  // Asserted because the next line indexes the list.
  ASSERT_EQ(screen->errors.size(), 1u);
  EXPECT_EQ(screen->errors[0].code(), -100);
  // Classified before the hop, told after it: a screen that takes over meanwhile hears it.
  auto other = std::make_shared<RecordingScreen>();
  handle->qnPassport()->failWithError(PartnerError("NSURLErrorDomain", -1001));
  handle->delegate = other;
  // Still empty because delivery waits for the queue; a handle that told its delegate inside
  // failWithError would have told the first screen instead.
  EXPECT_TRUE(other->lines.empty());
  platform::runUntilIdle();
  EXPECT_EQ(other->lines, Lines{"type 2 请求超时"});
}

TEST_F(ZRRVRequestHandleTest, FormRequestsPostTheirFieldsAndAnswerOnTheMainQueue) {
  struct Case {
    std::string path;
    std::function<void(ZRRVRequestHandle::FormCompletion)> send;
    std::string body;
    std::string outcome;  // the development passport's refusal of these values
  };
  // The bodies pin the escaping. The plus and the space of "+86 138..." become %2B and %20, since
  // a bare plus in a form body reads as a space. The password "a&b=c" becomes a%26b%3Dc, so it
  // cannot split into further fields.
  const Case cases[] = {
      {"/pass/sms/quota",
       [this](auto done) { handle->checkSMSQuotaWithPhoneNumberCompleteHandler("+86 13800138000", done); },
       "userId=-1L&contentType=4000002&address=%2B86%2013800138000", "error invalid phone 10017 手机号码格式错误"},
      {"/pass/sendPhoneTicket",
       [this](auto done) { handle->sendPhoneTicketPhoneNumberCompleteHandler("", "13800138000", done); },
       "phone=13800138000&icode=", "error wrong icode 87001 您输入的验证码有误"},
      {"/pass/user/full/@phone",
       [this](auto done) {
         handle->registerAccountWithPhoneNumberPasswordSmsCodeCompleteHandler("13800138000", "a&b=c", "5566", done);
       },
       "phone=13800138000&password=a%26b%3Dc&ticket=5566", "error wrong ticket 70014 验证码错误"},
  };
  for (const Case& c : cases) {
    // A fresh outcome for each case keeps the call count from adding up across the loop.
    auto outcome = std::make_shared<FormOutcome>();
    c.send(recordInto(outcome));
    platform::runUntilIdle();
    EXPECT_EQ(outcome->calls, 1) << c.path;
    EXPECT_TRUE(outcome->onMain) << c.path;
    EXPECT_EQ(outcome->line, c.outcome) << c.path;
    auto sent = partner->requestsTo(c.path);
    // Stops the test here when nothing was sent, as the checks below read the first request.
    ASSERT_EQ(sent.size(), 1u) << c.path;
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, c.body);
    EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(sent[0].target, c.path) << "no field in the address";
  }
  // The name in the header is the real API host while the port is the test cloud's own, which
  // shows that the request keeps its intended host although it is served locally.
  EXPECT_EQ(partner->requestsTo("/pass/user/full/@phone")[0].header("Host"),
            std::string(PassportService::kApiHost) + ":" + std::to_string(partner->cloud().tlsPort()));
}

TEST_F(ZRRVRequestHandleTest, MissingFieldsFailAtOnceAndSendNothing) {
  auto quota = std::make_shared<FormOutcome>();
  // Unlike an answer from the passport, a parameter error arrives synchronously, so the outcome is
  // read without draining the queue.
  handle->checkSMSQuotaWithPhoneNumberCompleteHandler("", recordInto(quota));
  EXPECT_EQ(quota->calls, 1) << "before the call returned";
  EXPECT_EQ(quota->line, "error parameter Error 12 请求出错了");
  auto ticket = std::make_shared<FormOutcome>();
  handle->sendPhoneTicketPhoneNumberCompleteHandler("1234", "", recordInto(ticket));
  EXPECT_EQ(ticket->line, "error parameter Error 12 请求出错了");
  // Each row leaves a different field empty, which shows that phone, password and code are all
  // required. The first row spells out the tuple type that the plain braces after it rely on.
  for (const auto& [phone, password, code] : {std::tuple{"", "p", "c"}, {"1", "", "c"}, {"1", "p", ""}}) {
    auto outcome = std::make_shared<FormOutcome>();
    handle->registerAccountWithPhoneNumberPasswordSmsCodeCompleteHandler(phone, password, code, recordInto(outcome));
    EXPECT_EQ(outcome->line, "error parameter Error 12 请求出错了");
  }
  // The number is a valid one, so it is the null completion that must keep this request from being
  // sent.
  handle->checkSMSQuotaWithPhoneNumberCompleteHandler("13800138000", nullptr);
  platform::runUntilIdle();
  EXPECT_TRUE(partner->cloud().requests().empty());
}

TEST_F(ZRRVRequestHandleTest, JudgesEachShapeOfFormReply) {
  struct Case {
    std::string name;
    std::string body;
    std::string outcome;
  };
  const std::string marker = kMarker;
  std::vector<Case> all;
  // An error line ends with its classified type, and type 13 also shows its message: the reply's
  // desc followed by the code in brackets, as in 冻结(31001). A body without a code counts as a
  // success. Replies are dumped with sorted keys, which is why "a" comes before "code" in the
  // second case.
  const Case cases[] = {
      {"marked success", marker + R"({"code":0,"data":1})", R"(reply {"code":0,"data":1})"},
      {"markers anywhere", marker + R"({"code":0,)" + marker + R"("a":1})", R"(reply {"a":1,"code":0})"},
      {"registered", R"({"code":25001,"reason":"exists","desc":"any text"})", "error exists 25001 type 9"},
      {"unlisted", R"({"code":31001,"reason":"frozen","desc":"冻结"})", "error frozen 31001 type 13 冻结(31001)"},
      {"code without reason", R"({"code":10017})", "error Unkown Error 10017 type 10"},
      {"empty", "", "error Unkown Error 13 type 13 service returns structure errors(13)"},
      {"markers only", marker + marker, "error Unkown Error 13 type 13 service returns structure errors(13)"},
      {"not JSON", "<html>busy</html>", "error NSCocoaErrorDomain 3840 type 13"},
      {"an array", "[0]", "error Unkown Error 13 type 13 service returns structure errors(13)"},
      {"not UTF-8", "{\"code\":0,\"a\":\"\xff\"}",
       "error Unkown Error 13 type 13 service returns structure errors(13)"},
      {"no code", R"({"data":1})", R"(reply {"data":1})"},
      {"a negative code", R"({"code":-2,"reason":"closed","desc":"停用"})", "error closed -2 type 13 停用(-2)"},
      {"a whole code written as a fraction", R"({"code":0.0})", R"(reply {"code":0.0})"},
  };
  // A code that is no whole number is refused, as the passport refuses it.
  for (const char* code : {R"("0")", R"("ok")", "true", "null", "[0]", "{}", "0.5", "1e300", "-1e300"}) {
    // Each value is spliced in as raw JSON, giving bodies such as {"code":0.5}. The two 1e300
    // values lie far outside the range of a 64-bit integer, so a plain cast could not judge them.
    all.push_back({std::string("code ") + code, std::string(R"({"code":)") + code + "}",
                   "error Unkown Error 13 type 13 service returns structure errors(13)"});
  }
  // Puts the named cases in front of the generated ones, so that one loop judges both.
  all.insert(all.begin(), std::begin(cases), std::end(cases));
  for (const Case& c : all) {
    auto [reply, error] = ZRRVRequestHandle::formReply(c.body);
    std::string outcome;
    if (reply) outcome = "reply " + reply->dump();
    if (error) {
      // Classification is a separate step on the error, so these cases pin the error tool's types
      // together with formReply. A missing type would read as 0, which no case expects.
      const base::json classified = ZRRVErrorTool::errorDictionaryWithError(*error);
      outcome = "error " + error->domain() + " " + std::to_string(error->code()) + " type " +
                std::to_string(classified.value(ZRRVErrorTool::kErrorCodeKey, 0));
      // The JSON parse error is also type 13, but its message is left out so that the case does
      // not depend on the wording.
      if (classified.value(ZRRVErrorTool::kErrorCodeKey, 0) == 13 && error->domain() != "NSCocoaErrorDomain") {
        outcome += " " + classified.value(ZRRVErrorTool::kErrorMessageKey, std::string());
      }
    }
    EXPECT_EQ(outcome, c.outcome) << c.name;
    // Exactly one of the two must be set: a reply without an error, or an error without a reply.
    EXPECT_NE(reply.has_value(), error.has_value()) << c.name;
  }
}

TEST_F(ZRRVRequestHandleTest, BuildsFormRequestsByMethod) {
  struct Case {
    std::string method;
    std::string url;
    Fields fields;
    std::string address;
    std::optional<std::string> body;
  };
  // GET and DELETE put the fields in the address, joined by "&" when it already has a query and by
  // "?" otherwise; a field without a value is written as its bare key. POST leaves the address
  // alone and escapes each UTF-8 byte in the body. With no fields a POST body is empty but
  // present, while a GET has none.
  const Case cases[] = {
      {"GET", "https://h/p?x=1", {{"k", "v w"}, {"bare", std::nullopt}}, "https://h/p?x=1&k=v%20w&bare", std::nullopt},
      {"DELETE", "https://h/p", {{"a/b?", "1:2"}}, "https://h/p?a/b?=1%3A2", std::nullopt},
      {"GET", "https://h/p", {}, "https://h/p", std::nullopt},
      {"POST", "https://h/p", {{"k", "+@#\xe4\xbd\xa0"}}, "https://h/p", "k=%2B%40%23%E4%BD%A0"},
      {"POST", "https://h/p", {}, "https://h/p", ""},
  };
  for (const Case& c : cases) {
    auto request = ZRRVRequestHandle::requestWithMethodUrlStringParameters(c.method, c.url, c.fields);
    EXPECT_EQ(request.url, c.address) << c.method << " " << c.url;
    EXPECT_EQ(request.body, c.body) << c.method << " " << c.url;
    // The header must be present exactly when there is a body, so the empty POST still carries it.
    EXPECT_EQ(platform::net::headerValue(request.headers, "Content-Type").has_value(), c.body.has_value());
  }
}

TEST_F(ZRRVRequestHandleTest, TheProfileComesOnceThroughTheSignedRequest) {
  struct Outcome {
    int calls = 0;
    std::string line;
  };
  auto outcome = std::make_shared<Outcome>();
  // The error is read without a check when there is no data, so this relies on the completion
  // being given one of the two.
  auto record = [outcome](const std::optional<base::json>& data, const std::optional<PartnerError>& error) {
    ++outcome->calls;
    outcome->line = data ? "data " + data->dump() : "error " + error->domain() + " " + std::to_string(error->code());
  };
  EXPECT_FALSE(handle->getProfileWithAccessTokenClientIdCompleteHandler("T", "C", nullptr));
  // An empty token reports its error before the call returns, so the line is checked without
  // draining the queue.
  EXPECT_FALSE(handle->getProfileWithAccessTokenClientIdCompleteHandler("", "C", record));
  EXPECT_EQ(outcome->line, "error 参数错误 12");
  EXPECT_FALSE(handle->getProfileWithAccessTokenClientIdCompleteHandler("T", "C", record)) << "no login yet";
  platform::runUntilIdle();
  EXPECT_EQ(outcome->line, "error QNPassportErrorDomain -103");

  handle->loginWithAccountPasswordVerifyCode("alice", "wrong", "");
  platform::runUntilIdle();
  // After a failed login the call is accepted and returns true, yet it ends in the same -103 as
  // before. The return value tells whether a request was taken on, not whether it will succeed.
  EXPECT_TRUE(handle->getProfileWithAccessTokenClientIdCompleteHandler("T", "C", record));
  platform::runUntilIdle();
  EXPECT_EQ(outcome->line, "error QNPassportErrorDomain -103") << "signed out: the session's error";
  EXPECT_FALSE(handle->hasPendingProfile());

  handle->loginWithAccountPasswordVerifyCode("alice", "pass-alice-1", "");
  platform::runUntilIdle();
  // Reset because the refusals above have already been counted.
  outcome->calls = 0;
  EXPECT_TRUE(handle->getProfileWithAccessTokenClientIdCompleteHandler("T", "C", record));
  platform::runUntilIdle();
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_EQ(outcome->line, R"(data {"nickname":"Ravonia user","userId":1001})");
  const auto sent = partner->requestsTo("/user/profile").back();
  EXPECT_EQ(sent.param("clientId"), "C");
  EXPECT_EQ(sent.param("token"), "T");
  // The signature is checked for presence alone.
  EXPECT_TRUE(sent.param("signature"));

  // A refused reply is reported twice by its request: the completion hears it once.
  partner->cloud().setHandler("GET", "/user/profile", [](const devcloud::Request&) {
    // The HTTP status is 200, so the refusal has to be read from the code in the body.
    return devcloud::Reply::json(200, {{"code", 96008}, {"desc", "invalid signature"}});
  });
  outcome->calls = 0;
  EXPECT_TRUE(handle->getProfileWithAccessTokenClientIdCompleteHandler("T", "C", record));
  platform::runUntilIdle();
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_EQ(outcome->line, "error 服务器错误 96008");

  // A code that is no whole number is no success: the profile is refused, once.
  partner->cloud().setHandler("GET", "/user/profile", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, {{"code", "0"}, {"data", {{"userId", 1001}}}});
  });
  outcome->calls = 0;
  EXPECT_TRUE(handle->getProfileWithAccessTokenClientIdCompleteHandler("T", "C", record));
  platform::runUntilIdle();
  EXPECT_EQ(outcome->calls, 1);
  EXPECT_EQ(outcome->line, "error Unkown Error 13");
}

}  // namespace
