/*
 * Pins down how the network task turns replies into completions and what it puts on the wire. The
 * envelope tests feed handleReply and checkResponseValidCode directly. The others send GET, POST
 * and upload calls to the loopback cloud, whose /v1/test reply is set through answer() or a
 * handler, and then pump the main queue. The record() completion and a notification observer store
 * what they receive, so a test can check the result, whether a refused login was announced, and in
 * which order. Tests that send an app token call signIn() first.
 */
#include "cloud/network/KVBaseNetworkTask.h"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/MakersCloudFixture.h"
#include "base/Calendar.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/account/KVIDKeyChainStore.h"
#include "cloud/network/KVNetworkApiClient.h"
#include "devcloud/Envelope.h"
#include "foundation/KVUserInfo.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace {

using tarlin::test::MakersCloudTest;

// The completion overwrites the other fields but adds to calls, so an Outcome used for two replies
// shows the second one and a count of 2.
struct Outcome {
  int calls = 0;
  bool success = false;
  std::optional<std::string> message;
  base::json data;
  int64_t code = 0;
  bool onMainThread = false;
  size_t notesBefore = 0;  // notifications posted before the completion ran
};

class KVBaseNetworkTaskTest : public MakersCloudTest {
 protected:
  void SetUp() override {
    MakersCloudTest::SetUp();
    // Each notification is kept as its user info, so a test can count them and look into the
    // KVIDError entry.
    base::NotificationCenter::defaultCenter().addObserver(
        this, kNetworkInvalidateAuthNotification,
        [this](const base::Notification& note) { notes.push_back(note.userInfo()); });
  }

  KVBaseNetworkTask::Completion record(std::shared_ptr<Outcome> outcome) {
    // The closure shares ownership of the outcome, so a reply that arrives after the request call
    // has returned still has a valid target. notesBefore takes the number of notifications at the
    // moment of completion: 0 there and 1 afterwards proves that the completion came first.
    return
        [this, outcome](bool success, const std::optional<std::string>& message, const base::json& data, int64_t code) {
          ++outcome->calls;
          outcome->success = success;
          outcome->message = message;
          outcome->data = data;
          outcome->code = code;
          outcome->onMainThread = platform::isMainThread();
          outcome->notesBefore = notes.size();
        };
  }

  // The envelope the endpoint "/v1/test" answers from now on.
  void answer(base::json body) {
    // GET and POST answer alike and with HTTP status 200, so the envelope alone decides between
    // success and failure.
    cloud.setHandler("GET", "/v1/test", [body](const devcloud::Request&) { return devcloud::Reply::json(200, body); });
    cloud.setHandler("POST", "/v1/test", [body](const devcloud::Request&) { return devcloud::Reply::json(200, body); });
  }

  std::string url() const { return appHost() + "v1/test"; }

  std::vector<base::json> notes;
};

// A message of nullopt means that the completion got none, and an empty notified means that no
// notification may be posted.
struct EnvelopeCase {
  const char* name;
  base::json reply;
  bool success;
  std::optional<std::string> message;
  base::json data;
  int64_t code;
  std::optional<uint64_t> notified;  // status of the notification posted after the completion
};

