/*
 * Exercises the local cloud server through real HTTP requests: its start and stop, its log of
 * requests, the choice of a handler and the reply envelope. The lifecycle tests create their own
 * servers, while the fixture tests use the inherited one and its manual clock. Most tests send a
 * request and then look at both sides, the answer the client got and the request the server
 * recorded. Where a request is held, the test waits for its arrival before acting, so that the
 * outcome does not depend on thread timing.
 */
#include "devcloud/DevCloud.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "CloudFixture.h"
#include "devcloud/Envelope.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

// The headers a request carried, without the ones libcurl adds itself.
Fields headersNamed(const Request& request, const std::vector<std::string>& names) {
  // Goes through the request's headers in the outer loop, so the result keeps their order,
  // spelling and repeats, whatever the order of the wanted names.
  Fields picked;
  for (const auto& [name, value] : request.headers) {
    for (const auto& wanted : names) {
      if (strcasecmp(name.c_str(), wanted.c_str()) == 0) picked.emplace_back(name, value);
    }
  }
  return picked;
}

TEST(DevCloudLifecycleTest, StartsOnFreePortsStopsAndStartsAgain) {
  DevCloud cloud;
  // The second round shows that stop() leaves the object fit for another start.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(cloud.start().ok()) << "round " << round;
    ASSERT_GT(cloud.port(), 0);
    EXPECT_EQ(cloud.baseUrl(), "http://127.0.0.1:" + std::to_string(cloud.port()));
    // No handler covers this path. A 404 proves that the server answered, since a failed exchange
    // would leave the status at 0.
    auto answer = send({"GET", cloud.baseUrl() + "/nothing/here", {}, std::nullopt});
    EXPECT_EQ(answer.status, 404) << answer.error;
    cloud.stop();
    EXPECT_FALSE(cloud.isRunning());
    EXPECT_EQ(cloud.port(), 0);
  }
  // One request per round: the log survives both the stop and the new start.
  EXPECT_EQ(cloud.requests().size(), 2u);
  cloud.stop();  // stopping a stopped cloud does nothing
}

TEST(DevCloudLifecycleTest, RefusesASecondStartAndATakenPort) {
  DevCloud first;
  ASSERT_TRUE(first.start().ok());
  auto again = first.start();
  ASSERT_FALSE(again.ok());
  // The error has to name the port that the running server already holds.
  EXPECT_NE(again.error().message.find(std::to_string(first.port())), std::string::npos);

  DevCloud second;
  auto taken = second.start(first.port());
  ASSERT_FALSE(taken.ok());
  EXPECT_NE(taken.error().message.find("cannot bind"), std::string::npos);
  EXPECT_FALSE(second.isRunning());
}

TEST(DevCloudLifecycleTest, StopReleasesAHeldRequestAndJoins) {
  DevCloud cloud;
  ASSERT_TRUE(cloud.start().ok());
  auto gate = cloud.hold("GET", "/slow");
  std::thread client([&] { send({"GET", cloud.baseUrl() + "/slow", {}, std::nullopt}); });
  // Without this wait stop() could run before the request arrives, and there would be no held
  // request to release.
  ASSERT_TRUE(gate->waitForArrivals(1));
  cloud.stop();
  EXPECT_TRUE(gate->isOpen());
  // The join returns only if stop() let the held request go; otherwise the test would hang here.
  client.join();
}

using DevCloudTest = CloudTest;

