/*
 * Checks the blocking client of the statistics service: how it builds forms, judges replies,
 * retries and logs. Replies and forms are tested as plain functions, the rest over HTTPS against a
 * loopback service. There a request runs on the fixture's own queue, so the test thread stays free
 * to hold replies and move the virtual clock. The result codes tell the cases apart: 0 is
 * accepted, -1 means the attempts ran out, -2 no network, -3 a failed certificate, -5 a refusal or
 * bad input, and -6 an unreadable reply.
 */
#include "stats/RvANetworkUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"
#include "devcloud/DevCloud.h"
#include "devcloud/StatService.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/Sync.h"
#include "platform/net/CurlHttpTransport.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/HttpTypes.h"
#include "stats/RvStatCoreParam.h"
#include "support/TestSupport.h"

namespace {

using devcloud::StatService;

TEST(RvStatReplyJudgementTest, TurnsEachReplyIntoItsCodeAndOutput) {
  struct Case {
    std::string body;
    RvStatResultCode code;
    base::json output;
  };
  // The status must be exactly the text "ok": "OK" and the number 1 count as refusals. An accepted
  // reply hands over its data if that is an object, and nothing otherwise. A refusal hands over
  // the whole reply, so the caller can see the reason. An empty object, another kind of JSON and
  // text that isn't JSON all give -6.
  const Case cases[] = {
      {R"({"status":"ok","data":{"ban_time":0,"delay":61000}})", 0, {{"ban_time", 0}, {"delay", 61000}}},
      {R"({"status":"ok"})", 0, base::json::object()},
      {R"({"status":"ok","data":{}})", 0, base::json::object()},
      {R"({"status":"ok","data":[1,2]})", 0, base::json::object()},
      {R"({"status":"ok","data":"text"})", 0, base::json::object()},
      {R"({"status":"error","reason":"x"})", -5, {{"status", "error"}, {"reason", "x"}}},
      {R"({"status":"OK"})", -5, {{"status", "OK"}}},
      {R"({"status":1,"data":{"a":1}})", -5, {{"status", 1}, {"data", {{"a", 1}}}}},
      {R"({"result":"ok"})", -5, {{"result", "ok"}}},
      {"{}", -6, base::json::object()},
      {"[]", -6, base::json::object()},
      {"[{\"status\":\"ok\"}]", -6, base::json::object()},
      {"\"ok\"", -6, base::json::object()},
      {"<html><body>502 Bad Gateway</body></html>", -6, base::json::object()},
      {"", -6, base::json::object()},
      {R"({"status":"ok",)", -6, base::json::object()},
  };
  for (const Case& c : cases) {
    // Starts as an empty object for each case, because the judgement adds to what is already
    // there.
    base::json output = base::json::object();
    EXPECT_EQ(RvANetworkUtils::judgeReply(c.body, output), c.code) << c.body;
    EXPECT_EQ(output, c.output) << c.body;
  }
}

TEST(RvStatReplyJudgementTest, MergesIntoWhatTheOutputHolds) {
  // Data from the reply overwrites a key of the same name and leaves the others, so delay goes
  // from 1 to 2 while keep stays. An unreadable reply changes nothing.
  base::json output{{"keep", 1}, {"delay", 1}};
  EXPECT_EQ(RvANetworkUtils::judgeReply(R"({"status":"ok","data":{"delay":2}})", output), 0);
  EXPECT_EQ(output, (base::json{{"keep", 1}, {"delay", 2}}));
  base::json unchanged{{"keep", 1}};
  EXPECT_EQ(RvANetworkUtils::judgeReply("not json", unchanged), -6);
  EXPECT_EQ(unchanged, (base::json{{"keep", 1}}));
}

TEST(RvStatReplyJudgementTest, RefusesNestingDeeperThanTheParserAllows) {
  base::json output = base::json::object();
  // The lists alone reach the limit, and the object around them adds one more level. The brackets
  // are balanced and the status is "ok", so depth is the one reason left for refusing it.
  std::string deep =
      R"({"status":"ok","x":)" + std::string(base::kMaxJsonDepth, '[') + std::string(base::kMaxJsonDepth, ']') + "}";
  EXPECT_EQ(RvANetworkUtils::judgeReply(deep, output), -6);
}

TEST(RvStatFormTest, FormsAndQueriesEscapeAllButTheSafeCharacters) {
  // Fields come out in the order of their names, whatever order they were given in, and the number
  // 12 is written as text.
  EXPECT_EQ(RvANetworkUtils::formBody({{"app_key", "k"}, {"stat_value", R"([{"a b":"c&d=e"}])"}, {"n", 12}}),
            "app_key=k&n=12&stat_value=%5B%7B%22a%20b%22%3A%22c%26d%3De%22%7D%5D");
  // Escaping works byte by byte, so one Chinese character turns into three escapes. The tilde is
  // escaped too, while the hyphen, dot and underscore stay as they are.
  EXPECT_EQ(RvANetworkUtils::formBody({{"k~", "\xE4\xB8\xAD-._"}}), "k%7E=%E4%B8%AD-._");
  EXPECT_EQ(RvANetworkUtils::formBody(base::json::array()), "");

  std::string url = "https://a.example/x";
  // Extends the address in place, with the question mark in front of the first parameter. The last
  // argument switches escaping on or off, as the space in "1 2" shows.
  RvANetworkUtils::appendURLParamInputInfoEncode(url, {{"a", "1 2"}, {"b", "/"}}, true);
  EXPECT_EQ(url, "https://a.example/x?a=1%202&b=%2F");
  url = "u";
  RvANetworkUtils::appendURLParamInputInfoEncode(url, {{"a", "1 2"}}, false);
  EXPECT_EQ(url, "u?a=1 2");
}

// The loopback statistics service over HTTPS, its authority trusted, the
// client's root pointed at it. Requests block their caller, so they run on a
// queue of the test's own.
class RvANetworkUtilsTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    service = StatService::install(cloud);
    ASSERT_TRUE(cloud.startTls().ok());
    RvStatServiceConfig config;
    config.root = cloud.tlsBaseUrl();
    config.caCertificates = cloud.caCertificatePem();
    // Tests move the virtual clock by this same value to make a request time out, so the two must
    // stay equal.
    config.timeoutSeconds = kTimeout;
    RvANetworkUtils::setServiceConfig(config);
    queue = platform::DispatchQueue::create("test.stat.request");
  }
  void TearDown() override {
    // Work still queued is run before the service stops, so that it doesn't meet a closed port.
    platform::runUntilIdle();
    cloud.stop();
    TempHome::TearDown();
  }

  // What one request leaves behind. The test and the queued block both hold it, so it stays valid
  // if the test returns before the request is over.
  struct Pending {
    platform::Event done;
    // 99 isn't among the codes these tests expect, so it shows a request that hasn't finished.
    std::atomic<RvStatResultCode> code{99};
    base::json output = base::json::object();
  };
  // Starts one request; wait on `done` for its result.
  std::shared_ptr<Pending> start(const char* selector, const base::json& input) {
    auto pending = std::make_shared<Pending>();
    queue->async([pending, selector, input] {
      // Blocks this queue until the request is over. Code and output are both written before done
      // is set, so they may be read after waiting on it without a lock.
      pending->code = RvANetworkUtils::sharedNetworkSingleton()->doPerformRequestDictInputDictOutput(selector, input,
                                                                                                     pending->output);
      pending->done.set();
    });
    return pending;
  }
  RvStatResultCode perform(const char* selector, const base::json& input) {
    // Runs one request to its end and copies its output into the fixture's output, which therefore
    // belongs to the latest call. A test that has to act while the request is in flight uses
    // start() instead.
    auto pending = start(selector, input);
    pending->done.wait();
    output = pending->output;
    return pending->code;
  }
  size_t arrivals(const std::string& path) const { return service->forms(path).size(); }

  static constexpr double kTimeout = 30;
  devcloud::DevCloud cloud;
  std::shared_ptr<StatService> service;
  std::shared_ptr<platform::DispatchQueue> queue;
  base::json output;
  const base::json form{{"app_key", "key-1"}, {"device_id", "d"}, {"stat_value", "[{\"page\":\"run log\"}]"}};
};

