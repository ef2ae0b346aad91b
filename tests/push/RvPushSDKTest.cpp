/*
 * Runs the public push interface end to end over HTTPS against a local service. A test calls
 * RvPushSDK, lets settle() finish the queued work, and then looks at the results the delegate
 * heard, the requests the server got and the values kept in the preferences. Answers from argument
 * checks or from the store are there before the call returns, while those of the service come
 * later on the main thread; many checks rest on that difference. Registration has to finish before
 * a token can be bound, and aliases, topics, accounts and click reports need a bound token.
 */
#include "push/RvPushSDK.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

#include "PushFixture.h"
#include "ScriptedTransport.h"
#include "base/NotificationCenter.h"
#include "platform/Console.h"
#include "platform/DeviceIdentifier.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/Reachability.h"
#include "platform/net/CurlHttpTransport.h"
#include "push/RvPushSDKController.h"
#include "push/RvPushSDKCoreParam.h"
#include "push/RvPushSDKPreferenceUtil.h"

namespace pushtest {
namespace {

using Prefs = RvPushSDKPreferenceUtil;
using Path = platform::SimulatedRemoteNotifications::Path;

// A missing key and an empty value both read as "", so comparing with "" also covers values that
// were removed.
std::string stored(const char* key) { return Prefs::getStringWithKey(key).value_or(""); }

class RvPushSDKTest : public PushTest {};

TEST_F(RvPushSDKTest, TheRoadRunsEndToEndOverHttps) {
  // Capture starts before the first call, so the search for secrets at the end covers the log of
  // the whole run.
  auto console = platform::Console::capture();

  // Type 0 asks for the default kinds, which reach the system as 7 below. The last argument
  // declines the long connection.
  RvPushSDK::registerRvPushTypeConnect(&delegate, 0, false);
  EXPECT_TRUE(delegate.results.empty()) << "a service result arrives later, on the main thread";
  settle();
  auto registered = delegate.of("registerRvPush:type:connect:");
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0].code, 0);
  EXPECT_TRUE(registered[0].onMainThread);
  // The delegate gets the JSON of the service with its number, while the store keeps text. That is
  // why the later answer from the store gives the user id as a string.
  EXPECT_EQ(registered[0].data["userId"], 100000001);
  EXPECT_EQ(registered[0].data["ssecurity"], "sec-100000001");
  EXPECT_EQ(stored(kRvPushUserIdKey), "100000001") << "a number becomes its decimal text";
  EXPECT_EQ(stored(kRvPushUserTokenKey), "tok-100000001");

  auto sent = requestsTo("/pass/register");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(hostOf(sent[0]), "127.0.0.1") << "the sandbox service";
  EXPECT_EQ(sent[0].paramOr("sdkversion"), "2.0.150610");
  EXPECT_TRUE(platform::DeviceIdentifier::isWellFormed(sent[0].paramOr("devid")));
  EXPECT_EQ(sent[0].paramOr("platform").substr(0, 3), "ios");
  EXPECT_EQ(sent[0].paramOr("appid"), "") << "no app id ships";
  EXPECT_EQ(notifications->registrations(),
            (std::vector<platform::SimulatedRemoteNotifications::Registration>{{Path::Settings, 7}}));