TEST_F(DevCloudTest, RecordsHeadersInArrivalOrderTheDecodedQueryAndTheRawBody) {
  struct Case {
    const char* name;
    bool chunked;
    std::string body;
  };
  // The length of 16 is given because the text contains a NUL byte, at which the plain constructor
  // would stop after "raw". The large body has 65,536 bytes, well over the 8 KB named below.
  const Case cases[] = {
      {"sized body", false, std::string("raw\0bytes &=+%41", 16)},
      {"chunked body", true, std::string("raw\0bytes &=+%41", 16)},
      // libcurl sends these as forms; httplib alone would refuse a form over 8 KB.
      {"large form body", false, std::string(64 << 10, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts on finding its own request as the only one in the log.
    cloud.clearRequests();
    const std::string& body = c.body;
    auto answer = send({"PUT",
                        url("/record/me?b=2&a=%20x+y&flag&b=%26&q=a?b"),
                        {"Zeta: last-letter", "alpha: first-letter", "Mid: middle", "zeta: again"},
                        body,
                        c.chunked});
    EXPECT_EQ(answer.status, 404);

    auto requests = cloud.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Request& r = requests[0];
    EXPECT_EQ(r.method, "PUT");
    EXPECT_EQ(r.path, "/record/me");
    EXPECT_EQ(r.target, "/record/me?b=2&a=%20x+y&flag&b=%26&q=a?b");
    EXPECT_EQ(headersNamed(r, {"zeta", "alpha", "mid"}),
              (Fields{{"Zeta", "last-letter"}, {"alpha", "first-letter"}, {"Mid", "middle"}, {"zeta", "again"}}));
    // The lookup ignores case and returns the first match, not "again" from the later "zeta".
    EXPECT_EQ(r.header("ZETA"), "last-letter");
    EXPECT_EQ(r.header("Content-Type"), "application/x-www-form-urlencoded");  // as sent, though hidden from httplib
    // In the query both %20 and "+" become a space, a name without "=" gets an empty value, and
    // the repeated b is kept twice in order. Only the first "?" of the target starts the query.
    EXPECT_EQ(r.query, (Fields{{"b", "2"}, {"a", " x y"}, {"flag", ""}, {"b", "&"}, {"q", "a?b"}}));
    EXPECT_EQ(r.body, body);
  }
}

TEST_F(DevCloudTest, DecodesThePathButKeepsPlus) {
  send({"GET", url("/registrations/a.b+c%40example.com/x%2Fy"), {}, std::nullopt});
  // The lookup goes by the decoded path, in which %40 is "@" and %2F a plain slash, while the
  // target keeps the text as it was sent.
  auto last = cloud.lastRequest("/registrations/a.b+c@example.com/x/y");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->target, "/registrations/a.b+c%40example.com/x%2Fy");
}

TEST_F(DevCloudTest, FindsAndWaitsForRequestsByPath) {
  send({"GET", url("/a?n=1"), {}, std::nullopt});
  send({"GET", url("/b"), {}, std::nullopt});
  send({"GET", url("/a?n=2"), {}, std::nullopt});
  EXPECT_EQ(cloud.lastRequest("/a")->query, (Fields{{"n", "2"}}));
  // The number picks which request to that path is returned: 1 gives the first, n=1, although a
  // later one is there already.
  EXPECT_EQ(cloud.waitForRequest("/a", 1)->query, (Fields{{"n", "1"}}));
  EXPECT_FALSE(cloud.lastRequest("/c"));
  // Just two requests went to this path, so with no time to wait the third is reported as absent
  // at once.
  EXPECT_FALSE(cloud.waitForRequest("/a", 3, std::chrono::milliseconds(0)));

  // The request may land before or after the wait begins; both orders have to succeed.
  std::thread later([&] { send({"GET", url("/c"), {}, std::nullopt}); });
  EXPECT_TRUE(cloud.waitForRequest("/c"));
  later.join();

  cloud.clearRequests();
  EXPECT_TRUE(cloud.requests().empty());
  EXPECT_FALSE(cloud.lastRequest("/a"));
}

TEST_F(DevCloudTest, ReplacedHandlerAnswersUntilRestored) {
  cloud.setHandler("GET", "/v1/client/app_tokens", [](const Request& request) {
    Reply reply = Reply::json(503, base::json{{"seen", request.paramOr("login_token")}});
    reply.headers.emplace_back("Retry-After", "7");
    return reply;
  });
  auto replaced = withQuery("GET", "/v1/client/app_tokens", {{"login_token", "lt"}});
  EXPECT_EQ(replaced.status, 503);
  EXPECT_EQ(replaced.header("Retry-After"), "7");
  EXPECT_EQ(replaced.header("Content-Type"), "application/json");
  EXPECT_EQ(replaced.json()["seen"], "lt");

  // Only that method is replaced.
  EXPECT_EQ(withQuery("POST", "/v1/client/app_tokens", {}).status, 404);

  cloud.restoreHandler("GET", "/v1/client/app_tokens");
  auto restored = withQuery("GET", "/v1/client/app_tokens", {{"login_token", "lt"}});
  EXPECT_EQ(restored.status, 200);
  // The built-in handler reports its refusal in the body under status 200, so a test of the status
  // alone would take this for success.
  EXPECT_EQ(restored.json()["error_code"], "0100");
}

TEST_F(DevCloudTest, ExactPathBeatsPrefixAndTheLongestPrefixWins) {
  auto answering = [](std::string word) {
    return [word](const Request&) { return Reply::json(200, base::json{{"by", word}}); };
  };
  // "/v1/client/renew_login_token" falls under both prefixes and "/v1/client/app_tokens" under all
  // three handlers, so each answer's "by" tells which rule decided.
  cloud.setPrefixHandler("GET", "/v1/", answering("short prefix"));
  cloud.setPrefixHandler("GET", "/v1/client/", answering("long prefix"));
  cloud.setHandler("GET", "/v1/client/app_tokens", answering("exact"));

  EXPECT_EQ(withQuery("GET", "/v1/client/app_tokens", {}).json()["by"], "exact");
  EXPECT_EQ(withQuery("GET", "/v1/client/renew_login_token", {}).json()["by"], "long prefix");
  EXPECT_EQ(withQuery("GET", "/v1/other", {}).json()["by"], "short prefix");

  // Removing the long prefix uncovers the short one, not the built-in handler: the layers are
  // independent of each other.
  cloud.restorePrefixHandler("GET", "/v1/client/");
  EXPECT_EQ(withQuery("GET", "/v1/client/renew_login_token", {}).json()["by"], "short prefix");

  cloud.restoreAllHandlers();
  // With all replacements gone, the client path is answered by its built-in handler again, and
  // "/v1/other", which has none, gives 404.
  EXPECT_EQ(withQuery("GET", "/v1/client/renew_login_token", {}).json()["error_code"], "0100");
  EXPECT_EQ(withQuery("GET", "/v1/other", {}).status, 404);
}

TEST_F(DevCloudTest, HandlerCanRedirectWithoutTheClientFollowing) {
  cloud.setHandler("POST", "/go", [](const Request&) { return Reply::redirect(303, "https://elsewhere/done?x=1"); });
  auto answer = withQuery("POST", "/go", {});
  EXPECT_EQ(answer.status, 303);
  EXPECT_EQ(answer.header("Location"), "https://elsewhere/done?x=1");
}

TEST_F(DevCloudTest, HeldRequestIsAnsweredOnlyWhenTheGateOpens) {
  auto gate = cloud.hold("GET", "/v1/client/renew_login_token");
  // The client thread writes this flag while the test reads it, hence the atomic. The answer is a
  // plain object and may be read only after the join.
  std::atomic<bool> answered{false};
  HttpAnswer answer;
  std::thread client([&] {
    answer = withQuery("GET", "/v1/client/renew_login_token", {{"login_token", "unknown"}});
    answered = true;
  });
  ASSERT_TRUE(gate->waitForArrivals(1));
  // A request enters the log before its handler has answered, so a test can inspect it while it is
  // held.
  EXPECT_TRUE(cloud.lastRequest("/v1/client/renew_login_token"));
  EXPECT_FALSE(answered);  // the handler is still waiting on the gate
  gate->open();
  client.join();
  EXPECT_EQ(answer.status, 200);
  // The gate only delays: once it is open the built-in handler runs and refuses the unknown token
  // as usual.
  EXPECT_EQ(answer.json()["error_code"], "0105");
}

TEST_F(DevCloudTest, FailingHandlerAnswers500) {
  cloud.setHandler("GET", "/boom", [](const Request&) -> Reply { throw std::runtime_error("disk on fire"); });
  auto answer = withQuery("GET", "/boom", {});
  EXPECT_EQ(answer.status, 500);
  // The exception's text ends up in the body, which makes a broken handler visible from the client
  // side.
  EXPECT_NE(answer.body.find("disk on fire"), std::string::npos);
}

TEST_F(DevCloudTest, LaterEndpointsWrapTheirDataInTheEnvelopeAndCheckTheAppToken) {
  cloud.addRoute("GET", "/v1/user/me", [this](const Request& request) {
    // The account may be used only after ok(); when the check fails, its ready-made refusal is
    // returned as the reply.
    AppTokenCheck check = cloud.checkAppToken(request);
    if (!check.ok()) return check.refusal;
    return envelopeReply(1, "ok", base::json{{"userid", check.account->userId}});
  });
  auto session = cloud.accounts().createIdSession({"wechat", "wx-1", "Wei", ""}, "device-1");
  auto get = [&](const std::string& appToken) {
    return send({"GET", url("/v1/user/me"), {"apptoken: " + appToken}, std::nullopt}).json();
  };

  base::json ok = get(session.appToken.token);
  EXPECT_EQ(ok["code"], 1);
  EXPECT_EQ(ok["message"], "ok");
  EXPECT_EQ(ok["data"]["userid"], session.account.userId);
  ASSERT_TRUE(ok["correlation_id"].is_string());
  // The same request sent again gets a new correlation id, so the id belongs to the reply and not
  // to the session.
  EXPECT_NE(get(session.appToken.token)["correlation_id"], ok["correlation_id"]);

  base::json unknown = get("at_unknown");
  EXPECT_EQ(unknown["code"], 0);
  EXPECT_EQ(unknown["data"]["error_code"], "0102");

  // The clock moves 60 seconds so that the second sign-in has a time of its own. Being the same
  // profile on another device, it displaces the first session's token.
  clock.advance(60);
  auto other = cloud.accounts().createIdSession({"wechat", "wx-1", "Wei", ""}, "device-2");
  base::json displaced = get(session.appToken.token);
  EXPECT_EQ(displaced["code"], 0);
  EXPECT_EQ(displaced["data"]["error_code"], "0108");
  // This is when the second sign-in took place: 22:13:20 plus 60 seconds. The long form is the
  // same moment in milliseconds, 1700000000000 + 60000.
  EXPECT_EQ(displaced["data"]["mutime"], "2023-11-14 22:14:20");
  EXPECT_EQ(displaced["data"]["mutime_long"], 1700000060000LL);
  EXPECT_EQ(get(other.appToken.token)["code"], 1);

  cloud.accounts().expireTokens(TokenKind::App);
  // An expired token gets the same code as an unknown one, unlike a displaced one.
  EXPECT_EQ(get(other.appToken.token)["data"]["error_code"], "0102");
}

// A message that is not given becomes JSON null rather than an empty text.
TEST(EnvelopeTest, MissingMessageIsNull) {
  base::json body = envelope(5, std::nullopt, nullptr);
  EXPECT_EQ(body["code"], 5);
  EXPECT_TRUE(body["message"].is_null());
  EXPECT_TRUE(body["data"].is_null());
  EXPECT_TRUE(body.contains("correlation_id"));
}

}  // namespace
}  // namespace tarlin::test