TEST_F(RvANetworkUtilsTest, EachOperationPostsItsFormToItsPath) {
  struct Case {
    const char* selector;
    const char* path;
  };
  const Case cases[] = {{RvANetworkUtils::kSendStatMessage, StatService::kStatsPath},
                        {RvANetworkUtils::kSendNetRequestMessage, StatService::kNetworkPath},
                        {RvANetworkUtils::kSendCrashReport, StatService::kCrashPath}};
  for (const Case& c : cases) {
    EXPECT_EQ(perform(c.selector, form), 0) << c.selector;
    // The plain "ok" reply carries no data, so the output stays empty.
    EXPECT_EQ(output, base::json::object()) << c.selector;
    // The count is asserted before the first form is read, since indexing an empty list would be
    // invalid.
    ASSERT_EQ(arrivals(c.path), 1u) << c.selector;
    EXPECT_EQ(service->forms(c.path)[0],
              (devcloud::Fields{{"app_key", "key-1"}, {"device_id", "d"}, {"stat_value", "[{\"page\":\"run log\"}]"}}));
    auto request = cloud.lastRequest(c.path);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  }
}

TEST_F(RvANetworkUtilsTest, TheNetworkReportsReplyCarriesTheServicesSettings) {
  // The ban time is one hour past 1772409600, which gives the 1772413200 expected in the output.
  service->setNetworkControl({1772409600 + 3600.0, 5000, 61000});
  EXPECT_EQ(perform(RvANetworkUtils::kSendNetRequestMessage, {{"time", "1"}, {"net_value", "[]"}}), 0);
  EXPECT_EQ(output, (base::json{{"ban_time", 1772413200.0}, {"sample_rate", 5000}, {"delay", 61000}}));
}

