/*
 * Checks how a push request is built, sent and judged, with no real network. Some tests hand reply
 * texts straight to judgeReply(); the others install a scripted transport, run a whole request and
 * look at the result code, the output and the requests recorded. A request passes the input
 * checks, then reachability, then up to three attempts, and the body that arrives goes to
 * judgeReply(). The config and the transport are static state of the request base, so SetUp
 * installs both for each test.
 */
#include "push/RvPushNetWorkBaseUtils.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "ScriptedTransport.h"
#include "base/JsonParse.h"
#include "platform/BundleInfo.h"
#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "platform/net/HttpTypes.h"
#include "push/RvPushNetWorkUtils.h"
#include "support/TestSupport.h"

namespace {

using platform::net::headerValue;
using pushtest::ScriptedTransport;

TEST(RvPushReplyJudgementTest, TurnsEachReplyFormIntoItsCodeAndOutput) {
  struct Case {
    std::string body;
    RvPushResultCode code;
    base::json output;
  };
  // Two envelopes are read: "result" with "data", and "S" with "R". Where both occur "result"
  // decides, as in the row whose S is "no". "result" must be exactly "ok", while S also passes as
  // "Ok" or "OK". Success with data that is no object gives 0 and adds nothing. An object that
  // reports no success gives -5 and is handed over whole. An empty object, another JSON type or
  // broken text gives -6 and leaves the output as it was.
  const Case cases[] = {
      {R"({"result":"ok","data":{"userId":7,"token":"t"}})", 0, {{"userId", 7}, {"token", "t"}}},
      {R"({"result":"ok"})", 0, base::json::object()},
      {R"({"result":"ok","data":[1,2]})", 0, base::json::object()},
      {R"({"S":"Ok","R":{"regid":"x"}})", 0, {{"regid", "x"}}},
      {R"({"S":"OK","R":"text"})", 0, base::json::object()},
      {R"({"result":"ok","S":"no","data":{"a":1}})", 0, {{"a", 1}}},
      {R"({"result":"error","code":66007})", -5, {{"result", "error"}, {"code", 66007}}},
      {R"({"result":"OK","data":{"a":1}})", -5, {{"result", "OK"}, {"data", {{"a", 1}}}}},
      {R"({"S":1})", -5, {{"S", 1}}},
      {"[]", -6, base::json::object()},
      {"{}", -6, base::json::object()},
      {"\"ok\"", -6, base::json::object()},
      {"not json", -6, base::json::object()},
      {"", -6, base::json::object()},
      {R"({"result":"ok",)", -6, base::json::object()},
  };
  for (const Case& c : cases) {
    base::json output = base::json::object();
    EXPECT_EQ(RvPushNetWorkBaseUtils::judgeReply(c.body, output), c.code) << c.body;
    EXPECT_EQ(output, c.output) << c.body;
  }
}

TEST(RvPushReplyJudgementTest, RefusesNestingDeeperThanAnyReplyOfTheService) {
  // The outer object is one level, so levels - 1 arrays go inside it. For 3 levels the text is
  // {"result":"error","x":[[]]}.
  auto nested = [](int levels) {
    return R"({"result":"error","x":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  base::json output = base::json::object();
  // -5 shows that a reply at the limit was still parsed and then judged as a refusal. One level
  // more turns it into -6, the code for an unreadable reply.
  EXPECT_EQ(RvPushNetWorkBaseUtils::judgeReply(nested(base::kMaxJsonDepth), output), -5);
  output = base::json::object();
  EXPECT_EQ(RvPushNetWorkBaseUtils::judgeReply(nested(base::kMaxJsonDepth + 1), output), -6);
  // A million brackets must end in a code as well. A parser that recursed once per bracket could
  // run out of stack on them.
  EXPECT_EQ(RvPushNetWorkBaseUtils::judgeReply(std::string(500000, '[') + std::string(500000, ']'), output), -6);
  // Brackets inside texts, escaped quotes included, do not count.
  std::string quoted = R"({"result":"ok","data":{"t":"\"[[[[)" + std::string(100, '{') + R"("}})";
  output = base::json::object();
  EXPECT_EQ(RvPushNetWorkBaseUtils::judgeReply(quoted, output), 0);
}

