/*
 * Runs sport requests against a scripted cloud, from the local checks on inputs and headers
 * through sending and envelope parsing to storage and completion. Many tests go through run(),
 * which loads a request with a recording handle and drains the dispatch queue, so the Outcome can
 * be read as soon as it returns. Tests then compare what the cloud received with what the caller
 * got back. The closing tests use no cloud and call the static request builder and
 * KVSportNetWorkTool directly.
 */
#include "sport/KVSportNetWorkClient.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "cloud/account/KVAccountSDK.h"
#include "cloud/account/KVIDHandler.h"
#include "devcloud/RunService.h"
#include "platform/Dispatch.h"
#include "platform/net/HttpTypes.h"
#include "platform/Preferences.h"
#include "sport/KVSportBaseRequest.h"
#include "sport/KVSportPersistenceStack.h"
#include "sport/KVSportPersonBestStore.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportModel.h"
#include "sport/KVSportNetWorkTool.h"
#include "sport/KVSportStatRequest.h"
#include "sport/NSErrorKVSport.h"
#include "support/MakersCloudFixture.h"

namespace {

// What a completion handle saw. Counting calls, instead of keeping a flag, lets a test tell a
// missing completion (0) from a repeated one (2 or more).
struct Outcome {
  int calls = 0;
  std::optional<base::Error> error;
  bool onMainThread = false;
};

KVSportBaseRequest::CompleteHandle record(const std::shared_ptr<Outcome>& outcome) {
  // The handle holds its own shared pointer to the outcome, so a completion that arrives late
  // still writes to live memory.
  return [outcome](const std::shared_ptr<KVSportBaseRequest>&, const std::optional<base::Error>& error) {
    ++outcome->calls;
    outcome->error = error;
    outcome->onMainThread = platform::isMainThread();
  };
}

// A request to "/v1/sport/probe.json" that records which reply handler ran.
class ProbeRequest : public KVSportBaseRequest {
 public:
  std::string className() const override { return "ProbeRequest"; }
  std::optional<std::string> apiName() const override { return "/v1/sport/probe.json"; }
  // The three handlers all return no error through ran(), so an error that reaches the caller of a
  // ProbeRequest did not come from its handler.
  std::optional<base::Error> handleWithDictionary(const base::json&) override { return ran("dictionary"); }
  std::optional<base::Error> handleWithArray(const base::json&) override { return ran("array"); }
  std::optional<base::Error> handleSucessWithoutData() override { return ran("none"); }
  std::vector<std::string> handlers;

 private:
  std::optional<base::Error> ran(const char* name) {
    handlers.push_back(name);
    return std::nullopt;
  }
};

class KVSportNetWorkClientTest : public tarlin::test::MakersCloudTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the run service is installed on the cloud and the
    // sign-in needs it too.
    MakersCloudTest::SetUp();
    runs = devcloud::RunService::install(cloud);
    login = signIn();
  }
  void TearDown() override {
    // Observers are registered under the fixture's address, so this one call drops whatever a test
    // added. Their callbacks refer to locals of the test body and must not fire later.
    base::NotificationCenter::defaultCenter().removeObserver(this);
    MakersCloudTest::TearDown();
  }

  // Answers the probe path with a fixed body.
  void answerProbe(const std::string& body) {
    // Both methods get the same answer, so the probe is served whichever of the two it is sent
    // with. The body is captured by value because the handler stays in use after this call
    // returns.
    for (const char* method : {"GET", "POST"}) {
      cloud.setHandler(method, "/v1/sport/probe.json", [body](const devcloud::Request&) {
        devcloud::Reply reply;
        reply.body = body;
        return reply;
      });
    }
  }

  // Loads the request and drains the queue before returning, so callers can assert on the outcome
  // without waiting. It cannot be used where a request must stay in flight; those tests load by
  // hand.
  std::shared_ptr<Outcome> run(const std::shared_ptr<KVSportBaseRequest>& request) {
    auto outcome = std::make_shared<Outcome>();
    request->loadWithComplateHandle(record(outcome));
    platform::runUntilIdle();
    return outcome;
  }

  std::shared_ptr<devcloud::RunService> runs;
  devcloud::IdLogin login;
};