  // The bytes of the token are sent and stored as lower-case hex, two digits per byte, here
  // "0a1b2c3dff".
  RvPushSDK::bindDeviceToken(notifications->deviceToken());
  settle();
  auto bound = delegate.of("bindDeviceToken:");
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].code, 0);
  std::string regid = bound[0].data.value("regid", "");
  EXPECT_FALSE(regid.empty());
  EXPECT_EQ(stored(kRvPushRegIdKey), regid);
  EXPECT_EQ(stored(kRvPushDeviceTokenKey), "0a1b2c3dff");
  EXPECT_EQ(stored(kRvPushRegAtKey), bound[0].data["regat"].dump()) << "the number kept as text";
  auto binding = requestsTo("/v1/ios/register");
  ASSERT_EQ(binding.size(), 1u);
  EXPECT_EQ(binding[0].paramOr("devicetoken"), "0a1b2c3dff");
  EXPECT_EQ(binding[0].paramOr("userid"), "100000001");
  EXPECT_EQ(binding[0].param("regid"), std::nullopt) << "no registration id yet";
  EXPECT_EQ(binding[0].paramOr("resourceid"), RvPushSDKCoreParam::getResourceID());

  // The same token again is answered from the store, at once, with no request.
  cloud.clearRequests();
  RvPushSDK::bindDeviceToken(notifications->deviceToken());
  // There is no settle() before this check, so an answer that needed a request could not be here
  // yet.
  auto again = delegate.of("bindDeviceToken:");
  ASSERT_EQ(again.size(), 2u);
  // "regat" is text in this answer although the service sent a number, because it is read back
  // from the string store.
  EXPECT_EQ(
      again[1].data,
      (base::json{{"regat", stored(kRvPushRegAtKey)}, {"regid", regid}, {"regsecret", stored(kRvPushRegSecretKey)}}));

  RvPushSDK::setAlias("user-42");
  // The service gets the trimmed text "news,sport", but the local list is split from the argument
  // as given and so holds " sport" with its blank. The next list fetch replaces it with the topics
  // of the service.
  RvPushSDK::subscribe("news, sport");
  settle();
  ASSERT_EQ(delegate.of("setAlias:").size(), 1u);
  EXPECT_EQ(delegate.of("setAlias:")[0].data, (base::json{{"alias", "user-42"}}));
  EXPECT_EQ(RvPushSDK::getAllAlias(), (base::json{"user-42"})) << "no request needed";
  EXPECT_EQ(delegate.of("subscribe:")[0].data, (base::json{{"topic", "news,sport"}}));
  EXPECT_EQ(RvPushSDK::getAllTopic(), (base::json{"news", " sport"})) << "the parts are kept as given";
  auto registration = service->registration(regid);
  ASSERT_TRUE(registration);
  EXPECT_EQ(registration->aliases, (std::vector<std::string>{"user-42"}));
  EXPECT_EQ(registration->topics, (std::vector<std::string>{"news", "sport"}));

  // A list query goes to the service after a change, then answers from the cache.
  RvPushSDK::getAllTopicAsync();
  settle();
  EXPECT_EQ(delegate.of("getAllTopicAsync").back().data, (base::json{{"list", {"news", "sport"}}}));
  EXPECT_EQ(RvPushSDK::getAllTopic(), (base::json{"news", "sport"}));
  cloud.clearRequests();
  // 10 s are well within the 1,800 s for which a fetched list is used.
  tarlin::test::virtualClock().advance(10);
  RvPushSDK::getAllTopicAsync();
  EXPECT_EQ(delegate.of("getAllTopicAsync").size(), 2u) << "answered at once";
  settle();
  EXPECT_TRUE(cloud.requests().empty());

  // This undoes the binding alone: the registration id, the device token and the cached lists go,
  // while the user id stays. A later registration can therefore answer without a request.
  RvPushSDK::unregisterRvPush();
  settle();
  ASSERT_EQ(delegate.of("unregisterRvPush").size(), 1u);
  EXPECT_EQ(delegate.of("unregisterRvPush")[0].code, 0);
  EXPECT_FALSE(service->registration(regid)->active);
  EXPECT_EQ(stored(kRvPushRegIdKey), "");
  EXPECT_EQ(stored(kRvPushDeviceTokenKey), "");
  EXPECT_EQ(RvPushSDK::getAllTopic(), nullptr);
  EXPECT_EQ(stored(kRvPushUserIdKey), "100000001") << "the device stays registered";
  EXPECT_EQ(notifications->unregistrationCount(), 1);

  // The next registration answers from the store.
  cloud.clearRequests();
  RvPushSDK::registerRvPush(&delegate);
  ASSERT_EQ(delegate.of("registerRvPush:").size(), 1u);
  EXPECT_EQ(delegate.of("registerRvPush:")[0].data["userId"], "100000001");
  settle();
  EXPECT_TRUE(requestsTo("/pass/register").empty());

  // Secrets, tokens and the device token reach neither the console nor the plain preferences.
  base::Result<std::string> preferences =
      platform::Files::readFile(platform::Files::libraryDirectory() + "/Preferences/standard.json");
  ASSERT_TRUE(preferences.ok());
  for (const std::string& secret : {std::string("sec-100000001"), std::string("tok-100000001"), registration->regsecret,
                                    std::string("0a1b2c3dff")}) {
    EXPECT_EQ(console.text().find(secret), std::string::npos) << secret;
    // For the device token only the console is searched; the other three values are searched for
    // in the preferences file as well.
    if (secret != "0a1b2c3dff") EXPECT_EQ(preferences.value().find(secret), std::string::npos) << secret;
  }
}

TEST_F(RvPushSDKTest, ASecondRegistrationWhileTheFirstRunsEndsWithMinusFour) {
  RvPushSDK::registerRvPushTypeConnect(&delegate, 0, false);
  // Nothing has pumped the queues since the first call, so that one is still running. The refusal
  // carries null data and leaves the first registration to end normally.
  RvPushSDK::registerRvPushTypeConnect(&delegate, 0, false);
  ASSERT_EQ(delegate.results.size(), 1u) << "the refusal is reported at once";
  EXPECT_EQ(delegate.results[0].code, -4);
  EXPECT_EQ(delegate.results[0].data, nullptr);
  settle();
  ASSERT_EQ(delegate.results.size(), 2u);
  EXPECT_EQ(delegate.results[1].code, 0);
  EXPECT_EQ(requestsTo("/pass/register").size(), 1u);
}