TEST_F(KVBaseNetworkTaskTest, EnvelopesMapOntoTheCompletionByTheirCode) {
  base::json conflict = {{"code", "0108"}, {"mutime", "2026-03-01 10:00:00"}, {"mutime_long", 1772359200000}};
  // Success is code 1, as a number or as text, or a reply with neither code nor message. A failure
  // drops its data, so the {1} beside code 5 arrives as null. Code 0 is a refused login: the
  // completion gets 2 with 2001 as data, or 3 with 2002 when the reply's data holds 0108, and the
  // notification carries the same status.
  const std::vector<EnvelopeCase> cases = {
      {"success with null data", {{"code", 1}, {"data", nullptr}}, true, "ok", nullptr, 1, {}},
      {"success without data", {{"code", 1}}, true, "ok", nullptr, 1, {}},
      {"code as text", {{"code", "1"}, {"data", {{"a", 1}}}}, true, "ok", {{"a", 1}}, 1, {}},
      {"neither code nor message", base::json::object(), true, "ok", nullptr, 1, {}},
      {"empty body", nullptr, true, "ok", nullptr, 1, {}},
      {"null code and message", {{"code", nullptr}, {"message", nullptr}}, true, "ok", nullptr, 1, {}},
      {"top-level array", {1, 2}, true, "ok", {1, 2}, 1, {}},
      {"message without code", {{"message", "x"}}, false, "x", nullptr, -1, {}},
      {"failure with null message", {{"code", 5}, {"message", nullptr}}, false, std::nullopt, nullptr, 5, {}},
      {"failure with message", {{"code", 5}, {"message", "bad"}, {"data", {1}}}, false, "bad", nullptr, 5, {}},
      {"message that is a number", {{"code", 7}, {"message", 42}}, false, "42", nullptr, 7, {}},
      {"conflicting login", {{"code", 0}, {"data", conflict}}, false, "其他设备登录", 2002, 3, 2002},
      {"refused login without data", {{"code", 0}, {"data", nullptr}}, false, "需要重新登录", 2001, 2, 2001},
      {"refused app token", {{"code", 0}, {"data", {{"error_code", "0102"}}}}, false, "需要重新登录", 2001, 2, 2001},
      {"code 0 as text", {{"code", "0"}}, false, "需要重新登录", 2001, 2, 2001},
  };
  for (const EnvelopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    notes.clear();
    auto outcome = std::make_shared<Outcome>();
    // The true lets code 0 count as a refused login, and the upload case further down passes
    // false. The reply is handled inside the call, so the queue need not be pumped before the
    // checks.
    KVBaseNetworkTask::handleReply(c.reply, std::nullopt, true, record(outcome));
    ASSERT_EQ(outcome->calls, 1);
    EXPECT_EQ(outcome->success, c.success);
    EXPECT_EQ(outcome->message, c.message);
    EXPECT_EQ(outcome->data, c.data);
    EXPECT_EQ(outcome->code, c.code);
    if (c.notified) {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(outcome->notesBefore, 0u) << "the notification comes after the completion";
      EXPECT_EQ(notes[0]["KVIDError"]["responseStatus"], *c.notified);
    } else {
      EXPECT_TRUE(notes.empty());
    }
  }
}

TEST_F(KVBaseNetworkTaskTest, TheConflictNotificationCarriesTheOtherSignInTime) {
  base::json reply = {{"code", 0},
                      {"data", {{"code", "0108"}, {"mutime", "2026-03-01 10:00:00"}, {"mutime_long", 1772359200000}}}};
  // A null completion is allowed here, and the notification is still posted.
  KVBaseNetworkTask::handleReply(reply, std::nullopt, true, nullptr);
  ASSERT_EQ(notes.size(), 1u);
  const base::json& item = notes[0]["KVIDError"];
  EXPECT_EQ(item["responseStatus"], 2002);
  // The text 0108 arrives as the number 108, while the time of the other sign-in is carried both
  // as text and as milliseconds.
  EXPECT_EQ(item["code"], 108);
  EXPECT_EQ(item["mutime_long"], 1772359200000.0);
  EXPECT_EQ(item["mutime"], "2026-03-01 10:00:00");
  EXPECT_EQ(item["NSError"]["domain"], "BusinessSever ID Error");
}