TEST_F(KVSportNetWorkClientTest, AStatisticsRequestCarriesTheRunServiceHeadersAndParameters) {
  runs->setStat(login.appToken.userId, KVSportPhoneRunSource, "all", "",
                base::json{{"run_time", 600}, {"calorie", 70}, {"dis", 5000}, {"count", 2}});
  auto request = std::make_shared<KVSportStatRequest>();
  request->date = "202603";  // not sent for all-time totals
  auto outcome = run(request);
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->error) << outcome->error->toString();
  EXPECT_TRUE(outcome->onMainThread);
  auto items = request->resultObject();
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].dis, 5000);
  EXPECT_EQ((*items)[0].type, KVSportStatTypeAll);
  EXPECT_EQ((*items)[0].source, std::optional<std::string>(KVSportPhoneRunSource));

  auto sent = cloud.lastRequest("/v1/sport/run/stat.json");
  ASSERT_TRUE(sent.has_value());
  // "?r=<device id>&t=<milliseconds with six decimals>&source=...&type=all"
  std::string prefix = "/v1/sport/run/stat.json?r=" + KVAccountSDK::uniqueDeviceIdentifier() + "&t=";
  // rfind with position 0 can match only at the start, so this is a "starts with" check.
  ASSERT_EQ(sent->target.rfind(prefix, 0), 0u) << sent->target;
  std::string rest = sent->target.substr(prefix.size());
  size_t point = rest.find('.');
  size_t amp = rest.find('&');
  ASSERT_NE(point, std::string::npos);
  // From the point to the ampersand there are seven characters, the point itself and six decimals,
  // as in ".000000&".
  EXPECT_EQ(amp - point, 7u) << rest;
  EXPECT_EQ(rest.substr(amp), "&source=" + std::string(KVSportPhoneRunSource) + "&type=all");
  EXPECT_EQ(sent->header("apptoken"), login.appToken.token);
  EXPECT_EQ(sent->header("appname"), KVAccountSDK::appName());
  EXPECT_EQ(sent->header("v"), "0.0");
  EXPECT_EQ(sent->header("channel"), "appstore");
  EXPECT_EQ(sent->header("device_type"), "ios_phone");
  EXPECT_EQ(sent->header("Content-Type"), "application/json");
  for (const char* name : {"callid", "country", "timezone", "lang", "cv", "Accept-Language", "User-Agent"}) {
    EXPECT_TRUE(sent->header(name).has_value()) << name;
  }
  // The dump names neither the app token nor the device identifier.
  EXPECT_EQ(console->text().find(login.appToken.token), std::string::npos);
  EXPECT_EQ(console->text().find(KVAccountSDK::uniqueDeviceIdentifier()), std::string::npos);
  EXPECT_NE(console->text().find("KVSportStatRequest"), std::string::npos);
  // A completed request must have left the client's pool.
  EXPECT_EQ(KVSportNetWorkClient::shareClient()->poolSize(), 0u);
}

TEST_F(KVSportNetWorkClientTest, MissingRequiredInputsFailBeforeAnythingIsSent) {
  struct Case {
    std::function<std::shared_ptr<KVSportBaseRequest>()> make;
    std::string name;
  };
  // An unset value and an empty string both count as missing: the month request never sets its
  // date, while the day request sets it to "". The name in each row is the parameter that the
  // error message must begin with, for example "date 必填项不能为空".
  std::vector<Case> cases = {
      {[] {
         auto r = std::make_shared<KVSportStatRequest>();
         r->type = KVSportStatTypeMonth;
         return r;
       },
       "date"},
      {[] {
         auto r = std::make_shared<KVSportStatRequest>();
         r->type = KVSportStatTypeDay;
         r->date = "";
         return r;
       },
       "date"},
      {[] { return std::make_shared<KVSportPersonalBestRequest>(); }, "uid"},
      {[] { return std::make_shared<KVSportRunPostConfigReqeust>(); }, "config"},
      {[] {
         auto r = std::make_shared<KVSportStatRequest>();
         r->source = "";
         return r;
       },
       "source"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto outcome = run(c.make());
    ASSERT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->domain, "local require parameter error");
    EXPECT_EQ(outcome->error->code, 600);
    EXPECT_EQ(outcome->error->message, c.name + " 必填项不能为空");
  }
  // The empty request lists show that the check runs before sending, not that the server turned
  // the request down.
  EXPECT_TRUE(requestsTo("/v1/sport/run/stat.json").empty());
  EXPECT_TRUE(requestsTo("/v1/sport/config.json").empty());
}