TEST_F(RvPushSDKTest, ArgumentAndStateChecksAnswerAtOnceWithoutARequest) {
  RvPushSDK::bindDeviceToken(std::nullopt);
  EXPECT_TRUE(delegate.results.empty()) << "no token, no callback";
  // Left unsettled, so the five calls below meet a registration in progress. Binding needs it
  // finished and gives -100. Alias, list and click calls need a registration id and give -101.
  RvPushSDK::registerRvPush(&delegate);
  RvPushSDK::bindDeviceToken(notifications->deviceToken());
  RvPushSDK::setAlias("a");
  RvPushSDK::getAllAliasAsync();
  RvPushSDK::openAppNotify("m1");
  RvPushSDK::unregisterRvPush();
  ASSERT_EQ(delegate.results.size(), 5u);
  EXPECT_EQ(delegate.of("bindDeviceToken:")[0].code, -100) << "registration has not finished";
  EXPECT_EQ(delegate.of("setAlias:")[0].code, -101);
  EXPECT_EQ(delegate.of("getAllAliasAsync")[0].code, -101);
  EXPECT_EQ(delegate.of("openAppNotify:")[0].code, -101);
  EXPECT_EQ(delegate.of("unregisterRvPush")[0].code, 0) << "nothing bound, nothing to undo";
  // These refusals carry null data. A request that ran but got no usable reply carries an empty
  // object instead, so a delegate can tell the two apart.
  for (const auto& heard : delegate.results) EXPECT_EQ(heard.data, nullptr) << heard.selector;
  settle();
  ASSERT_EQ(delegate.of("registerRvPush:").size(), 1u);
  delegate.results.clear();
  cloud.clearRequests();

  struct Case {
    std::function<void()> call;
    const char* selector;
    int32_t code;
  };
  // The token is not bound yet in these rows. An empty or non-text argument is refused with -5
  // before that is looked at. The text ",," is not empty, so the missing binding is found first
  // and gives -101; once bound, the same text gives -5 because no topic is left after splitting.
  const Case cases[] = {
      {[] { RvPushSDK::bindDeviceToken(base::Bytes{}); }, "bindDeviceToken:", -5},
      {[] { RvPushSDK::setAlias(""); }, "setAlias:", -5},
      {[] { RvPushSDK::setAlias(42); }, "setAlias:", -5},
      {[] { RvPushSDK::unsetAccount(base::json::array({"a"})); }, "unsetAccount:", -5},
      {[] { RvPushSDK::subscribe(",,"); }, "subscribe:", -101},
      {[] { RvPushSDK::setAccount("acc"); }, "setAccount:", -101},
  };
  for (const Case& c : cases) {
    c.call();
    ASSERT_FALSE(delegate.results.empty()) << c.selector;
    // Reading the last result straight after the call, with no settle(), proves that the answer
    // came at once.
    EXPECT_EQ(delegate.results.back().selector, c.selector);
    EXPECT_EQ(delegate.results.back().code, c.code) << c.selector;
  }
  settle();
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(RvPushSDKTest, TopicsAreSplitTrimmedForSubscriptionOnlyAndJoinedWithOneComma) {
  registerAndBind();
  struct Case {
    std::function<void()> call;
    const char* selector;
    const char* path;
    int32_t code;
    // The topic text the service must receive. When empty, no request may be made at all.
    std::optional<std::string> sent;
  };
  // Empty parts are dropped in both directions. Subscribing also trims each part, so " a,,b \n" is
  // sent as "a,b", while unsubscribing keeps the blanks and sends " a,b ". The text " ,\t" holds
  // only blank parts, so nothing is left to subscribe to.
  const Case cases[] = {
      {[] { RvPushSDK::subscribe(" a,,b \n"); }, "subscribe:", "/v1/ios/subscribe", 0, "a,b"},
      {[] { RvPushSDK::unsubscribe(" a,,b "); }, "unsubscribe:", "/v1/ios/unsubscribe", 0, " a,b "},
      {[] { RvPushSDK::subscribe("solo"); }, "subscribe:", "/v1/ios/subscribe", 0, "solo"},
      {[] { RvPushSDK::subscribe(",,"); }, "subscribe:", "/v1/ios/subscribe", -5, std::nullopt},
      {[] { RvPushSDK::subscribe(" ,\t"); }, "subscribe:", "/v1/ios/subscribe", -5, std::nullopt},
      {[] { RvPushSDK::subscribe(7); }, "subscribe:", "/v1/ios/subscribe", -5, std::nullopt},
  };
  for (const Case& c : cases) {
    cloud.clearRequests();
    delegate.results.clear();
    c.call();
    // Settling the refused rows too would bring out a stray request or a second callback.
    settle();
    ASSERT_EQ(delegate.results.size(), 1u) << c.selector;
    EXPECT_EQ(delegate.results[0].code, c.code) << c.selector;
    auto sent = requestsTo(c.path);
    if (!c.sent) {
      EXPECT_TRUE(sent.empty()) << c.selector;
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].paramOr("topic"), *c.sent);
    EXPECT_EQ(delegate.results[0].data["topic"], *c.sent);
  }
}