TEST_F(KVBaseNetworkTaskTest, RepliesThatAreNoEnvelopeFailWithAMessageAndNeverSignOut) {
  // In nlohmann's brace lists, a list made up of pairs that start with text becomes an object and
  // any other list an array. The code {{"x", 1}} is therefore an object and {0} an array.
  const std::vector<base::json> replies = {
      "text", 12, true, {{"code", "abc"}}, {{"code", true}}, {{"code", 0.5}}, {{"code", {{"x", 1}}}}, {{"code", {0}}}};
  // A loose conversion would turn some of these into real codes: 0.5 cut to 0 would be a refused
  // login, and true taken as 1 a success. Each must give -1 instead, with no notification.
  for (const base::json& reply : replies) {
    SCOPED_TRACE(reply.dump());
    auto outcome = std::make_shared<Outcome>();
    KVBaseNetworkTask::handleReply(reply, std::nullopt, true, record(outcome));
    ASSERT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(outcome->code, -1);
    ASSERT_TRUE(outcome->message);
    // The message has to quote what could not be read: the code alone when the reply is an object,
    // otherwise the whole reply.
    EXPECT_NE(outcome->message->find(reply.is_object() ? reply["code"].dump() : reply.dump()), std::string::npos)
        << *outcome->message;
  }
  EXPECT_TRUE(notes.empty());
  // A code with a message of its own keeps that message.
  auto outcome = std::make_shared<Outcome>();
  KVBaseNetworkTask::handleReply({{"code", "x"}, {"message", "why"}}, std::nullopt, true, record(outcome));
  EXPECT_EQ(outcome->message, "why");
}

TEST_F(KVBaseNetworkTaskTest, TransportErrorsAndUploadsCodeZeroAreOrdinaryFailures) {
  auto outcome = std::make_shared<Outcome>();
  // The transport error's own text and code become the completion's message and code.
  KVBaseNetworkTask::handleReply(nullptr, base::Error{platform::net::kURLErrorDomain, -1001, "The request timed out."},
                                 true, record(outcome));
  EXPECT_FALSE(outcome->success);
  EXPECT_EQ(outcome->message, "The request timed out.");
  EXPECT_TRUE(outcome->data.is_null());
  EXPECT_EQ(outcome->code, -1001);

  // With false, code 0 stays a plain failure: the completion gets 0 and no message, without the
  // 2001 of a refused login, and nothing is posted.
  KVBaseNetworkTask::handleReply({{"code", 0}, {"data", nullptr}}, std::nullopt, false, record(outcome));
  EXPECT_FALSE(outcome->success);
  EXPECT_EQ(outcome->message, std::nullopt);
  EXPECT_TRUE(outcome->data.is_null());
  EXPECT_EQ(outcome->code, 0);
  EXPECT_TRUE(notes.empty());
}

TEST_F(KVBaseNetworkTaskTest, EnvelopeCheckSetsTheCodeOnlyWhereTheRulesSay) {
  struct Case {
    base::json reply;
    bool valid;
    int64_t code;  // 99 stands for "not set"
  };
  // Text is read up to the first character that is no digit, after skipping leading blanks, so "
  // 12abc" gives 12. The number 3.0 gives 3. Both are invalid, because 1 is the only code here
  // that counts as success.
  for (const Case& c : std::vector<Case>{{{1}, true, 99},
                                         {base::json::object(), true, 99},
                                         {nullptr, true, 99},
                                         {{{"message", "m"}}, false, -1},
                                         {{{"code", 1}}, true, 1},
                                         {{{"code", "  12abc"}}, false, 12},
                                         {{{"code", 3.0}}, false, 3},
                                         {{{"code", -4}}, false, -4}}) {
    // The 99 shows whether the call wrote to code at all. Replies with neither code nor message
    // leave it alone, so a caller that reads the code afterwards has to set it beforehand.
    int64_t code = 99;
    EXPECT_EQ(KVBaseNetworkTask::checkResponseValidCode(c.reply, &code), c.valid) << c.reply.dump();
    EXPECT_EQ(code, c.code) << c.reply.dump();
  }
}

