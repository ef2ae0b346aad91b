/*
 * Sends every kind of discovery request to an in-process development cloud and checks what goes
 * out on the wire and what comes back to the caller's block. A request's callback writes its
 * arguments into a shared Outcome, and the main queue is then run until idle, so the assertions
 * read a finished result. The rule that turns a reply into success or failure is also tested on
 * its own, without a cloud. A test that expects a request to leave the application signs in first,
 * because without a token the block is called with a failure and nothing is sent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devcloud/DiscoveryService.h"
#include "devcloud/Envelope.h"
#include "discovery/KVDiscoveryNetwork.h"
#include "platform/Dispatch.h"
#include "support/MakersCloudFixture.h"

namespace {

using nlohmann::json;
using Shape = KVDiscoveryNetwork::Shape;

// Holds the arguments of the block's latest call. The count lets a test tell a block that was
// never called, or called twice, from one called once.
struct Outcome {
  int calls = 0;
  bool success = false;
  std::string message;
  json data;
  int64_t code = 0;
  bool onMainThread = false;
};

// The block holds the outcome by shared pointer, so a late reply can still write to it after the
// caller has let go. The thread is read inside the block because it is the calling thread that
// matters, not the one that made the request.
KVDiscoveryNetwork::Block record(const std::shared_ptr<Outcome>& outcome) {
  return [outcome](bool success, const std::string& message, const json& data, int64_t code) {
    ++outcome->calls;
    outcome->success = success;
    outcome->message = message;
    outcome->data = data;
    outcome->code = code;
    outcome->onMainThread = platform::isMainThread();
  };
}

class KVDiscoveryNetworkTest : public tarlin::test::MakersCloudTest {
 protected:
  void SetUp() override {
    MakersCloudTest::SetUp();
    // The base set-up has to come first; the service is then added to the cloud, and the tests use
    // the returned handle to force replies and to read who has authorised what.
    service = devcloud::DiscoveryService::install(cloud);
  }

  // Runs one request to its completion.
  std::shared_ptr<Outcome> run(const std::function<void(KVDiscoveryNetwork&, KVDiscoveryNetwork::Block)>& send) {
    auto outcome = std::make_shared<Outcome>();
    // The network object dies at the end of this statement, before the queue runs, so a reply must
    // reach the block without the caller keeping the object alive. Going through make_unique gives
    // an lvalue, which the non-const reference parameter needs.
    send(*std::make_unique<KVDiscoveryNetwork>(), record(outcome));
    platform::runUntilIdle();
    return outcome;
  }

  std::shared_ptr<devcloud::DiscoveryService> service;
};

// The judge sees only the shape, the request's own result and the data. A list may be empty, a
// nonEmptyList may not, and a dictionary must be an object. Of a good dictionary only the
// redirect_url text is handed on, or null when there is none; refused data is handed on unchanged.
TEST(KVDiscoveryNetworkJudgeTest, TheDataMustHaveTheOperationsShape) {
  struct Case {
    const char* name;
    Shape shape;
    bool requestSucceeded;
    json data;
    bool success;
    json handed;
  };
  // A pair in double braces builds a JSON object, so {{"a", 1}} is {"a": 1} and fails as a list,
  // while json::array({1}) is [1] and fails as a dictionary. The two failed requests show that a
  // fitting shape cannot turn a failure into a success.
  const Case cases[] = {
      {"empty banner list", Shape::list, true, json::array(), true, json::array()},
      {"empty update list", Shape::nonEmptyList, true, json::array(), false, json::array()},
      {"update list", Shape::nonEmptyList, true, json::array({{{"4", 1}}}), true, json::array({{{"4", 1}}})},
      {"campaigns as a dictionary", Shape::list, true, {{"a", 1}}, false, {{"a", 1}}},
      {"redirect text", Shape::dictionary, true, {{"redirect_url", "https://x/y"}}, true, "https://x/y"},
      {"empty authorisation", Shape::dictionary, true, json::object(), true, nullptr},
      {"no authorisation data", Shape::dictionary, true, nullptr, false, nullptr},
      {"authorisation as a list", Shape::dictionary, true, json::array({1}), false, json::array({1})},
      {"failed request keeps its data", Shape::list, false, 2001, false, 2001},
      {"failed request with a list", Shape::list, false, json::array(), false, json::array()},
  };
  for (const Case& c : cases) {
    const auto outcome = KVDiscoveryNetwork::judge(c.shape, c.requestSucceeded, c.data);
    EXPECT_EQ(outcome.success, c.success) << c.name;
    EXPECT_EQ(outcome.message, c.success ? "ok" : "fail") << c.name;
    EXPECT_EQ(outcome.data, c.handed) << c.name;
  }
}

TEST_F(KVDiscoveryNetworkTest, EachRequestGoesToItsPathWithItsParametersAndConsoleLine) {
  const devcloud::IdLogin login = signIn();
  struct Case {
    const char* method;
    const char* path;
    std::function<void(KVDiscoveryNetwork&, KVDiscoveryNetwork::Block)> send;
    // Only the parameters this request adds to the common ones; empty for requests that add none,
    // and then the parameter loop below checks nothing.
    devcloud::Fields own;
    const char* console;
  };
  // The update list travels as JSON text, so the same string is expected back as the parameter's
  // value, not a parsed array.
  const std::string updateArray = R"([{"type":4,"total_id":0}])";
  const Case cases[] = {
      {"GET",
       "/v1/discover/data/updates.json",
       [&](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetUpdateListWithBlock(updateArray, b); },
       {{"updateArray", updateArray}},
       "get update list = "},
      {"GET",
       "/v1/discover/data/banners.json",
       [](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetBannerList(b); },
       {},
       "get banner list = "},
      {"GET",
       "/v1/discover/data/third_parties.json",
       [](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetThirdpartyList(b); },
       {},
       "get thirdparty list = "},
      {"GET",
       "/v1/discover/data/activities.json",
       [](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetActivityList(b); },
       {},
       "get activity list = "},
      {"GET",
       "/v1/discover/data/shoppings.json",
       [](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetShoppingList(b); },
       {},
       "get shopping list = "},
      {"GET",
       "/v1/discover/data/all.json",
       [](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetDataList(b); },
       {},
       "get  all data list = "},
      {"POST",
       "/v1/discover/thirdparty/auth.json",
       [](KVDiscoveryNetwork& n, auto b) { n.authorizeThirdPartyWithThirdPartyIdWithCallBack("201", b); },
       {{"third_party_id", "201"}, {"userid", login.appToken.userId}},
       "autorize third party list = "},
      {"POST",
       "/v1/discover/thirdparty/cancle_auth.json",
       [](KVDiscoveryNetwork& n, auto b) { n.authorizeCancelThirdPartyWithThirdPartyIdWithCallBack("201", b); },
       {{"third_party_id", "201"}, {"userid", login.appToken.userId}},
       "authorize cancel thirdparty = "},
  };
  // The order of the cases matters: service 201 is authorised by the case before the one that
  // cancels it. The signed-in user is the same throughout.
  for (const Case& c : cases) {
    auto outcome = run(c.send);
    // A fatal check, because the remaining fields still hold their defaults if the block was never
    // called.
    ASSERT_EQ(outcome->calls, 1) << c.path;
    EXPECT_TRUE(outcome->success) << c.path << " " << outcome->data;
    EXPECT_EQ(outcome->message, "ok") << c.path;
    EXPECT_EQ(outcome->code, 1) << c.path;
    EXPECT_TRUE(outcome->onMainThread) << c.path;
    auto request = cloud.lastRequest(c.path);
    ASSERT_TRUE(request) << c.path;
    EXPECT_EQ(request->method, c.method) << c.path;
    EXPECT_EQ(request->header("apptoken"), login.appToken.token) << c.path;
    for (const auto& [key, value] : c.own) EXPECT_EQ(request->param(key), value) << c.path << " " << key;
    // The line carries the reply's data (the dictionary, for the authorisations).
    const std::string text = console->text();
    // The code is searched for from the label onwards, so the text of an earlier request in the
    // same console cannot satisfy the check.
    const size_t line = text.find(c.console);
    ASSERT_NE(line, std::string::npos) << c.path;
    EXPECT_NE(text.find(",code = 1", line), std::string::npos) << c.path;
  }
  // The authorisation of 201 was undone by the last case, so the user's set is empty again.
  EXPECT_EQ(service->authorised(login.appToken.userId), std::set<int64_t>{});
}

TEST_F(KVDiscoveryNetworkTest, ListsArriveAsTheServerKeepsThem) {
  const devcloud::IdLogin login = signIn();
  auto banners = run([](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetBannerList(b); });
  ASSERT_TRUE(banners->data.is_array());
  ASSERT_EQ(banners->data.size(), 2u);
  EXPECT_EQ(banners->data[0]["banner_id"], 101);
  // The image address is absolute and begins with the address of the cloud that answered.
  EXPECT_EQ(banners->data[0]["bg_img_url"], cloud.baseUrl() + "/discover/images/banner-101.png");

  auto authorised =
      run([](KVDiscoveryNetwork& n, auto b) { n.authorizeThirdPartyWithThirdPartyIdWithCallBack("201", b); });
  // The block gets the redirect address itself as a string, not the dictionary that carried it.
  EXPECT_EQ(authorised->data, cloud.baseUrl() + "/web/thirdparty/201/authorized");
  EXPECT_EQ(service->authorised(login.appToken.userId), std::set<int64_t>{201});
  // The list is fetched after the authorisation, so its first entry must already report the new
  // status.
  auto services = run([](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetThirdpartyList(b); });
  EXPECT_EQ(services->data[0]["authorization_status"], 1);
  run([](KVDiscoveryNetwork& n, auto b) { n.authorizeCancelThirdPartyWithThirdPartyIdWithCallBack("201", b); });
  EXPECT_EQ(service->authorised(login.appToken.userId), std::set<int64_t>{});
}

// Success and code are separate results: a reply of the wrong shape fails but still hands on code
// 1, while a refusal hands on the server's own code.
TEST_F(KVDiscoveryNetworkTest, RepliesOfTheWrongShapeOrCodeFail) {
  signIn();
  struct Case {
    const char* name;
    const char* path;
    int code;
    json data;
    std::function<void(KVDiscoveryNetwork&, KVDiscoveryNetwork::Block)> send;
    bool success;
    // Differs from the reply's data in two cases: an empty authorisation object arrives as null,
    // and so does the list sent along with the refusal.
    json handed;
    int64_t handedCode;
  };
  const Case cases[] = {
      {"empty banners", "/v1/discover/data/banners.json", 1, json::array(),
       [](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetBannerList(b); }, true, json::array(), 1},
      {"empty update list", "/v1/discover/data/updates.json", 1, json::array(),
       [](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetUpdateListWithBlock("[]", b); }, false, json::array(), 1},
      {"campaigns as a dictionary",
       "/v1/discover/data/activities.json",
       1,
       {{"list", 1}},
       [](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetActivityList(b); },
       false,
       {{"list", 1}},
       1},
      {"empty combined list", "/v1/discover/data/all.json", 1, json::array(),
       [](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetDataList(b); }, false, json::array(), 1},
      {"authorisation without data", "/v1/discover/thirdparty/auth.json", 1, nullptr,
       [](KVDiscoveryNetwork& n, auto b) { n.authorizeThirdPartyWithThirdPartyIdWithCallBack("1", b); }, false, nullptr,
       1},
      {"empty authorisation", "/v1/discover/thirdparty/cancle_auth.json", 1, json::object(),
       [](KVDiscoveryNetwork& n, auto b) { n.authorizeCancelThirdPartyWithThirdPartyIdWithCallBack("1", b); }, true,
       nullptr, 1},
      {"server refusal", "/v1/discover/data/shoppings.json", 7, json::array(),
       [](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetShoppingList(b); }, false, nullptr, 7},
  };
  for (const Case& c : cases) {
    // Replaces the service's reply for this path. Each case uses a different path, so an answer
    // set earlier cannot leak into a later case.
    service->answer(c.path, c.code, c.data);
    auto outcome = run(c.send);
    ASSERT_EQ(outcome->calls, 1) << c.name;
    EXPECT_EQ(outcome->success, c.success) << c.name;
    EXPECT_EQ(outcome->message, c.success ? "ok" : "fail") << c.name;
    EXPECT_EQ(outcome->data, c.handed) << c.name;
    EXPECT_EQ(outcome->code, c.handedCode) << c.name;
  }
}

// No answer is forced here, so code 2 is the service's own reply to an id it does not know; 201 in
// the tests above is one it does.
TEST_F(KVDiscoveryNetworkTest, AnAuthorisationOfAnUnknownServiceIsRefused) {
  signIn();
  auto unknown =
      run([](KVDiscoveryNetwork& n, auto b) { n.authorizeThirdPartyWithThirdPartyIdWithCallBack("999", b); });
  EXPECT_FALSE(unknown->success);
  EXPECT_EQ(unknown->code, 2);
}

// The block must still be called, exactly once, or a caller waiting for the list would never hear
// of the failure.
TEST_F(KVDiscoveryNetworkTest, WithoutASignedInUserNothingIsSent) {
  auto outcome = run([](KVDiscoveryNetwork& n, auto b) { n.tlDiscoveryGetBannerList(b); });
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_FALSE(outcome->success);
  EXPECT_EQ(outcome->message, "fail");
  EXPECT_TRUE(requestsTo("/v1/discover/data/banners.json").empty());
}

TEST_F(KVDiscoveryNetworkTest, TwoRequestsInFlightEachGetTheirOwnReply) {
  signIn();
  // The handler shares this counter with the test and may be run on another thread, hence the
  // atomic.
  auto served = std::make_shared<std::atomic<int>>(0);
  cloud.setHandler("GET", "/v1/discover/data/banners.json", [served](const devcloud::Request&) {
    // The increment comes before the value is used, so the replies are numbered 1 and 2.
    return devcloud::envelopeReply(1, "success", json::array({{{"banner_id", ++*served}}}));
  });
  auto first = std::make_shared<Outcome>();
  auto second = std::make_shared<Outcome>();
  KVDiscoveryNetwork().tlDiscoveryGetBannerList(record(first));
  KVDiscoveryNetwork().tlDiscoveryGetBannerList(record(second));
  // Both requests are sent before the queue runs, so they overlap. Either may be answered first,
  // which is why the ids are compared as a set: {1, 2} passes in both orders, while one reply
  // delivered twice would give a single id.
  platform::runUntilIdle();
  ASSERT_EQ(first->calls, 1);
  ASSERT_EQ(second->calls, 1);
  EXPECT_EQ((std::set<json>{first->data[0]["banner_id"], second->data[0]["banner_id"]}), (std::set<json>{1, 2}));
}

TEST_F(KVDiscoveryNetworkTest, TheParameterSetIsTheAppTokenAndTheElevenCommonFields) {
  const devcloud::IdLogin login = signIn();
  bool called = false;
  // The locals captured by reference are still there when the block runs, because the queue is
  // emptied before the test returns.
  KVDiscoveryNetwork().getDefaultParameters([&](bool success, const std::optional<json>& parameters) {
    // Set before the fatal checks: a failing ASSERT leaves only this lambda, and the test goes on
    // to read the flag.
    called = true;
    ASSERT_TRUE(success);
    ASSERT_TRUE(parameters);
    std::set<std::string> keys;
    for (const auto& [key, value] : parameters->items()) keys.insert(key);
    // Comparing whole sets catches an extra parameter as well as a missing one; there are twelve
    // keys, the token and eleven others.
    EXPECT_EQ(keys, (std::set<std::string>{"apptoken", "appname", "userid", "callid", "country", "timezone",
                                           "device_type", "cv", "v", "device", "channel", "lang"}));
    EXPECT_EQ((*parameters)["apptoken"], login.appToken.token);
    EXPECT_EQ((*parameters)["userid"], login.appToken.userId);
  });
  platform::runUntilIdle();
  EXPECT_TRUE(called);
}

TEST_F(KVDiscoveryNetworkTest, WithoutATokenTheParameterSetFails) {
  bool called = false;
  KVDiscoveryNetwork().getDefaultParameters([&](bool success, const std::optional<json>& parameters) {
    called = true;
    EXPECT_FALSE(success);
    // The optional itself is empty, which is not the same as one holding a JSON null.
    EXPECT_FALSE(parameters);
  });
  platform::runUntilIdle();
  EXPECT_TRUE(called);
}

}  // namespace