// Counts successes and keeps each error in order, for tests that hand a request straight to the
// client and have no completion handle.
struct RecordingDelegate : KVSportBaseRequestDelegate {
  void requestDidFinished(const std::shared_ptr<KVSportBaseRequest>&) override { ++finished; }
  void requestDidFailedError(const std::shared_ptr<KVSportBaseRequest>&, const base::Error& error) override {
    errors.push_back(error);
  }
  int finished = 0;
  std::vector<base::Error> errors;
};

TEST_F(KVSportNetWorkClientTest, TheClientRefusesARequestWithoutAppTokenOrApplicationName) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto request = std::make_shared<ProbeRequest>();
  request->delegate = delegate;
  // The same request is loaded twice. The first load lacks the app token; the second has a token
  // but an empty application name, so it must get past the token check and fail on the next one.
  // The errors therefore arrive in that order.
  request->apptoken = "";
  KVSportNetWorkClient::shareClient()->loadRequest(request);
  request->apptoken = "token";
  KVIDHandler::sharedInstance()->setAppName("");
  KVSportNetWorkClient::shareClient()->loadRequest(request);
  platform::runUntilIdle();
  ASSERT_EQ(delegate->errors.size(), 2u);
  EXPECT_EQ(delegate->errors[0], (base::Error{"local require header error", 601, "apptoken 必填项不能为空"}));
  EXPECT_EQ(delegate->errors[1], (base::Error{"local require header error", 601, "appname 必填项不能为空"}));
  EXPECT_EQ(delegate->finished, 0);
  EXPECT_TRUE(requestsTo("/v1/sport/probe.json").empty());
}

TEST_F(KVSportNetWorkClientTest, TheRunHostRefusesAnUnknownAppTokenAsAnAccountFailure) {
  int notes = 0;
  base::NotificationCenter::defaultCenter().addObserver(this, "network_invalidate_auth_notification",
                                                        [&notes](const base::Notification&) { ++notes; });
  auto delegate = std::make_shared<RecordingDelegate>();
  auto request = std::make_shared<KVSportStatRequest>();
  request->delegate = delegate;
  request->apptoken = "not-a-token";
  request->requestUrlString();
  KVSportNetWorkClient::shareClient()->loadRequest(request);
  platform::runUntilIdle();
  ASSERT_EQ(delegate->errors.size(), 1u);
  // One refused reply must raise one notification as well as one delegate error; listeners
  // elsewhere depend on the first, the caller on the second.
  EXPECT_EQ(notes, 1);
  // The reply's code is 0, the same code that raises the notification in the envelope table below.
  EXPECT_EQ(request->responseJson()["code"], 0);
  EXPECT_FALSE(request->resultObject().has_value());
}