TEST_F(KVBaseNetworkTaskTest, AGetCarriesTheCommonHeadersInOrderAndThePublicParameters) {
  // "r" is the MD5 of the device identifier; "abc" has a well-known digest.
  ASSERT_TRUE(handler()->keyChainStore().setStringForKey("abc", KVIDKeyChainStore::kDeviceIdentifierKey).ok());
  devcloud::IdLogin login = signIn();
  answer(devcloud::envelope(1, "ok", {{"n", 1}}));
  auto outcome = std::make_shared<Outcome>();
  KVBaseNetworkTask task;
  // The caller passes a t of its own to show that the public parameter wins: the query below has
  // the clock's milliseconds in its place, while memberId is kept.
  auto started = task.GETParametersNeedAppTokenCompeletion(url(), base::json{{"memberId", "5"}, {"t", "caller"}}, true,
                                                           record(outcome));
  EXPECT_TRUE(started) << "a fresh token starts the request at once";
  platform::runUntilIdle();

  ASSERT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->success);
  EXPECT_EQ(outcome->data, (base::json{{"n", 1}}));
  EXPECT_TRUE(outcome->onMainThread);
  auto request = cloud.lastRequest("/v1/test");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->query, (devcloud::Fields{{"memberId", "5"},
                                              {"r", "900150983cd24fb0d6963f7d28e17f72"},
                                              {"t", "1772409600000"},
                                              {"userid", login.appToken.userId}}));
  EXPECT_EQ(headersNamed(*request, tarlin::test::kLayerHeaderNames),
            (devcloud::Fields{{"appname", "com.korva.borvale"},
                              {"callid", "1772409600000"},
                              {"country", "US"},
                              {"timezone", "Asia/Shanghai"},
                              {"lang", "en_US"},
                              {"channel", "appstore"},
                              {"appplatform", "ios_phone"},
                              {"cv", "1_1.4.1"},
                              {"v", "1.0"},
                              {"apptoken", login.appToken.token}}));
}

TEST_F(KVBaseNetworkTaskTest, APostSendsItsParametersAsAFormAfterTheCommonHeaders) {
  devcloud::IdLogin login = signIn();
  // The header rule turns this language into zh_CN, which is checked at the end.
  base::setLocalizationLanguage("zh-Hans");
  answer(devcloud::envelope(1, "ok", nullptr));
  KVBaseNetworkTask task;
  auto outcome = std::make_shared<Outcome>();
  // The space and the ampersand need escaping in a form body: a bare ampersand would end the field
  // after "a b".
  task.POSTParametersNeedAppTokenCompeletion(url(), base::json{{"name", "a b&c"}}, true, record(outcome));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  auto request = cloud.lastRequest("/v1/test");
  ASSERT_TRUE(request);
  // The public parameters travel in the body together with the caller's, so the URL has no query
  // at all.
  EXPECT_TRUE(request->query.empty());
  EXPECT_EQ(request->param("name"), "a b&c");
  EXPECT_EQ(request->param("userid"), login.appToken.userId);
  EXPECT_EQ(request->param("t"), "1772409600000");
  auto headers = headersNamed(*request, tarlin::test::kLayerHeaderNames);
  // Content-Type has to come after apptoken, behind the whole common set.
  EXPECT_EQ(headerNames(headers),
            (std::vector<std::string>{"appname", "callid", "country", "timezone", "lang", "channel", "appplatform",
                                      "cv", "v", "apptoken", "Content-Type"}));
  EXPECT_EQ(request->header("lang"), "zh_CN");
  EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(KVBaseNetworkTaskTest, ARequestForASignedInUserAfterSignOutIsNotSentButAnswered) {
  auto console = platform::Console::capture();
  auto outcome = std::make_shared<Outcome>();
  KVBaseNetworkTask task;
  // Nobody has signed in, so there is no token to send and false is the immediate answer. The
  // DELETE call shows that a null completion is accepted on this path too.
  EXPECT_FALSE(task.GETParametersNeedAppTokenCompeletion(url(), std::nullopt, true, record(outcome)));
  EXPECT_FALSE(task.DELETEParametersNeedAppTokenCompeletion(url(), std::nullopt, true, nullptr));
  EXPECT_EQ(outcome->calls, 0) << "answered later, not inside the call";
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->success);
  EXPECT_EQ(outcome->message, "Not logged in");
  // The completion sees the same 2001 and 2 as after a refusal by the cloud, but no notification
  // is posted in this case.
  EXPECT_EQ(outcome->data, 2001);
  EXPECT_EQ(outcome->code, 2);
  EXPECT_TRUE(outcome->onMainThread);
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(requestsTo("/v1/test").empty());
  EXPECT_NE(console.text().find("Not logged in"), std::string::npos);
}