TEST_F(RvANetworkUtilsTest, RefusalsAndBodiesThatAreNotJsonGiveTheirCodes) {
  // The form carries "key-1", so the service now turns it away and its reason reaches the caller.
  service->setAppKey("key-2");
  EXPECT_EQ(perform(RvANetworkUtils::kSendStatMessage, form), -5);
  EXPECT_EQ(output, (base::json{{"status", "error"}, {"reason", "unknown app_key"}}));

  struct Case {
    int status;
    std::string body;
    RvStatResultCode code;
  };
  // The body decides, not the HTTP status: a 500 with "ok" is a success, and a 404 with readable
  // JSON is an ordinary refusal.
  const Case cases[] = {
      {502, "<html><body>Bad Gateway</body></html>", -6},
      {200, "<html><body>Maintenance</body></html>", -6},
      {200, "", -6},
      {200, "{}", -6},
      {500, R"({"status":"ok"})", 0},
      {404, R"({"status":"fail","reason":"gone"})", -5},
  };
  for (const Case& c : cases) {
    service->answerRaw(StatService::kStatsPath, c.status, c.body);
    EXPECT_EQ(perform(RvANetworkUtils::kSendStatMessage, form), c.code) << c.status << " " << c.body;
  }
  // One request with the unknown key and six raw answers make 7, so even the unreadable replies
  // were asked for just once.
  EXPECT_EQ(arrivals(StatService::kStatsPath), 7u) << "a reply is never retried";
}