TEST_F(RvPushSDKTest, ListsAnswerFromTheCacheForHalfAnHourAndRefetchAfterAChange) {
  registerAndBind();
  RvPushSDK::setAlias("a");
  settle();
  RvPushSDK::getAllAliasAsync();
  settle();
  EXPECT_EQ(requestsTo("/v1/client/api/alias/all").size(), 1u);
  auto query = requestsTo("/v1/client/api/alias/all")[0];
  // A list is fetched with GET, so its parameters are in the query and the body is empty.
  EXPECT_EQ(query.body, "");
  EXPECT_EQ(query.param("regid"), stored(kRvPushRegIdKey));
  EXPECT_TRUE(query.param("appkey"));

  // The clock moves 1,799 s and then 1 s more. Reading the cached list in between must not renew
  // its age, or the second step would still be answered from the cache.
  tarlin::test::virtualClock().advance(1799);
  RvPushSDK::getAllAliasAsync();
  settle();
  EXPECT_EQ(requestsTo("/v1/client/api/alias/all").size(), 1u) << "still cached";
  tarlin::test::virtualClock().advance(1);
  RvPushSDK::getAllAliasAsync();
  settle();
  EXPECT_EQ(requestsTo("/v1/client/api/alias/all").size(), 2u) << "1,800 s old: fetched again";

  RvPushSDK::unsetAlias("a");
  settle();
  // An empty list and null differ: the first is a kept list with nothing in it, the second says
  // that no list is kept, as after the fetch below.
  EXPECT_EQ(RvPushSDK::getAllAlias(), base::json::array()) << "the last alias removed leaves an empty list";
  RvPushSDK::getAllAliasAsync();
  settle();
  EXPECT_EQ(requestsTo("/v1/client/api/alias/all").size(), 3u) << "a change makes the cache stale";
  // The service's empty list removes the cached one and still counts as a fetch.
  EXPECT_EQ(RvPushSDK::getAllAlias(), nullptr);
  tarlin::test::virtualClock().advance(1);
  RvPushSDK::getAllAliasAsync();
  // The time of the last fetch decides, not whether a list is kept, so the missing list is
  // answered as an empty one and the request count stays at 3.
  EXPECT_EQ(delegate.of("getAllAliasAsync").back().data, (base::json{{"list", base::json::array()}}));
  settle();
  EXPECT_EQ(requestsTo("/v1/client/api/alias/all").size(), 3u);
}

TEST_F(RvPushSDKTest, AnInvalidatedRegistrationIsDroppedAndTheTokenBoundAgainOnce) {
  registerAndBind();
  std::string old = stored(kRvPushRegIdKey);
  RvPushSDK::setAlias("a");
  settle();
  // Fetching the list first puts a cached list and its fetch time in the store, so that their
  // removal can be seen below.
  RvPushSDK::getAllAliasAsync();
  settle();
  delegate.results.clear();
  cloud.clearRequests();
  service->invalidateRegistration(old);

  // The call fails with 66007, which makes the SDK drop the registration and bind the kept device
  // token again. The failed call itself is not repeated, and the new binding is not reported, so
  // the delegate hears one result.
  RvPushSDK::setAccount("acc");
  settle();
  ASSERT_EQ(delegate.results.size(), 1u) << "only the first failure is reported";
  EXPECT_EQ(delegate.results[0].selector, "setAccount:");
  EXPECT_EQ(delegate.results[0].code, -5);
  EXPECT_EQ(delegate.results[0].data["code"], 66007);
  // The argument is added to the data of the reply, so a delegate can tell which account the
  // failure belongs to.
  EXPECT_EQ(delegate.results[0].data["account"], "acc");
  auto rebinding = requestsTo("/v1/ios/register");
  ASSERT_EQ(rebinding.size(), 1u);
  EXPECT_EQ(rebinding[0].param("regid"), std::nullopt) << "the old registration is gone";
  EXPECT_EQ(rebinding[0].paramOr("devicetoken"), tokenText());
  std::string fresh = stored(kRvPushRegIdKey);
  EXPECT_FALSE(fresh.empty());
  EXPECT_NE(fresh, old);
  EXPECT_EQ(RvPushSDK::getAllAlias(), nullptr) << "the cached lists went with it";
  // A fetch time of 0 makes the next list query go to the service.
  EXPECT_EQ(Prefs::getDoubleWithKey(kRvPushAliasListTtlKey), 0);
}