// A request that needs no app token asks for none: signed out, it still goes
// out, without the token header, and nothing is posted.
TEST_F(KVBaseNetworkTaskTest, ARequestThatNeedsNoTokenGoesOutSignedOutWithoutOne) {
  answer(devcloud::envelope(1, "ok", {{"n", 2}}));
  auto outcome = std::make_shared<Outcome>();
  KVBaseNetworkTask task;
  EXPECT_TRUE(task.GETParametersNeedAppTokenCompeletion(url(), base::json{{"w", "750"}}, false, record(outcome)));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->success);
  EXPECT_EQ(outcome->data, (base::json{{"n", 2}}));
  EXPECT_TRUE(notes.empty());
  auto request = cloud.lastRequest("/v1/test");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->param("w"), "750");
  EXPECT_FALSE(request->header("apptoken"));
  EXPECT_EQ(request->header("appname"), "com.korva.borvale");
}

TEST_F(KVBaseNetworkTaskTest, AStaleAppTokenIsRenewedFirstAndTheRequestCarriesTheNewOne) {
  devcloud::IdLogin login = signIn();
  answer(devcloud::envelope(1, "ok", nullptr));
  // 6,000 of the 7,200 seconds gone: under a quarter of the lifetime is left.
  tarlin::test::virtualClock().setNow(base::Date{tarlin::test::kStartDate.secondsSince1970 + 6000});
  auto outcome = std::make_shared<Outcome>();
  KVBaseNetworkTask task;
  // False means only that the request did not start inside the call. It waits for the renewed
  // token and then succeeds, unlike the signed-out case, where false comes with no request at all.
  EXPECT_FALSE(task.GETParametersNeedAppTokenCompeletion(url(), std::nullopt, true, record(outcome)));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->success);
  auto issued = cloud.accounts().lastIssuedToken(devcloud::TokenKind::App);
  ASSERT_TRUE(issued);
  EXPECT_NE(issued->token, login.appToken.token);
  EXPECT_EQ(cloud.lastRequest("/v1/test")->header("apptoken"), issued->token);
}

TEST_F(KVBaseNetworkTaskTest, TheCloudsRefusalOfTheTokenSignsOutThroughTheNotification) {
  signIn();
  // The endpoint checks the token of each request itself and answers with the cloud's own refusal
  // when the check fails.
  cloud.setHandler("GET", "/v1/test", [this](const devcloud::Request& request) {
    devcloud::AppTokenCheck check = cloud.checkAppToken(request);
    return check.ok() ? devcloud::envelopeReply(1, "ok", nullptr) : check.refusal;
  });
  // Expires the tokens on the cloud's side only. The test's clock is not moved, so the client
  // still takes its token for fresh and sends it without renewing it.
  cloud.accounts().expireTokens(devcloud::TokenKind::App);
  auto outcome = std::make_shared<Outcome>();
  // The task is a temporary that is gone at the end of this statement, before the queue is pumped,
  // so the request must not depend on the object that started it.
  KVBaseNetworkTask().GETParametersNeedAppTokenCompeletion(url(), std::nullopt, true, record(outcome));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->success);
  EXPECT_EQ(outcome->data, 2001);
  EXPECT_EQ(outcome->code, 2);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0]["KVIDError"]["code"], 102);
}