TEST_F(RvANetworkUtilsTest, BadInputAndNoNetworkSendNothing) {
  // An empty object, a list and null are all refused as input, and so is a selector that names no
  // operation.
  EXPECT_EQ(perform(RvANetworkUtils::kSendStatMessage, base::json::object()), -5);
  EXPECT_EQ(perform(RvANetworkUtils::kSendStatMessage, base::json::array({1})), -5);
  EXPECT_EQ(perform(RvANetworkUtils::kSendStatMessage, nullptr), -5);
  EXPECT_EQ(perform("sendSomething:", form), -5);
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  EXPECT_EQ(perform(RvANetworkUtils::kSendStatMessage, form), -2);
  // A wrong selector still gives -5 while offline, where a good request gives -2.
  EXPECT_EQ(perform("sendSomething:", form), -5) << "the input is judged before the network";
  EXPECT_EQ(output, base::json::object());
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(RvANetworkUtilsTest, ThreeTimeOutsGiveMinusOneAfterExactlyThreeRequests) {
  // The service takes the requests but holds back its answers, so a timeout is the one way for an
  // attempt to end.
  auto gate = cloud.hold("POST", StatService::kStatsPath);
  auto pending = start(RvANetworkUtils::kSendStatMessage, form);
  for (size_t attempt = 1; attempt <= 3; ++attempt) {
    // The clock may move only once the attempt has arrived. Moved earlier, the time would pass
    // before that request was waiting, and its timeout would not run out.
    ASSERT_TRUE(gate->waitForArrivals(attempt)) << attempt;
    tarlin::test::virtualClock().advance(kTimeout);
  }
  // The result is awaited while the gate is still shut, so no late answer can get in. Opening it
  // afterwards releases the held handlers before the service is stopped.
  pending->done.wait();
  EXPECT_EQ(pending->code, -1);
  EXPECT_EQ(pending->output, base::json::object());
  gate->open();
  EXPECT_EQ(cloud.requests().size(), 3u);
}

TEST_F(RvANetworkUtilsTest, OneTimeOutThenAnAnswerGivesItsCodeAfterTwoRequests) {
  auto gate = cloud.makeGate();
  // Held by a shared pointer because the handler stays with the service, which outlives this
  // test's local variables.
  auto calls = std::make_shared<std::atomic<int>>(0);
  cloud.setHandler("POST", StatService::kNetworkPath, [this, gate, calls](const devcloud::Request& request) {
    // Holds the first request and lets later ones through, so the retry is answered at once.
    if (++*calls == 1) gate->wait();
    return cloud.defaultReply(request);
  });
  // Settings without a value are left out of the reply, which is why the output holds delay alone.
  service->setNetworkControl({std::nullopt, std::nullopt, 120000});
  auto pending = start(RvANetworkUtils::kSendNetRequestMessage, form);
  ASSERT_TRUE(gate->waitForArrivals(1));
  tarlin::test::virtualClock().advance(kTimeout);
  pending->done.wait();
  gate->open();
  EXPECT_EQ(pending->code, 0);
  EXPECT_EQ(pending->output, (base::json{{"delay", 120000}}));
  EXPECT_EQ(*calls, 2);
}

TEST_F(RvANetworkUtilsTest, AnUntrustedCertificateFailsAtOnceWithoutRetry) {
  RvStatServiceConfig config = RvANetworkUtils::serviceConfig();
  // Without the loopback authority the client can't verify the certificate, so the connection
  // fails before a request is sent.
  config.caCertificates.clear();
  RvANetworkUtils::setServiceConfig(config);
  EXPECT_EQ(perform(RvANetworkUtils::kSendStatMessage, form), -3);
  EXPECT_TRUE(cloud.requests().empty()) << "nothing reached the service";
}

// Counts the requests it forwards.
class CountingTransport final : public platform::net::ForwardingHttpTransport {
 public:
  using ForwardingHttpTransport::ForwardingHttpTransport;
  std::shared_ptr<platform::net::HttpTask> dataTask(platform::net::HttpRequest request,
                                                    Completion completion) override {
    // Counts before forwarding, so an attempt that never connects is counted as well. The service
    // couldn't show these, as nothing reaches it.
    ++count;
    return ForwardingHttpTransport::dataTask(std::move(request), std::move(completion));
  }
  std::atomic<int> count{0};
};

TEST_F(RvANetworkUtilsTest, ARefusedConnectionIsTriedThreeTimes) {
  // Started just to obtain a port and a certificate, then stopped, so connecting to its address is
  // refused.
  devcloud::DevCloud closed;
  ASSERT_TRUE(closed.startTls().ok());
  RvStatServiceConfig config = RvANetworkUtils::serviceConfig();
  config.root = closed.tlsBaseUrl();
  closed.stop();  // nobody listens on its port any more
  RvANetworkUtils::setServiceConfig(config);
  platform::net::CurlHttpTransport::Settings settings;
  // Completions arrive on a queue of their own, because the queue that made the request is blocked
  // waiting for them.
  settings.deliveryQueue = platform::DispatchQueue::create("test.stat.delivery");
  auto counting = std::make_shared<CountingTransport>(std::make_shared<platform::net::CurlHttpTransport>(settings));
  RvANetworkUtils::setTransport(counting);
  EXPECT_EQ(perform(RvANetworkUtils::kSendStatMessage, form), -1);
  // A refused connection is retried like a timeout, but it fails by itself, so the clock needn't
  // be moved.
  EXPECT_EQ(counting->count, 3);
}

TEST_F(RvANetworkUtilsTest, TheRootIsKeptFromItsFirstUse) {
  auto network = RvANetworkUtils::sharedNetworkSingleton();
  // This first call fixes the root. The configuration set below comes too late for this object, so
  // a new address doesn't redirect a client already in use.
  const std::string root = network->getURLPerfix();
  EXPECT_EQ(root, cloud.tlsBaseUrl());
  RvStatServiceConfig config = RvANetworkUtils::serviceConfig();
  config.root = "https://elsewhere.example";
  RvANetworkUtils::setServiceConfig(config);
  EXPECT_EQ(network->getURLPerfix(), root);
  EXPECT_EQ(RvANetworkUtils::sharedNetworkSingleton(), network);
}

TEST_F(RvANetworkUtilsTest, ConsoleLinesShowNeitherTheAppKeyNorTheDeviceIdentifier) {
  const std::string id = RvStatCoreParam::getDeviceID();
  ASSERT_FALSE(id.empty());
  // The identifier appears twice, as a field of its own and inside the text of another field, so
  // masking by field name alone would not be enough.
  const base::json sent{
      {"app_key", "SECRET-KEY"}, {"device_id", id}, {"stat_value", "[{\"key\":\"IMEI\",\"value\":\"" + id + "\"}]"}};
  auto capture = platform::Console::capture();
  EXPECT_EQ(perform(RvANetworkUtils::kSendStatMessage, sent), 0);
  EXPECT_EQ(perform(RvANetworkUtils::kSendCrashReport, sent), 0);
  // Makes the service repeat the identifier in its reason, to check that replies are masked as
  // well as requests.
  service->refuse(StatService::kNetworkPath, "error", "device " + id + " banned");
  EXPECT_EQ(perform(RvANetworkUtils::kSendNetRequestMessage, sent), -5);

  const auto lines = capture.lines();
  // Two of the three operations write four lines each: the name, the input, the reply and a
  // separator. The crash report adds none, which makes 8.
  ASSERT_EQ(lines.size(), 8u) << capture.text() << "the crash report writes nothing";
  EXPECT_EQ(lines[0], "sendStatMessage:");
  // The application key is removed together with its name, while the device identifier is replaced
  // by asterisks.
  EXPECT_EQ(base::json::parse(lines[1]),
            (base::json{{"device_id", "******"}, {"stat_value", "[{\"key\":\"IMEI\",\"value\":\"******\"}]"}}));
  EXPECT_EQ(lines[2], R"({"status":"ok"})");
  EXPECT_EQ(lines[3], "-----");
  EXPECT_EQ(lines[4], "sendNetRequestMessage:");
  EXPECT_EQ(lines[6], R"({"reason":"device ****** banned","status":"error"})");
  EXPECT_EQ(lines[7], "-----");
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("SECRET-KEY"), std::string::npos) << line;
    EXPECT_EQ(line.find(id), std::string::npos) << line;
  }
  // The masking applies to the console copy alone. The key is the first field here because the
  // form is sorted by name.
  EXPECT_EQ(service->forms(StatService::kStatsPath)[0][0],
            (std::pair<std::string, std::string>{"app_key", "SECRET-KEY"}))
      << "the key still reaches the service";
}

TEST_F(RvANetworkUtilsTest, AnErrorIsLoggedAsTheReplyLine) {
  auto gate = cloud.hold("POST", StatService::kStatsPath);
  // Capturing begins before the request starts, so the first attempt's lines are included.
  auto capture = platform::Console::capture();
  auto pending = start(RvANetworkUtils::kSendStatMessage, form);
  for (size_t attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(gate->waitForArrivals(attempt));
    tarlin::test::virtualClock().advance(kTimeout);
  }
  pending->done.wait();
  gate->open();
  const auto lines = capture.lines();
  // Each of the three attempts writes its own four lines, giving 12. Index 2 is the reply line of
  // the first attempt, where the error takes the place of a body.
  ASSERT_EQ(lines.size(), 12u) << capture.text();
  EXPECT_NE(lines[2].find("NSURLErrorDomain"), std::string::npos) << lines[2];
  // -1001 is the URL loading system's code for a request that timed out.
  EXPECT_NE(lines[2].find("-1001"), std::string::npos) << lines[2];
}

}  // namespace