TEST_F(RvPushSDKTest, AKeptTokenWithoutARegistrationIsBoundAgainNotAnsweredFromTheStore) {
  registerAndBind();
  service->invalidateRegistration(stored(kRvPushRegIdKey));
  // The new binding has to fail here to reach the state under test: a device token in the store
  // with no registration id beside it.
  cloud.setHandler("POST", "/v1/ios/register", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, base::json{{"result", "error"}, {"code", 10003}});
  });
  RvPushSDK::setAlias("a");
  settle();
  EXPECT_EQ(stored(kRvPushRegIdKey), "");
  EXPECT_EQ(stored(kRvPushDeviceTokenKey), tokenText()) << "the failed re-binding left the token";
  cloud.restoreAllHandlers();
  cloud.clearRequests();
  delegate.results.clear();

  // The token matches the stored one, but that alone is not enough. An answer from the store also
  // needs a registration id, or it would report success with an empty one.
  RvPushSDK::bindDeviceToken(notifications->deviceToken());
  EXPECT_TRUE(delegate.results.empty()) << "not answered from the store";
  settle();
  EXPECT_EQ(requestsTo("/v1/ios/register").size(), 1u);
  ASSERT_EQ(delegate.of("bindDeviceToken:").size(), 1u);
  EXPECT_EQ(delegate.of("bindDeviceToken:")[0].code, 0);
  EXPECT_FALSE(stored(kRvPushRegIdKey).empty());
}

TEST_F(RvPushSDKTest, MalformedAndRefusedRepliesStoreNothingAndAreReportedOnce) {
  struct Case {
    std::string body;
    int32_t code;
    const char* what;
  };
  // The -6 rows arrive intact but hold no JSON object. The refusal is a readable object with no
  // success in it. The last body, 2 << 20 or 2,097,152 blanks, is stopped by the size limit and
  // never judged.
  const Case cases[] = {
      {"<html>busy</html>", -6, "not JSON"},
      {"", -6, "empty"},
      {"[]", -6, "an array"},
      {R"({"result":"error","code":10001})", -5, "a refusal"},
      {std::string(2 << 20, ' '), -3, "a body over the size limit"},
  };
  for (const Case& c : cases) {
    delegate.results.clear();
    // The handler refers to the loop's row, which is fine because settle() ends the request within
    // the same pass.
    cloud.setHandler("POST", "/pass/register", [&c](const devcloud::Request&) {
      devcloud::Reply reply;
      reply.body = c.body;
      return reply;
    });
    // A failed registration leaves the way open for another, so each row can register again
    // without a restart.
    RvPushSDK::registerRvPush(&delegate);
    settle();
    ASSERT_EQ(delegate.results.size(), 1u) << c.what;
    EXPECT_EQ(delegate.results[0].code, c.code) << c.what;
    // A refusal hands over the complete reply, while the other codes come with an empty object.
    EXPECT_EQ(delegate.results[0].data, c.code == -5 ? base::json::parse(c.body) : base::json::object()) << c.what;
    EXPECT_EQ(stored(kRvPushUserIdKey), "") << c.what;
    EXPECT_TRUE(notifications->registrations().empty()) << "a failed registration asks for no permission";
  }
  // Here the envelope is good and only the user id has the wrong type, being an object.
  cloud.setHandler("POST", "/pass/register", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, base::json{{"result", "ok"}, {"data", {{"userId", {{"id", 1}}}}}});
  });
  delegate.results.clear();
  RvPushSDK::registerRvPush(&delegate);
  settle();
  EXPECT_EQ(delegate.results.at(0).code, 0) << "success by the envelope";
  EXPECT_EQ(stored(kRvPushUserIdKey), "") << "a user id that is no text or number is not stored";
}

TEST_F(RvPushSDKTest, WronglyTypedBindingAndListRepliesLeaveTheStoreAlone) {
  registerAndBind();
  std::string regid = stored(kRvPushRegIdKey);
  RvPushSDK::setAlias("kept");
  settle();
  RvPushSDK::getAllAliasAsync();
  settle();

  // The registration id comes as the number 5 where text is needed, so the stored id and token
  // must both stay as they were.
  cloud.setHandler("POST", "/v1/ios/register", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, base::json{{"result", "ok"}, {"data", {{"regid", 5}, {"regsecret", "s"}}}});
  });
  // A different token is needed, because the bound one would be answered from the store and never
  // reach this handler.
  notifications->setDeviceToken(base::Bytes{0x01});
  RvPushSDK::bindDeviceToken(notifications->deviceToken());
  settle();
  EXPECT_EQ(delegate.of("bindDeviceToken:").back().code, 0);
  EXPECT_EQ(stored(kRvPushRegIdKey), regid);
  EXPECT_EQ(stored(kRvPushDeviceTokenKey), "0a1b2c3dff") << "the new token is not taken as bound";

  cloud.setHandler("GET", "/v1/client/api/alias/all", [](const devcloud::Request&) {
    return devcloud::Reply::json(200, base::json{{"result", "ok"}, {"data", {{"list", "kept"}}}});
  });
  // This makes the list stale, so the query below goes to the service and meets the malformed
  // reply, a text where an array belongs.
  tarlin::test::virtualClock().advance(1800);
  // The clock has already moved, so recording a fetch now would store a time 1,800 s later than
  // this one.
  double fetched = Prefs::getDoubleWithKey(kRvPushAliasListTtlKey);
  RvPushSDK::getAllAliasAsync();
  settle();
  EXPECT_EQ(delegate.of("getAllAliasAsync").back().code, 0);
  EXPECT_EQ(RvPushSDK::getAllAlias(), (base::json{"kept"}));
  EXPECT_EQ(Prefs::getDoubleWithKey(kRvPushAliasListTtlKey), fetched) << "a malformed list is no fetch";
}