TEST_F(KVSportNetWorkClientTest, TheEnvelopeDecidesHandlerAndOutcome) {
  // One row per reply body: the handlers expected to run, the error expected by the caller, and
  // whether the account notification is posted.
  struct Case {
    std::string body;
    std::vector<std::string> handlers;
    std::optional<base::Error> error;  // message compared only when not empty
    bool accountNotification;
  };
  // With code 1 the data picks the handler: a filled object or array goes to its own handler, an
  // empty array to none, and absent, null or scalar data to handleSucessWithoutData. Other numeric
  // codes are passed on as a remote error. A missing code, a code given as a string, or a top
  // level that is no object becomes -1. Text that is not JSON gives the parse error 3840, and code
  // 0 is an account failure.
  std::vector<Case> cases = {
      {R"({"code": 1, "data": []})", {}, std::nullopt, false},
      {R"({"code": 1})", {"none"}, std::nullopt, false},
      {R"({"code": 1, "data": null})", {"none"}, std::nullopt, false},
      {R"({"code": 1, "data": 7})", {"none"}, std::nullopt, false},
      {R"({"code": 1, "data": {"a": 1}})", {"dictionary"}, std::nullopt, false},
      {R"({"code": 1, "data": [1]})", {"array"}, std::nullopt, false},
      {R"({"code": 5, "message": "x"})", {}, base::Error{"remote server error", 5, "x"}, false},
      {R"({"message": "no code"})", {}, base::Error{"remote server error", -1, ""}, false},
      {R"({"code": "0", "data": null})", {}, base::Error{"remote server error", -1, ""}, false},
      {R"([1, 2])", {}, base::Error{"remote server error", -1, ""}, false},
      {"<html>", {}, base::Error{"NSCocoaErrorDomain", 3840, ""}, false},
      {R"({"code": 0, "data": null})", {}, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    answerProbe(c.body);
    std::vector<base::json> notes;
    base::NotificationCenter::defaultCenter().addObserver(
        this, "network_invalidate_auth_notification",
        [&notes](const base::Notification& note) { notes.push_back(note.userInfo()); });
    auto request = std::make_shared<ProbeRequest>();
    auto outcome = run(request);
    // Removed in each round because the callback refers to this round's notes, which end with the
    // loop body.
    base::NotificationCenter::defaultCenter().removeObserver(this);
    ASSERT_EQ(outcome->calls, 1);
    // Comparing the whole list also catches a handler that runs twice or a second handler that
    // runs after the first.
    EXPECT_EQ(request->handlers, c.handlers);
    if (c.accountNotification) {
      // For an account failure the details are checked in the notification's userInfo; the
      // caller's error only has to exist.
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0]["KVIDError"]["responseStatus"], 2001);
      ASSERT_TRUE(outcome->error);
    } else if (c.error) {
      EXPECT_TRUE(notes.empty());
      ASSERT_TRUE(outcome->error);
      EXPECT_EQ(outcome->error->domain, c.error->domain);
      EXPECT_EQ(outcome->error->code, c.error->code);
      if (!c.error->message.empty()) {
        EXPECT_EQ(outcome->error->message, c.error->message);
      }
      EXPECT_NE(console->text().find("request error:"), std::string::npos);
    } else {
      EXPECT_FALSE(outcome->error);
      EXPECT_TRUE(notes.empty());
    }
  }
}

TEST_F(KVSportNetWorkClientTest, ARefusedAppTokenIsVerifiedAndTheRequestIsNotSentAgain) {
  answerProbe(R"({"code": 103001, "message": "m"})");
  auto outcome = run(std::make_shared<ProbeRequest>());
  ASSERT_EQ(outcome->calls, 1);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(*outcome->error, (base::Error{"remote server error", 103001, "m"}));
  // A count of one shows that the refusal was passed to the caller without a second attempt.
  EXPECT_EQ(requestsTo("/v1/sport/probe.json").size(), 1u);
}

using KVSportSignedOutTest = tarlin::test::MakersCloudTest;

// Uses the base fixture directly, without the sign-in that KVSportNetWorkClientTest::SetUp adds.
TEST_F(KVSportSignedOutTest, SignedOutRequestsFailAtOnceWithTheAccountNotification) {
  int notes = 0;
  base::NotificationCenter::defaultCenter().addObserver(this, "network_invalidate_auth_notification",
                                                        [&notes](const base::Notification&) { ++notes; });
  auto outcome = std::make_shared<Outcome>();
  // This fixture has no run() helper, so the load and the drain are written out. Nothing reaches
  // the cloud, yet the completion must still come, and only once.
  std::make_shared<KVSportStatRequest>()->loadWithComplateHandle(record(outcome));
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->error);
  EXPECT_EQ(notes, 1);
  EXPECT_TRUE(requestsTo("/v1/sport/run/stat.json").empty());
}

TEST_F(KVSportNetWorkClientTest, LoadsAtTheSameInstantAllComplete) {
  answerProbe(R"({"code": 1})");
  std::vector<std::shared_ptr<Outcome>> outcomes;
  auto request = std::make_shared<ProbeRequest>();
  auto other = std::make_shared<ProbeRequest>();
  // Each load gets its own outcome, so if one request pushed the other out of the pool, its
  // missing completion would show as a count of 0.
  for (const auto& r : {request, other}) {
    outcomes.push_back(std::make_shared<Outcome>());
    r->loadWithComplateHandle(record(outcomes.back()));
  }
  EXPECT_EQ(request->uniqueIdentifier(), other->uniqueIdentifier());  // the clock stood still
  platform::runUntilIdle();
  for (const auto& outcome : outcomes) {
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->error);
  }
  EXPECT_EQ(requestsTo("/v1/sport/probe.json").size(), 2u);
  EXPECT_EQ(KVSportNetWorkClient::shareClient()->poolSize(), 0u);

  // A second load of the same object is sent again.
  tarlin::test::virtualClock().advance(0.001);
  auto again = run(request);
  EXPECT_EQ(again->calls, 1);
  EXPECT_EQ(requestsTo("/v1/sport/probe.json").size(), 3u);
}