TEST(RvPushReplyJudgementTest, MergesIntoWhatTheOutputAlreadyHolds) {
  // The reply replaces "regid" and leaves "alias" in place. A caller that wants nothing but the
  // reply has to pass a fresh object.
  base::json output{{"alias", "a"}, {"regid", "old"}};
  EXPECT_EQ(RvPushNetWorkBaseUtils::judgeReply(R"({"result":"ok","data":{"regid":"new"}})", output), 0);
  EXPECT_EQ(output, (base::json{{"alias", "a"}, {"regid", "new"}}));
}

class RvPushRequestBaseTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    RvPushServiceConfig config;
    config.sandboxRoot = "https://sandbox.example";
    config.productionRoot = "https://production.example";
    // A low limit, so that 100,001 bytes are enough for the test of oversized replies.
    config.maxReplyBytes = 100000;
    RvPushNetWorkBaseUtils::setServiceConfig(config);
    RvPushNetWorkBaseUtils::setTransport(transport);
    queue = platform::DispatchQueue::create("test.push.request");
  }

  // The request base blocks its caller, so it runs on a queue of its own.
  RvPushResultCode perform(RvPushNetWorkBaseUtils& table, const std::string& selector, const base::json& input) {
    // 99 is no code expected here, so a call that never set the result cannot pass for a success
    // with 0.
    RvPushResultCode code = 99;
    output = base::json::object();
    // sync() returns only when the block has run, so capturing the locals by reference is fine.
    queue->sync([&] { code = table.doPerformRequestDictInputDictOutput(selector, input, output); });
    return code;
  }
  // Uses the client's endpoint table. Server sends and the resolver have tables of their own,
  // which tests pass to perform().
  RvPushResultCode client(const std::string& selector, const base::json& input) {
    return perform(*RvPushNetWorkUtils::sharedNetworkSingleton(), selector, input);
  }

  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  std::shared_ptr<platform::DispatchQueue> queue;
  base::json output;
};

TEST_F(RvPushRequestBaseTest, RetriesConnectionFailuresAndTimeOutsUpToThreeAttempts) {
  // Both failures count as retryable. The third attempt decides alone: neither the code nor the
  // output shows traces of the first two.
  transport->push(ScriptedTransport::failure(platform::net::kURLErrorCannotConnectToHost));
  transport->push(ScriptedTransport::failure(platform::net::kURLErrorTimedOut));
  transport->push(ScriptedTransport::reply(R"({"result":"ok","data":{"regid":"r"}})"));
  EXPECT_EQ(client("updateToken:", {{"devicetoken", "ab"}}), 0);
  EXPECT_EQ(output, (base::json{{"regid", "r"}}));
  EXPECT_EQ(transport->requests().size(), 3u);
}

TEST_F(RvPushRequestBaseTest, ThreeTimeOutsGiveMinusOneAndNoFourthAttempt) {
  // Four failures are queued though three may be used, so a fourth attempt would find an outcome
  // and show in the request count.
  for (int i = 0; i < 4; ++i) transport->push(ScriptedTransport::failure(platform::net::kURLErrorTimedOut));
  EXPECT_EQ(client("requestRvPush:", {{"appid", "1"}}), -1);
  EXPECT_EQ(transport->requests().size(), 3u);
  EXPECT_EQ(output, base::json::object());
}