TEST_F(RvPushSDKTest, ANotificationReachesTheDelegateOncePerIdOnTheMainThread) {
  RvPushSDK::registerRvPush(&delegate);
  settle();
  base::json payload{{"_id_", "m1"}, {"aps", {{"alert", "hi"}}}};
  RvPushSDK::handleReceiveRemoteNotification(payload);
  EXPECT_TRUE(delegate.notifications.empty()) << "delivered later, from the main queue";
  // The same id arrives again before the first is delivered, so it has to be recorded on receipt
  // and not on delivery.
  RvPushSDK::handleReceiveRemoteNotification(payload);
  // Each of these lacks a usable id: it is missing, empty or a number, or the payload is no
  // object. They are dropped without a callback.
  for (const base::json& dropped : {base::json{{"aps", 1}}, base::json{{"_id_", ""}}, base::json{{"_id_", 7}},
                                    base::json::object(), base::json("m2"), base::json(nullptr)}) {
    RvPushSDK::handleReceiveRemoteNotification(dropped);
  }
  settle();
  EXPECT_EQ(delegate.notifications, (std::vector<base::json>{payload}));
}

TEST_F(RvPushSDKTest, PermissionIsAskedOnTheWayOfTheSystemVersion) {
  struct Case {
    std::string version;
    uint64_t types;
    platform::SimulatedRemoteNotifications::Registration expected;
  };
  // From 8.0 on the request takes the Settings path, and 7.1.2 takes the Types path. On both, 0
  // becomes 7 and another value passes unchanged, as 2 and 5 show.
  const Case cases[] = {
      {"10.3.3", 0, {Path::Settings, 7}},
      {"8.0", 2, {Path::Settings, 2}},
      {"7.1.2", 0, {Path::Types, 7}},
      {"7.1.2", 5, {Path::Types, 5}},
  };
  for (const Case& c : cases) {
    restart();
    // A new object per row keeps the registrations of earlier rows out of the comparison. It is
    // installed before the SDK is called, so the version set on it is the one in effect.
    notifications = std::make_shared<platform::SimulatedRemoteNotifications>();
    notifications->setSystemVersion(c.version);
    platform::RemoteNotifications::install(notifications);
    RvPushSDK::registerRvPushType(&delegate, c.types);
    settle();
    EXPECT_EQ(notifications->registrations(),
              (std::vector<platform::SimulatedRemoteNotifications::Registration>{c.expected}))
        << c.version << " " << c.types;
  }
}

TEST_F(RvPushSDKTest, AChangedServiceFlagBetweenRunsClearsTheRegistration) {
  registerAndBind();
  EXPECT_EQ(stored(kRvPushServiceFlagKey), "debug");
  EXPECT_EQ(stored(kRvPushSdkVersionKey), "2.0.150610");

  // This begins a new run with the other service flag on the same store. The kept flag "debug" no
  // longer matches, so the old registration is cleared before the store could answer.
  restart("online");
  RvPushSDK::registerRvPush(&delegate);
  EXPECT_TRUE(delegate.results.empty()) << "the sandbox registration is not reused";
  EXPECT_EQ(stored(kRvPushRegIdKey), "");
  EXPECT_EQ(stored(kRvPushDeviceTokenKey), "");
  settle();
  auto sent = requestsTo("/pass/register");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(hostOf(sent[0]), "localhost") << "the production service";
  EXPECT_EQ(stored(kRvPushServiceFlagKey), "online");

  // The same flag at the next run keeps everything.
  restart("online");
  delegate.results.clear();
  RvPushSDK::registerRvPush(&delegate);
  // Checked without settle(), so this answer can only come from the store.
  ASSERT_EQ(delegate.results.size(), 1u);
  EXPECT_EQ(delegate.results[0].code, 0);
}