TEST_F(KVBaseNetworkTaskTest, StatusAndParseFailuresReachTheCompletionWithTheirCodes) {
  signIn();
  // The body claims success with code 1, so the expected failure can come only from the HTTP
  // status.
  cloud.setHandler("GET", "/v1/test", [](const devcloud::Request&) {
    return devcloud::Reply{500, {}, R"({"code":1})", "application/json"};
  });
  // Here the status is fine and the body is not JSON, so the failure comes from the parser and
  // carries the serializer's code.
  cloud.setHandler("POST", "/v1/test", [](const devcloud::Request&) {
    return devcloud::Reply{200, {}, "<html>busy</html>", "text/html"};
  });
  auto status = std::make_shared<Outcome>();
  auto parse = std::make_shared<Outcome>();
  KVBaseNetworkTask task;
  task.GETParametersNeedAppTokenCompeletion(url(), std::nullopt, true, record(status));
  task.POSTParametersNeedAppTokenCompeletion(url(), std::nullopt, true, record(parse));
  platform::runUntilIdle();
  ASSERT_EQ(status->calls, 1);
  EXPECT_FALSE(status->success);
  EXPECT_EQ(status->code, platform::net::kURLErrorBadServerResponse);
  ASSERT_EQ(parse->calls, 1);
  EXPECT_FALSE(parse->success);
  EXPECT_EQ(parse->code, KVJSONResponseSerializer::kPropertyListReadCorruptError);
  EXPECT_TRUE(notes.empty());
}

TEST_F(KVBaseNetworkTaskTest, AMultipartUploadSendsFieldsAndTheFileAndTakesCodeZeroAsAFailure) {
  devcloud::IdLogin login = signIn();
  std::string path = home() + "/photo.jpg";
  // The length is given because the bytes include a zero, at which a plain C string would end
  // after two bytes. Finding all 7 in the body shows that the file goes out unaltered.
  std::string bytes("\xFF\xD8\x00jpeg", 7);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // upload reads it.
  std::ofstream(path, std::ios::binary) << bytes;
  answer(devcloud::envelope(0, "refused", nullptr));
  auto outcome = std::make_shared<Outcome>();
  KVBaseNetworkTask task;
  EXPECT_FALSE(task.UploadFileParametersCompeletionFileDict(
      url(), base::json{{"kind", "avatar"}}, record(outcome),
      {{"filepath", path}, {"filename", "me.jpg"}, {"filetype", "image/jpeg"}, {"fileservicename", "file"}}));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->success);
  EXPECT_EQ(outcome->message, "refused");
  // An upload's code 0 stays 0 and keeps the cloud's message. It isn't turned into the 2 and 2001
  // of a refused login, and nothing is posted.
  EXPECT_EQ(outcome->code, 0);
  EXPECT_TRUE(notes.empty());

  auto request = cloud.lastRequest("/v1/test");
  ASSERT_TRUE(request);
  std::string type = request->header("Content-Type").value_or("");
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u);
  // The boundary is picked by the sender, so it is read back from the header to rebuild the parts
  // as they should appear in the body.
  std::string boundary = type.substr(type.find('=') + 1);
  // A part is the boundary after two dashes, its header line, an empty line and the value, each
  // ended by CR LF. Searching for the whole text also checks that the value stands under the right
  // name.
  auto field = [&](const std::string& name, const std::string& value) {
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  const std::string& body = request->body;
  EXPECT_NE(body.find(field("kind", "avatar")), std::string::npos);
  // The GET and POST tests expect the same moment as 1772409600000.
  EXPECT_NE(body.find(field("t", "1772409600")), std::string::npos) << "seconds, not milliseconds";
  EXPECT_NE(body.find(field("userid", login.appToken.userId)), std::string::npos);
  EXPECT_NE(body.find(field("r", KVBaseNetworkTask::md5(KVAccountSDK::uniqueDeviceIdentifier()))), std::string::npos);
  EXPECT_NE(body.find("name=\"file\"; filename=\"me.jpg\"\r\nContent-Type: image/jpeg\r\n\r\n" + bytes + "\r\n"),
            std::string::npos);
  EXPECT_EQ(request->header("apptoken"), login.appToken.token);

  // An unreadable file leaves the form without a file part.
  task.UploadFileParametersCompeletionFileDict(url(), std::nullopt, nullptr, {{"filepath", home() + "/missing.jpg"}});
  platform::runUntilIdle();
  // The upload has to be sent even without its file: had it not been, lastRequest would return the
  // first one, whose body does contain a filename.
  EXPECT_EQ(cloud.lastRequest("/v1/test")->body.find("filename="), std::string::npos);
}