TEST_F(RvPushRequestBaseTest, OtherFailuresGiveMinusThreeAtOnce) {
  struct Case {
    ScriptedTransport::Outcome outcome;
    const char* what;
  };
  // None of these is retried, not even an unknown host. The last reply is one byte over
  // maxReplyBytes.
  const Case cases[] = {
      {ScriptedTransport::failure(platform::net::kURLErrorServerCertificateUntrusted), "untrusted certificate"},
      {ScriptedTransport::failure(platform::net::kURLErrorCannotFindHost), "unknown host"},
      {ScriptedTransport::reply(std::string(100001, ' ')), "a reply over the size limit"},
  };
  for (const Case& c : cases) {
    // The transport keeps the requests of earlier rows, so each row is measured from the count
    // before it.
    size_t before = transport->requests().size();
    transport->push(c.outcome);
    EXPECT_EQ(client("requestRvPush:", {{"appid", "1"}}), -3) << c.what;
    EXPECT_EQ(transport->requests().size(), before + 1) << c.what;
  }
}

TEST_F(RvPushRequestBaseTest, TheStatusIsNotJudgedAnyBodyIsTheReply) {
  // Status 500 with a readable body gives the same -5 and the same output as this body would with
  // status 200.
  transport->push(ScriptedTransport::reply(R"({"result":"error","code":66007})", 500));
  EXPECT_EQ(client("requestSetAlias:", {{"alias", "a"}}), -5);
  EXPECT_EQ(output, (base::json{{"result", "error"}, {"code", 66007}}));
}

TEST_F(RvPushRequestBaseTest, RefusesEmptyInputUnknownEndpointsAndOfflineWithoutSending) {
  EXPECT_EQ(client("requestRvPush:", base::json::object()), -5);
  // The input has to be an object with at least one entry, so an array is refused even when it is
  // not empty.
  EXPECT_EQ(client("requestRvPush:", base::json::array({1})), -5);
  EXPECT_EQ(client("sendWithRegID:", {{"a", "1"}}), -5) << "a server endpoint is not in the client table";
  platform::Reachability::sharedManager().setStatus(platform::Reachability::kStatusNotReachable);
  // The same call with good input gets past the first checks and ends at reachability with -2,
  // without using up an attempt.
  EXPECT_EQ(client("requestRvPush:", {{"appid", "1"}}), -2);
  EXPECT_EQ(client("sendWithRegID:", {{"a", "1"}}), -5) << "the input is judged before the network";
  EXPECT_TRUE(transport->requests().empty());
}