TEST_F(RvPushSDKTest, TransportFaultsGiveTheirCodes) {
  // Offline: nothing is sent.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  RvPushSDK::registerRvPush(&delegate);
  settle();
  EXPECT_EQ(delegate.results.back().code, -2);
  EXPECT_EQ(delegate.results.back().data, base::json::object());
  EXPECT_TRUE(cloud.requests().empty());
  // The network has to be back before the next part, or its requests would end with -2 before any
  // attempt.
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusReachableViaWWAN);

  // Two time-outs and then the real exchange: the third attempt succeeds.
  platform::net::CurlHttpTransport::Settings settings;
  settings.deliveryQueue = platform::DispatchQueue::create("test.push.delivery");
  settings.caCertificates = cloud.caCertificatePem();
  // Scripted outcomes are used up first, and after them requests pass on to the real transport
  // wrapped inside.
  auto faulty = std::make_shared<ScriptedTransport>(std::make_shared<platform::net::CurlHttpTransport>(settings));
  faulty->push(ScriptedTransport::failure(platform::net::kURLErrorTimedOut));
  faulty->push(ScriptedTransport::failure(platform::net::kURLErrorCannotConnectToHost));
  watchHttp(faulty);
  RvPushSDK::registerRvPush(&delegate);
  settle();
  EXPECT_EQ(delegate.results.back().code, 0);
  // The two scripted failures never reach the server, so it sees one request out of three
  // attempts.
  EXPECT_EQ(requestsTo("/pass/register").size(), 1u);

  // Three time-outs give -1.
  cloud.clearRequests();
  for (int i = 0; i < 3; ++i) faulty->push(ScriptedTransport::failure(platform::net::kURLErrorTimedOut));
  // Binding is allowed because the step before completed the registration. The three scripted
  // failures use up all the attempts, so the server sees none of them.
  RvPushSDK::bindDeviceToken(notifications->deviceToken());
  settle();
  EXPECT_EQ(delegate.of("bindDeviceToken:").back().code, -1);
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(RvPushSDKTest, ARequestTheServerNeverAnswersEndsAndIsReported) {
  // The gate keeps the request unanswered on the server, so it is surely in flight when the other
  // thread ends it.
  auto gate = cloud.hold("POST", "/pass/register");
  // Ended once the server holds it, however long the way there takes on a
  // loaded machine; the main thread meanwhile waits in settle().
  std::thread ender([gate, watch = httpWatch] {
    // If no request arrives the wait gives false and nothing is ended. The thread holds its own
    // copies of the gate and the watch, so both outlive its work.
    if (gate->waitForArrivals(1)) watch->endInFlight();
  });
  RvPushSDK::registerRvPush(&delegate);
  settle();
  ender.join();
  ASSERT_EQ(delegate.results.size(), 1u);
  EXPECT_EQ(delegate.results[0].code, -3) << "cancelled, not retried";
  // Each entry is the method and the full address. Taking the entries also empties the list, so
  // the later check sees only what came after this point.
  EXPECT_EQ(httpWatch->takeUnanswered(), std::vector<std::string>{"POST " + cloud.tlsBaseUrl() + "/pass/register"});
  EXPECT_EQ(gate->arrivals(), 1u);

  // Answered requests are not reported.
  gate->open();
  RvPushSDK::registerRvPush(&delegate);
  settle();
  EXPECT_EQ(delegate.results.back().code, 0);
  EXPECT_TRUE(httpWatch->takeUnanswered().empty());
}

TEST_F(RvPushSDKTest, AServerWhoseCertificateIsNotTrustedIsRefused) {
  RvPushServiceConfig config = RvPushNetWorkBaseUtils::serviceConfig();
  // With no certificate authority of the test's own, the server cannot be verified and the
  // handshake fails before a request is sent. watchHttp() has to follow the change, because a
  // transport built earlier would still hold the old certificates.
  config.caCertificates.clear();
  RvPushNetWorkBaseUtils::setServiceConfig(config);
  watchHttp();
  RvPushSDK::registerRvPush(&delegate);
  settle();
  ASSERT_EQ(delegate.results.size(), 1u);
  // A certificate failure is final: it gives -3 and not the -1 of repeated time-outs.
  EXPECT_EQ(delegate.results[0].code, -3);
  EXPECT_TRUE(cloud.requests().empty()) << "nothing reached the handler";
  EXPECT_EQ(stored(kRvPushUserIdKey), "");
}

TEST_F(RvPushSDKTest, ARedirectIsNotFollowedOffTheVerifiedService) {
  // Opens the plain HTTP side of the same server. If the redirect were followed, the request would
  // arrive there and show in the list checked below.
  ASSERT_TRUE(cloud.start().ok());
  const std::string plain = cloud.baseUrl() + "/elsewhere";
  // Status 307 asks a client to repeat the POST with its body, so following it would send the form
  // without encryption.
  cloud.setHandler("POST", "/pass/register",
                   [plain](const devcloud::Request&) { return devcloud::Reply::redirect(307, plain); });
  RvPushSDK::registerRvPush(&delegate);
  settle();
  ASSERT_EQ(delegate.results.size(), 1u);
  // The exchange itself succeeded, so the code comes from judging the body, which is no reply
  // object of the service.
  EXPECT_EQ(delegate.results[0].code, -6) << "the redirect's own body is judged";
  EXPECT_TRUE(requestsTo("/elsewhere").empty());
}