TEST_F(KVSportNetWorkClientTest, CancellingEndsTheRequestsInFlightAndEmptiesThePool) {
  // Holds back the replies on this path, which keeps requests in flight until they are cancelled.
  auto gate = cloud.hold("GET", "/v1/sport/run/stat.json");
  auto client = KVSportNetWorkClient::shareClient();
  auto first = std::make_shared<KVSportStatRequest>();
  auto firstOutcome = std::make_shared<Outcome>();
  first->loadWithComplateHandle(record(firstOutcome));
  // Waits until the request has reached the cloud, so that the cancel hits one really in flight
  // and not one still on its way out.
  ASSERT_TRUE(gate->waitForArrivals(1));
  EXPECT_EQ(client->poolSize(), 1u);
  first->cancel();
  // The pool is emptied by the cancel itself, before the queue runs; the completion with the
  // cancelled error follows during the drain below.
  EXPECT_EQ(client->poolSize(), 0u);
  platform::runUntilIdle();
  ASSERT_EQ(firstOutcome->calls, 1);
  ASSERT_TRUE(firstOutcome->error);
  EXPECT_EQ(firstOutcome->error->code, platform::net::kURLErrorCancelled);

  std::vector<std::shared_ptr<Outcome>> outcomes;
  for (int64_t type : {KVSportStatTypeAll, KVSportStatTypeAll}) {
    auto request = std::make_shared<KVSportStatRequest>();
    request->type = type;
    outcomes.push_back(std::make_shared<Outcome>());
    request->loadWithComplateHandle(record(outcomes.back()));
  }
  // Arrivals add up over the life of the gate: the cancelled request counts as 1, and these two
  // make 3.
  ASSERT_TRUE(gate->waitForArrivals(3));
  EXPECT_EQ(client->poolSize(), 2u);
  client->cancelAllRequests();
  EXPECT_EQ(client->poolSize(), 0u);
  platform::runUntilIdle();
  for (const auto& outcome : outcomes) {
    ASSERT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code, platform::net::kURLErrorCancelled);
  }
  // Opened only after the assertions, so no held reply could have completed a request in place of
  // the cancel.
  gate->open();

  // A new session serves the next load.
  cloud.restoreHandler("GET", "/v1/sport/run/stat.json");
  // Cancelling everything must leave the shared client usable: a fresh load has to succeed.
  EXPECT_FALSE(run(std::make_shared<KVSportStatRequest>())->error);
}