TEST_F(RvPushRequestBaseTest, CommandsPostAFormAndListsGetAQueryUnderTheSandboxRoot) {
  transport->push(ScriptedTransport::reply(R"({"result":"ok"})"));
  transport->push(ScriptedTransport::reply(R"({"result":"ok"})"));
  EXPECT_EQ(client("requestSetAlias:", {{"alias", "a b"}, {"regid", "r"}}), 0);
  EXPECT_EQ(client("requestAliasList:", {{"regid", "r/1"}, {"appkey", "k"}}), 0);
  auto sent = transport->requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].url, "https://sandbox.example/v1/ios/command/set-alias");
  // Keys are sent in alphabetical order, whatever the order of the input: in the query below
  // appkey comes before regid although it was given second. A space becomes %20, not a plus sign,
  // and a slash becomes %2F.
  EXPECT_EQ(sent[0].body, "alias=a%20b&regid=r");
  EXPECT_EQ(headerValue(sent[0].headers, "Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(headerValue(sent[0].headers, "Authorization"), std::nullopt);
  // The limit holds for one request, so three timed-out attempts can block the caller for about 30
  // s.
  EXPECT_EQ(sent[0].timeoutSeconds, 10);
  EXPECT_FALSE(sent[0].followRedirects) << "the form never leaves the verified service";
  EXPECT_EQ(sent[1].method, "GET");
  EXPECT_EQ(sent[1].url, "https://sandbox.example/v1/client/api/alias/all?appkey=k&regid=r%2F1");
  EXPECT_EQ(sent[1].body, std::nullopt);
}

TEST_F(RvPushRequestBaseTest, TheRootIsChosenOnceFromTheServiceFlag) {
  platform::BundleInfo::setValueForKey("RvSDKRun", "Online");
  // The flag has to be in place before the table is used, since changing it afterwards does not
  // move the table to the other root.
  auto table = RvPushNetWorkUtils::sharedNetworkSingleton();
  EXPECT_EQ(table->getURLPerfix(), "https://production.example");
  platform::BundleInfo::setValueForKey("RvSDKRun", "debug");
  EXPECT_EQ(table->getURLPerfix(), "https://production.example") << "kept for the life of the table";
}

TEST_F(RvPushRequestBaseTest, ServerSendsCarryThePlatformsSecretAndNotThePlatform) {
  platform::BundleInfo::setValueForKey("RvSDKAppSecretIOS", "ios-secret");
  platform::BundleInfo::setValueForKey("RvSDKAppSecretANDROID", "android-secret");
  auto server = RvPushNetworkServerUtils::sharedNetworkSingleton();
  struct Case {
    base::json input;
    // An empty optional means that the header must be absent, not present with an empty value.
    std::optional<std::string> authorization;
  };
  // The platform only picks the secret and is then removed, so the body is "topic=t" in each row.
  // A value other than ios, here "web", uses the Android secret. A missing or empty platform sends
  // the request without the header.
  const Case cases[] = {
      {{{"topic", "t"}, {"platform", "ios"}}, "key=ios-secret"},
      {{{"topic", "t"}, {"platform", "android"}}, "key=android-secret"},
      {{{"topic", "t"}, {"platform", "web"}}, "key=android-secret"},
      {{{"topic", "t"}}, std::nullopt},
      {{{"topic", "t"}, {"platform", ""}}, std::nullopt},
  };
  for (const Case& c : cases) {
    transport->push(ScriptedTransport::reply(R"({"result":"ok"})"));
    EXPECT_EQ(perform(*server, "sendWithTopic:", c.input), 0);
    auto sent = transport->requests().back();
    EXPECT_EQ(sent.url, "https://sandbox.example/v2/message/topic") << c.input.dump();
    EXPECT_EQ(sent.body, "topic=t") << c.input.dump();
    EXPECT_EQ(headerValue(sent.headers, "Authorization"), c.authorization) << c.input.dump();
  }
  // A null value removes the entry. The Android secret is still set at this point but is not used
  // in its place, and the request goes out all the same.
  platform::BundleInfo::setValueForKey("RvSDKAppSecretIOS", nullptr);
  transport->push(ScriptedTransport::reply(R"({"result":"ok"})"));
  EXPECT_EQ(perform(*server, "sendWithTopic:", {{"topic", "t"}, {"platform", "ios"}}), 0);
  EXPECT_EQ(headerValue(transport->requests().back().headers, "Authorization"), std::nullopt)
      << "no secret configured, no header";
}

TEST_F(RvPushRequestBaseTest, TheResolverIsAskedAtItsOwnAddressWithAnEncodedQuery) {
  RvPushServiceConfig config = RvPushNetWorkBaseUtils::serviceConfig();
  // This is a full address that gets only the query added; neither service root is put in front of
  // it.
  config.resolverAddress = "https://resolver.example/gslb/gslb/getbucket.asp";
  RvPushNetWorkBaseUtils::setServiceConfig(config);
  RvPushNetWorkBaseUtils::setTransport(transport);
  transport->push(ScriptedTransport::reply(R"({"S":"ok","R":{"wifi":["h:5222"]}})"));
  EXPECT_EQ(perform(*RvPushNetworkXMPPUtils::sharedNetworkSingleton(), "getFallback:", {{"ver", "3.0"}}), 0);
  // The resolver answers in the S and R form, so the output is the object under R.
  EXPECT_EQ(output, (base::json{{"wifi", {"h:5222"}}}));
  EXPECT_EQ(transport->requests().back().url, "https://resolver.example/gslb/gslb/getbucket.asp?ver=3.0");
}

}  // namespace