TEST_F(KVBaseNetworkTaskTest, PublicParametersAreElevenEntriesWithTheirOwnLanguageRule) {
  signIn();
  base::json dict = base::json::object();
  KVBaseNetworkTask::addPublicParameterToDict(&dict);
  // Eleven holds for a locale with a region. The next test gets ten without one.
  EXPECT_EQ(dict.size(), 11u);
  for (const char* key :
       {"appname", "userid", "callid", "country", "timezone", "device_type", "cv", "v", "device", "channel", "lang"}) {
    EXPECT_TRUE(dict.contains(key)) << key;
  }
  EXPECT_EQ(dict["device_type"], "ios_phone");
  EXPECT_EQ(dict["device"].get<std::string>().rfind("ios_", 0), 0u);
  EXPECT_EQ(dict["lang"], "en");
  EXPECT_EQ(dict["userid"], KVUserInfo::defaultUserInfo()->getUserId());

  // Only an object can take the entries. An array has to stay empty, and a null pointer has to be
  // tolerated.
  base::json notAnObject = base::json::array();
  KVBaseNetworkTask::addPublicParameterToDict(&notAnObject);
  KVBaseNetworkTask::addPublicParameterToDict(nullptr);
  EXPECT_TRUE(notAnObject.empty());

  struct Case {
    const char* language;
    const char* header;
    const char* parameter;
  };
  // The two rules agree on Chinese and part elsewhere: Korean is ko_KR in the header but en as a
  // parameter, and English is en_US against en. French has no entry of its own and gets the
  // English value in both.
  for (const Case& c :
       {Case{"zh-Hans", "zh_CN", "zh_CN"}, Case{"zh-Hant", "zh_TW", "zh_TW"}, Case{"zh-Hant-HK", "zh_HK", "zh_HK"},
        Case{"ko", "ko_KR", "en"}, Case{"en", "en_US", "en"}, Case{"fr", "en_US", "en"}}) {
    EXPECT_EQ(KVBaseNetworkTask::headerLanguage(c.language), c.header) << c.language;
    EXPECT_EQ(KVBaseNetworkTask::publicParameterLanguage(c.language), c.parameter) << c.language;
  }
}

TEST_F(KVBaseNetworkTaskTest, ALocaleWithoutARegionLeavesTheCountryOut) {
  // The default locale is shared beyond this test, so it is put back as soon as both results are
  // taken and before they are checked.
  base::Calendar::setDefaultLocale("en");
  platform::net::HttpHeaders headers = KVBaseNetworkTask::setClientHeaderWithApptoken(std::nullopt);
  base::json dict = base::json::object();
  KVBaseNetworkTask::addPublicParameterToDict(&dict);
  base::Calendar::setDefaultLocale(tarlin::test::kLocale);
  EXPECT_FALSE(platform::net::headerValue(headers, "country"));
  EXPECT_FALSE(platform::net::headerValue(headers, "apptoken")) << "no token, no header";
  // The GET test lists ten common headers, and without country and apptoken eight remain.
  EXPECT_EQ(headers.size(), 8u);
  EXPECT_FALSE(dict.contains("country"));
  EXPECT_EQ(dict.size(), 10u);
}

TEST_F(KVBaseNetworkTaskTest, Md5IsLowercaseHexOfTheUtf8Bytes) {
  EXPECT_EQ(KVBaseNetworkTask::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  // The same digest appears in the GET test as the r parameter, where the device identifier is set
  // to abc.
  EXPECT_EQ(KVBaseNetworkTask::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(KVBaseNetworkTask::md5("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
}

}  // namespace