TEST_F(KVSportNetWorkClientTest, PersonalBestsAreStoredBeforeTheCompletionAndEmptyRepliesStoreNothing) {
  std::string folder = home() + "/Documents/" + login.appToken.userId;
  // The folder must exist and the persistence stack must point to it before any load, because the
  // request's results are written there and read back through KVSportPersonBestStore.
  std::filesystem::create_directories(folder);
  KVSportPersistenceStack::sharedInstance()->setupStoreDirectoryURLFileNameModelURL(folder, "KVSportModel",
                                                                                    KVSportModel::bundleModelURL());
  // No personal bests are set for this user yet. The request succeeds, but it has no result object
  // and leaves the store empty.
  auto empty = std::make_shared<KVSportPersonalBestRequest>();
  empty->uid = login.appToken.userId;
  auto emptyOutcome = run(empty);
  EXPECT_FALSE(emptyOutcome->error);
  EXPECT_FALSE(empty->resultObject().has_value());
  EXPECT_TRUE(KVSportPersonBestStore().fetchAllItems().empty());

  // The second element has no trackid and a null pace and must still be accepted, which is why two
  // items are expected.
  runs->setPersonalBests(login.appToken.userId, base::json::parse(R"([{"trackid": 1772409600, "pb_type": 1,
      "pb_data": "5k", "run_time": 1500, "dis": 5000, "pace": 0.3}, {"pb_type": 2, "pace": null}])"));
  size_t storedAtCompletion = 0;
  int calls = 0;
  auto request = std::make_shared<KVSportPersonalBestRequest>();
  request->uid = login.appToken.userId;
  // The store is read inside the completion, so the count shows what was already written at that
  // moment. Capturing locals by reference works because the queue is drained below, before they go
  // out of scope.
  request->loadWithComplateHandle([&](const auto&, const auto& error) {
    EXPECT_FALSE(error);
    ++calls;
    storedAtCompletion = KVSportPersonBestStore().fetchAllItems().size();
  });
  platform::runUntilIdle();
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(storedAtCompletion, 2u);
  EXPECT_EQ(request->resultObject()->size(), 2u);
  EXPECT_EQ(cloud.lastRequest("/v1/sport/run/personal_best.json")->paramOr("uid"), login.appToken.userId);

  // A reply with a malformed element fails whole: nothing more is stored.
  runs->setPersonalBests(login.appToken.userId, base::json::parse(R"([{"pb_type": 3}, "junk"])"));
  auto broken = std::make_shared<KVSportPersonalBestRequest>();
  broken->uid = login.appToken.userId;
  auto brokenOutcome = run(broken);
  EXPECT_TRUE(brokenOutcome->error);
  EXPECT_EQ(KVSportPersonBestStore().fetchAllItems().size(), 2u);
}

TEST_F(KVSportNetWorkClientTest, TheConfigurationGoesUpAsAFormAndComesBack) {
  auto post = std::make_shared<KVSportRunPostConfigReqeust>();
  // The numeric type does not go out as a number: 5 is sent as "walk".
  post->type = 5;
  // The quotes, spaces and ampersand test the form escaping; a bare "&" would end the config
  // parameter early and cut the value short.
  post->config = R"({"voice": true, "unit": "km & more"})";
  auto posted = run(post);
  EXPECT_FALSE(posted->error);
  auto sent = cloud.lastRequest("/v1/sport/config.json");
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(sent->paramOr("type"), "walk");
  EXPECT_EQ(sent->paramOr("config"), *post->config);

  auto get = std::make_shared<KVSportRunGetConfigReqeust>();
  get->type = KVSportConfigTypeWalk;
  EXPECT_FALSE(run(get)->error);
  EXPECT_EQ(get->resultObject(), post->config);
  // Nothing was posted for this type. That is a success with an empty result, not an error.
  auto bike = std::make_shared<KVSportRunGetConfigReqeust>();
  bike->type = KVSportConfigTypeBike;
  EXPECT_FALSE(run(bike)->error);
  EXPECT_EQ(bike->resultObject(), std::nullopt);
}