// Counts the calls the controller makes and joins the three parts of each start into one address
// text. The delegate pointers are kept only for comparison and are not owned.
class FakeConnection : public RvPushLongConnection {
 public:
  void start(const std::string& userId, const std::string& domain, const std::string& resource,
             RvPushSDKDelegate* delegate) override {
    starts.push_back(userId + "@" + domain + "/" + resource);
    delegates.push_back(delegate);
  }
  void stop() override { ++stops; }
  void checkConnectionWhileBecomeActive() override { ++active; }
  void checkConnectionWhileResignActive() override { ++resigned; }

  std::vector<std::string> starts;
  std::vector<RvPushSDKDelegate*> delegates;
  int stops = 0;
  int active = 0;
  int resigned = 0;
};

TEST_F(RvPushSDKTest, TheLongConnectionStartsOnlyWhenAskedForOnTheProductionService) {
  auto connection = std::make_shared<FakeConnection>();
  // The connection is registered before the SDK registration, since that is what may start it, and
  // again after each restart. All three runs use the same object, so its lists add up and the
  // single start at the end belongs to the last run.
  RvPushSDKController::registerLongConnection(connection);
  RvPushSDK::registerRvPushTypeConnect(&delegate, 0, true);
  settle();
  EXPECT_FALSE(RvPushSDKController::sharedRvPushSDKSingleton()->isConnectEnabled()) << "the sandbox never connects";
  EXPECT_TRUE(connection->starts.empty());
  // Null although a connection was registered: in the sandbox it is not offered to callers either.
  EXPECT_EQ(RvPushSDKController::sharedRvPushSDKSingleton()->getXMPP(), nullptr);

  restart("online");
  RvPushSDKController::registerLongConnection(connection);
  RvPushSDK::registerRvPushTypeConnect(&delegate, 0, false);
  settle();
  EXPECT_TRUE(connection->starts.empty()) << "not asked for";

  restart("online");
  RvPushSDKController::registerLongConnection(connection);
  RvPushSDK::registerRvPushTypeConnect(&delegate, 0, true);
  settle();
  ASSERT_EQ(connection->starts.size(), 1u);
  EXPECT_EQ(RvPushSDKController::sharedRvPushSDKSingleton()->getXMPP(), connection);
  // The address is made of the stored user id, the domain and the resource id, in the form
  // user@domain/resource.
  EXPECT_EQ(connection->starts[0], stored(kRvPushUserIdKey) + "@" + RvPushSDKCoreParam::getXMPPDomain() + "/" +
                                       RvPushSDKCoreParam::getResourceID());
  EXPECT_EQ(connection->delegates[0], &delegate);

  // The notifications are handled while being posted, so the counters can be read with no
  // settle().
  base::NotificationCenter::defaultCenter().postNotificationName(kRvPushWillEnterForegroundNotification);
  base::NotificationCenter::defaultCenter().postNotificationName(kRvPushDidEnterBackgroundNotification);
  EXPECT_EQ(connection->active, 1);
  EXPECT_EQ(connection->resigned, 1);

  // A bound token makes the unregistration below a real one; with nothing bound it would end at
  // once with code 0.
  RvPushSDK::bindDeviceToken(notifications->deviceToken());
  settle();
  RvPushSDK::unregisterRvPush();
  settle();
  EXPECT_EQ(connection->stops, 1);
}

TEST_F(RvPushSDKTest, ClickReportsCarryTheMessageIdWhenThereIsOne) {
  registerAndBind();
  RvPushSDK::openAppNotify("m-9");
  // An empty id does not stop the report. The request goes out without the messageid field, and
  // the service notes an empty click.
  RvPushSDK::openAppNotify("");
  settle();
  auto clicks = requestsTo("/v1/ios/notify");
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0].paramOr("type"), "bar:click");
  EXPECT_EQ(clicks[0].paramOr("messageid"), "m-9");
  EXPECT_EQ(clicks[1].param("messageid"), std::nullopt);
  EXPECT_EQ(delegate.of("openAppNotify:").size(), 2u);
  EXPECT_EQ(service->registration(stored(kRvPushRegIdKey))->clicks, (std::vector<std::string>{"m-9", ""}));
}

TEST_F(RvPushSDKTest, TheLastDelegateHearsResultsOfRequestsStartedBefore) {
  RecordingDelegate later;
  RvPushSDK::registerRvPush(&delegate);
  // The delegate is looked up when the result arrives, not when the request starts, so the first
  // one hears nothing even of its own call.
  RvPushSDKController::sharedRvPushSDKSingleton()->setDelegate(&later);
  settle();
  EXPECT_TRUE(delegate.results.empty());
  ASSERT_EQ(later.results.size(), 1u);
  EXPECT_EQ(later.results[0].selector, "registerRvPush:");
  // Called directly with an empty name to reach the one case that the public calls above do not
  // produce.
  RvPushSDKController::sharedRvPushSDKSingleton()->rvPushRequestResultSelectorData(0, "", base::json::object());
  EXPECT_EQ(later.results.size(), 1u) << "a result without a log name reaches nobody";
}

}  // namespace
}  // namespace pushtest