TEST(KVSportNetWorkClientRequestTest, BuildsQueriesAndBodiesByMethod) {
  struct Case {
    // Numeric method, turned into its name by methodStringWithMethod. It also decides where the
    // parameters go.
    uint64_t method;
    std::string url;
    base::json parameters;
    std::string expectedUrl;
    std::optional<std::string> body;
  };
  base::json none;
  // Methods 0 and 3 put the parameters in the URL, joined with "&" if it already has a query and
  // "?" if not; 1 and 2 put them in the body. Keys come out sorted, so source precedes trackid
  // although it is given second. A null value leaves the bare key, as in "&k". "a b" becomes
  // "a%20b", and in "x/y:z" only the colon is escaped. Method 1 without parameters gets an empty
  // body, which differs from no body at all.
  std::vector<Case> cases = {
      {0,
       "http://h/p?r=d&t=1.000000",
       {{"trackid", 5}, {"source", "s"}},
       "http://h/p?r=d&t=1.000000&source=s&trackid=5",
       std::nullopt},
      {3, "http://h/p", {{"k", nullptr}, {"a b", "x/y:z"}}, "http://h/p?a%20b=x/y%3Az&k", std::nullopt},
      {1, "http://h/p?r=d", none, "http://h/p?r=d", ""},
      {2, "http://h/p", {{"config", "{\"a\":1}"}}, "http://h/p", "config=%7B%22a%22%3A1%7D"},
      {0, "http://h/p", none, "http://h/p", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto request = KVSportNetWorkClient::requestWithMethodUrlStringParameters(c.method, c.url, c.parameters);
    EXPECT_EQ(request.url, c.expectedUrl);
    EXPECT_EQ(request.body, c.body);
    EXPECT_EQ(request.method, *KVSportNetWorkClient::methodStringWithMethod(c.method));
    auto contentType = platform::net::headerValue(request.headers, "Content-Type");
    // The content type is set exactly when there is a body, and an empty body counts as one.
    EXPECT_EQ(contentType.has_value(), c.body.has_value());
    if (contentType) {
      EXPECT_EQ(*contentType, "application/x-www-form-urlencoded");
    }
    EXPECT_EQ(request.timeoutSeconds, 15);
  }
  // A number without a method gives no string. The loop above may dereference the result only
  // because its rows stay within 0 to 3.
  EXPECT_FALSE(KVSportNetWorkClient::methodStringWithMethod(5).has_value());
}

TEST(KVSportNetWorkToolTest, LanguagesAndTheirWeights) {
  struct Case {
    const char* language;
    const char* sent;
  };
  // Traditional Chinese keeps a region: HK gives "zh_HK", even with a further suffix, while TW or
  // no region gives "zh_TW". Simplified Chinese shrinks to "zh", and the other tags here pass
  // through unchanged.
  for (Case c : {Case{"zh-Hant-HK", "zh_HK"}, Case{"zh-Hant-HK-x", "zh_HK"}, Case{"zh-Hant-TW", "zh_TW"},
                 Case{"zh-Hant", "zh_TW"}, Case{"zh-Hans-CN", "zh"}, Case{"en-GB", "en-GB"}, Case{"zh", "zh"}}) {
    EXPECT_EQ(KVSportNetWorkTool::systemLanguageForLanguage(c.language), c.sent) << c.language;
  }
  // Eight languages are stored but six are sent. The weight falls by 0.1 per place from 1, so the
  // sixth, "f", gets 0.5 and "g" and "h" are dropped.
  platform::Preferences::standard().setObjectForKey(base::json::array({"a", "b", "c", "d", "e", "f", "g", "h"}),
                                                    "AppleLanguages");
  auto headers = KVSportNetWorkTool::defaultHTTPHeaders();
  EXPECT_EQ(platform::net::headerValue(headers, "Accept-Language"),
            "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5");
  EXPECT_EQ(KVSportNetWorkTool::systemLanguage(), "a");
  // The standard preferences are shared by the whole process, so the key is removed to keep it
  // from changing the headers in other tests.
  platform::Preferences::standard().removeObjectForKey("AppleLanguages");
}

TEST(KVSportNetWorkToolTest, EscapingInChunksSplitsNoCharacter) {
  // Composed sequences straddle the 50-character chunk boundaries.
  std::string flag = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";  // two regional indicators
  std::string accented = "e\xCC\x81";                     // e + combining acute
  // After 49 letters the flag starts at position 50, so a plain cut after 50 would fall inside it.
  // The later rows cover characters that stay as they are, characters that must be escaped, and
  // empty input.
  std::vector<std::string> texts = {std::string(49, 'a') + flag + "b", std::string(48, 'x') + accented + accented,
                                    "plain-._~/?", "a&b=c d:#[]@!$'()*+,;", ""};
  for (const std::string& text : texts) {
    std::string escaped = KVSportNetWorkTool::percentEscapedStringFromString(text);
    // Decoding must give back the exact input; a character lost or damaged at a chunk boundary
    // would show here.
    EXPECT_EQ(base::percentDecoded(escaped), text);
    for (char c : escaped) {
      // The percent sign is allowed because it introduces each escape. The cast is needed because
      // isalnum is undefined for negative char values.
      bool allowed = std::isalnum(static_cast<unsigned char>(c)) || std::string("-._~/?%").find(c) != std::string::npos;
      EXPECT_TRUE(allowed) << escaped;
    }
  }
  // The round trip would also pass if nothing were escaped, so this pins the exact output: & is
  // %26, = is %3D, a space is %20 and : is %3A.
  EXPECT_EQ(KVSportNetWorkTool::percentEscapedStringFromString("a&b=c d:"), "a%26b%3Dc%20d%3A");
}

}  // namespace
