/*
 * Checks the network client from building a request to delivering its outcome. The first group
 * builds requests without sending them and looks at the URL, body, base address and the agent's
 * register of running tasks. The second group loads requests against a local ID service: replies,
 * missing parameters, cancellation and timeouts must each end in one answer, carried by an error
 * item when it is a failure. Answers arrive through the queues, so a test runs them until idle
 * before it reads the outcome.
 */
#include "cloud/account/KVIDNetWorkClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/IdServiceFixture.h"
#include "cloud/account/KVIDRequestAgent.h"
#include "cloud/account/KVIDSignInRequests.h"
#include "cloud/account/KVIDTokenRequests.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"

namespace {

using tarlin::test::IdServiceTest;

// Counts the answers instead of just noting that one came, so both a lost and a doubled answer
// show up.
struct Outcome {
  int calls = 0;
  KVIDErrorItemPtr error;
  bool onMainThread = false;
};

// Loads the request and returns at once; the outcome is filled in later. The completion block
// shares ownership of it, so a late answer has a valid place to write even if the test has dropped
// its own pointer.
std::shared_ptr<Outcome> loadObserved(const std::shared_ptr<KVIDBaseRequest>& request) {
  auto outcome = std::make_shared<Outcome>();
  request->loadWithComplateHandle([outcome](const std::shared_ptr<KVIDBaseRequest>&, const KVIDErrorItemPtr& error) {
    ++outcome->calls;
    outcome->error = error;
    outcome->onMainThread = platform::isMainThread();
  });
  return outcome;
}

// --- building requests

class KVIDNetWorkClientBuildTest : public tarlin::test::TempHome {};

TEST_F(KVIDNetWorkClientBuildTest, GetAndDeleteCarryTheParametersInTheQuery) {
  KVIDNetWorkClient client;
  // A space becomes %20 rather than a plus, the number is written as text, and a null value leaves
  // the bare key "z" without an equals sign.
  base::json parameters = {{"a", "b c"}, {"n", 5}, {"z", nullptr}};
  EXPECT_EQ(client.requestWithMethodUrlStringParameters(0, "http://h/p", parameters).url, "http://h/p?a=b%20c&n=5&z");
  // The address already has a query, so the parameters are joined with an ampersand instead of a
  // second question mark.
  EXPECT_EQ(client.requestWithMethodUrlStringParameters(3, "http://h/p?x=1", parameters).url,
            "http://h/p?x=1&a=b%20c&n=5&z");
  auto get = client.requestWithMethodUrlStringParameters(0, "http://h/p", base::json());
  EXPECT_EQ(get.url, "http://h/p");
  EXPECT_EQ(get.method, "GET");
  EXPECT_FALSE(get.body);
  EXPECT_TRUE(platform::net::headerValue(get.headers, "Accept-Language"));
  EXPECT_TRUE(platform::net::headerValue(get.headers, "User-Agent"));
}

TEST_F(KVIDNetWorkClientBuildTest, PostPutAndPatchSendAFormBodyEvenWhenEmpty) {
  KVIDNetWorkClient client;
  // The numbers stand for POST, PUT and PATCH. Their body is present even when empty, unlike the
  // absent body of a GET, and the form content type is set either way.
  for (uint64_t method : {1u, 2u, 4u}) {
    auto empty = client.requestWithMethodUrlStringParameters(method, "http://h/p", base::json());
    EXPECT_EQ(empty.body, "");
    EXPECT_EQ(platform::net::headerValue(empty.headers, "Content-Type"), "application/x-www-form-urlencoded");
    // The ampersand inside the value is escaped as %26; left as it is, it would start a second
    // pair in the form.
    auto filled = client.requestWithMethodUrlStringParameters(method, "http://h/p", {{"k", "v&w"}});
    EXPECT_EQ(filled.url, "http://h/p");
    EXPECT_EQ(filled.body, "k=v%26w");
  }
  EXPECT_EQ(KVIDNetWorkClient::methodStringWithMethod(2), "PUT");
  EXPECT_EQ(KVIDNetWorkClient::methodStringWithMethod(4), "PATCH");
}

TEST_F(KVIDNetWorkClientBuildTest, TheBaseAddressComesFromTheHeldTheStoredOrTheEnvironmentsHost) {
  cloud::IdServiceHosts hosts;
  hosts.production = "http://live";
  hosts.test = "http://test";
  {
    // Each block makes a new client, as after a restart, but the preferences are shared by all of
    // them. The blocks therefore depend on their order: the host chosen in the second is what the
    // third reads.
    KVIDNetWorkClient client;
    client.setServiceHosts(hosts);
    EXPECT_EQ(client.baseURL(), "http://live");
  }
  {
    KVIDNetWorkClient client;
    client.setServiceHosts(hosts);
    // Environment 0 selects the test host. A base address set explicitly then overrides the
    // environment and is written to the preferences.
    client.setHostEnvironment(0);
    EXPECT_EQ(client.baseURL(), "http://test");
    client.setBaseURL("http://chosen");
    EXPECT_EQ(client.baseURL(), "http://chosen");
    EXPECT_EQ(platform::Preferences::standard().stringForKey("KVIDBaseURL"), "http://chosen");
  }
  {
    KVIDNetWorkClient restarted;  // the chosen host survives a restart
    EXPECT_EQ(restarted.baseURL(), "http://chosen");
  }
  {
    KVIDNetWorkClient protocolZero;
    protocolZero.setServiceHosts(hosts);
    // With host version 0 the production address is used, although the host chosen earlier was
    // stored in the preferences.
    protocolZero.setHostVersion(0);
    EXPECT_EQ(protocolZero.baseURL(), "http://live");
  }
  {
    KVIDNetWorkClient client;
    client.setServiceHosts(hosts);
    // Setting no address removes the stored one too, so the client falls back to the host of its
    // environment.
    client.setBaseURL(std::nullopt);
    EXPECT_EQ(client.baseURL(), "http://live");
    EXPECT_FALSE(platform::Preferences::standard().objectForKey("KVIDBaseURL"));
  }
}

TEST_F(KVIDNetWorkClientBuildTest, TheSessionWaits60SecondsAndOpensFourConnectionsPerHost) {
  auto settings = KVIDNetWorkClient().defaultSessionConfiguration();
  EXPECT_EQ(settings.timeoutSeconds, 60);
  EXPECT_EQ(settings.maxConnectionsPerHost, 4);
  EXPECT_TRUE(settings.deliveryQueue);
}

TEST_F(KVIDNetWorkClientBuildTest, TheAgentFilesARequestUnderItsClassNameAndTaskNumber) {
  KVIDRequestAgent agent;
  // A bare task with number 7 that is never started; filing it needs only its number and
  // description.
  auto task = std::make_shared<platform::net::HttpTask>(7, platform::net::HttpRequest{}, nullptr, nullptr);
  task->setTaskDescription("KVIDLoginRequest");
  auto request = KVIDLogoutRequest::initWithLoginToken("lt");
  // Without a task or without a request nothing can be filed, and the id is empty.
  EXPECT_EQ(agent.requestIdWithDataTaskRequest(nullptr, request), "");
  EXPECT_EQ(agent.requestIdWithDataTaskRequest(task, nullptr), "");
  // The id is the task's description followed by its number. The name comes from the task, not
  // from the request object, which is a logout request here.
  EXPECT_EQ(agent.requestIdWithDataTaskRequest(task, request), "KVIDLoginRequest7");
  EXPECT_EQ(agent.dataTaskWithRequestId("KVIDLoginRequest7"), task);
  EXPECT_EQ(agent.requestWithRequestId("KVIDLoginRequest7"), request);
  EXPECT_FALSE(agent.requestWithRequestId("KVIDLoginRequest8"));
  // Removing an unknown id is allowed and does nothing harmful to the call that follows.
  agent.removeRequestId("missing");
  agent.removeRequestId("KVIDLoginRequest7");
  EXPECT_TRUE(agent.allRequestIds().empty());
}

// --- answering requests

TEST_F(IdServiceTest, RepliesOtherThanASuccessfulJsonObjectBecomeErrorItems) {
  struct Case {
    devcloud::Reply reply;
    std::string domain;
    long code;
    uint64_t status;
  };
  // Only status 200 has its body judged: 201 with a valid object is an HTTP error, and so is 404,
  // whose error_code does not change the domain or code. At 200 the body must be a JSON object, so
  // markup, an empty body and an array are format errors, while an error_code of 0105 becomes a
  // remote error with status 2001.
  const Case cases[] = {
      {devcloud::Reply{500, {}, "{}", "application/json"}, "HTTP ERROR", 500, 2000},
      {devcloud::Reply{201, {}, "{}", "application/json"}, "HTTP ERROR", 201, 2000},
      {devcloud::Reply{404, {}, "{\"error_code\":\"0105\"}", "application/json"}, "HTTP ERROR", 404, 2000},
      {devcloud::Reply{200, {}, "<html>", "text/html"}, kKVIDReplyErrorDomain, kKVIDReplyFormatErrorCode, 2000},
      {devcloud::Reply{200, {}, "", "text/plain"}, kKVIDReplyErrorDomain, kKVIDReplyFormatErrorCode, 2000},
      {devcloud::Reply{200, {}, "[1,2]", "application/json"}, kKVIDReplyErrorDomain, kKVIDReplyFormatErrorCode, 2000},
      {devcloud::Reply{200, {}, "{\"error_code\":\"0105\"}", "application/json"}, "ID System Remote Error", 2001, 2001},
  };
  for (const Case& c : cases) {
    // The handler refers to the loop's case, which holds because the queues are drained before the
    // next case replaces the handler.
    cloud.setHandler("POST", "/v1/client/logout", [&c](const devcloud::Request&) { return c.reply; });
    auto request = KVIDLogoutRequest::initWithLoginToken("lt");
    auto outcome = loadObserved(request);
    platform::runUntilIdle();
    ASSERT_EQ(outcome->calls, 1) << c.reply.body;
    ASSERT_TRUE(outcome->error) << c.reply.body;
    EXPECT_TRUE(outcome->onMainThread);
    EXPECT_EQ(outcome->error->responseStatus(), c.status) << c.reply.body;
    ASSERT_TRUE(outcome->error->error());
    EXPECT_EQ(outcome->error->error()->domain, c.domain) << c.reply.body;
    EXPECT_EQ(outcome->error->error()->code, c.code) << c.reply.body;
  }
  // A request that was never loaded has a null response, not an empty object.
  EXPECT_EQ(KVIDLogoutRequest::initWithLoginToken("x")->responseJson(), base::json());
}

TEST_F(IdServiceTest, AnErrorBodyIsKeptAsTheResponseJson) {
  cloud.setHandler("POST", "/v1/client/logout", [](const devcloud::Request&) {
    // The code 0108 maps to status 2002, where 0105 gave 2001. The extra fields must stay readable
    // through the error item and the request.
    return devcloud::Reply::json(200, {{"error_code", "0108"}, {"mutime", "t"}, {"mutime_long", 5}});
  });
  auto request = KVIDLogoutRequest::initWithLoginToken("lt");
  auto outcome = loadObserved(request);
  platform::runUntilIdle();
  EXPECT_EQ(outcome->error->responseStatus(), 2002u);
  EXPECT_EQ(outcome->error->mutime_long(), 5);
  EXPECT_EQ(request->responseJson()["error_code"], "0108");
}

TEST_F(IdServiceTest, AMissingParameterFailsOnTheMainQueueWithoutSendingAnything) {
  // The empty token fails the check of required parameters before a task exists, so the request
  // has no identifier and the service sees nothing.
  auto request = KVIDLogoutRequest::initWithLoginToken("");
  auto outcome = loadObserved(request);
  EXPECT_EQ(outcome->calls, 0);  // never on the caller's stack
  EXPECT_EQ(request->taskIdentifier(), "");
  platform::runUntilIdle();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_TRUE(outcome->onMainThread);
  EXPECT_EQ(outcome->error->responseStatus(), 2000u);
  EXPECT_EQ(outcome->error->code(), 800);
  EXPECT_EQ(outcome->error->error()->message, "login_token 必填项不能为空");
  EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(IdServiceTest, WithoutABlockTheDelegateHearsTheEnd) {
  // Keeps count of the finished calls and the code of each failure, so one delegate can watch all
  // three loads below.
  struct Delegate : KVIDBaseRequestDelegate {
    void requestDidFinished(const std::shared_ptr<KVIDBaseRequest>&) override { ++finished; }
    void requestDidFailedError(const std::shared_ptr<KVIDBaseRequest>&, const KVIDErrorItemPtr& error) override {
      failed.push_back(error->code());
    }
    int finished = 0;
    std::vector<int64_t> failed;
  };
  // A real sign-in is needed so that the first logout succeeds; the second load of the same
  // request then fails.
  auto login = signInDirectly();
  auto delegate = std::make_shared<Delegate>();
  auto request = KVIDLogoutRequest::initWithLoginToken(login.loginToken.token);
  request->setDelegate(delegate);
  request->load();
  platform::runUntilIdle();
  request->load();  // the token has ended now: 0105
  platform::runUntilIdle();
  auto blocked = KVIDLogoutRequest::initWithLoginToken("");
  blocked->setDelegate(delegate);
  // This load passes a block, so the block gets the failure and the delegate does not. That is why
  // the delegate ends with one finish and a single failure, 105.
  loadObserved(blocked);
  platform::runUntilIdle();
  EXPECT_EQ(delegate->finished, 1);
  EXPECT_EQ(delegate->failed, std::vector<int64_t>{105});
}

TEST_F(IdServiceTest, CancellingARunningRequestAnswersItWithTheCancellationError) {
  // The service holds the reply back, so the request is certain to be still running when it is
  // cancelled.
  auto gate = cloud.hold("POST", "/v1/client/logout");
  auto request = KVIDLogoutRequest::initWithLoginToken("lt");
  auto outcome = loadObserved(request);
  std::string id = request->taskIdentifier();
  // The id must begin with the class name, and the longer size shows that a task number follows
  // it.
  EXPECT_EQ(id.rfind("KVIDLogoutRequest", 0), 0u);
  EXPECT_GT(id.size(), std::string("KVIDLogoutRequest").size());
  ASSERT_TRUE(gate->waitForArrivals(1));
  EXPECT_TRUE(client()->isLoadingWithRequestId(id));
  // Neither an unknown id nor an empty one may cancel the running request; the call on the request
  // itself does that.
  client()->cancelWithRequestId("KVIDLogoutRequest999");
  client()->cancelWithRequestId("");
  request->cancel();
  platform::runUntilIdle();
  // The gate opens only after the queues have run, so the answer recorded by then cannot be the
  // service's reply.
  gate->open();

  ASSERT_EQ(outcome->calls, 1);
  EXPECT_EQ(outcome->error->responseStatus(), 2000u);
  EXPECT_EQ(outcome->error->code(), platform::net::kURLErrorCancelled);
  EXPECT_FALSE(client()->isLoadingWithRequestId(id));
  // A cancelled request must also leave the agent's register, or its entry would stay behind.
  EXPECT_TRUE(client()->requestAgent().allRequestIds().empty());
}

TEST_F(IdServiceTest, ARequestTimesOutAfterSixtySecondsOfClockTime) {
  auto gate = cloud.hold("GET", "/v1/client/app_tokens");
  auto outcome = loadObserved(KVIDRequireAppTokenRequest::initWithLoginTokenAppName("lt", "tarlin"));
  // Waits until the request has reached the service before the clock moves, so the full 60 seconds
  // fall within its running time and no real time has to pass.
  ASSERT_TRUE(gate->waitForArrivals(1));
  tarlin::test::virtualClock().advance(60);
  platform::runUntilIdle();
  gate->open();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_EQ(outcome->error->code(), platform::net::kURLErrorTimedOut);
  EXPECT_EQ(outcome->error->responseStatus(), 2000u);
}

TEST_F(IdServiceTest, NoCredentialReachesTheConsoleOrAnErrorDescription) {
  cloud.setHandler("GET", "/v1/client/app_tokens", [](const devcloud::Request&) {
    // The reply repeats the sent token under a field name that does not mark it as a credential,
    // so masking by name alone would let it through.
    return devcloud::Reply::json(500, {{"echo", "SECRET-LT"}});
  });
  cloud.setHandler("POST", "/v1/client/search", [](const devcloud::Request&) {
    return devcloud::Reply::json(200,
                                 {{"domain", {{"id-dns", "http://h"}}},
                                  {"accesstoken_info", {{"token", "SECRET-CONVERTED"}, {"token_id", "SECRET-ID"}}},
                                  // Credentials inside an array are masked as well.
                                  {"linked", base::json::array({base::json{{"app_token", "SECRET-IN-ARRAY"}},
                                                                base::json{{"login_token", "SECRET-IN-ARRAY-2"}}})}});
  });
  // The capture starts before the first request is loaded, because sending writes to the console
  // as well.
  auto capture = platform::Console::capture();
  auto refused = loadObserved(KVIDRequireAppTokenRequest::initWithLoginTokenAppName("SECRET-LT", "tarlin"));
  auto relogin = KVIDReloginRequest::initWithLoginTokenAppName("SECRET-LT2", "tarlin");
  loadObserved(relogin);
  auto signIn = KVIDLoginRequest::initWithAppNameThirdNameThirdTokenThirdTokenId("tarlin", "wechat", "SECRET-TT",
                                                                                 "provider-user-7");
  loadObserved(signIn);
  loadObserved(KVIDVerifyAppTokenRequest::initWithAppTokenAppName("SECRET-AT", "tarlin"));
  loadObserved(KVIDSearchRequest::initWithAppNameThirdNameThirdCode("tarlin", "wechat", "SECRET-CODE"));
  platform::runUntilIdle();

  std::string console = capture.text();
  // These checks show that the traffic really was logged. Without them the searches for secrets
  // would also pass on an empty console.
  EXPECT_NE(console.find("******"), std::string::npos);
  EXPECT_NE(console.find("/v1/client/app_tokens"), std::string::npos);
  EXPECT_NE(console.find("responseJson"), std::string::npos);
  ASSERT_TRUE(refused->error);
  std::string description = refused->error->description();
  EXPECT_NE(description.find("500"), std::string::npos);
  EXPECT_NE(console.find("linked"), std::string::npos) << "the reply with the array was dumped";
  // Two entries cover more than themselves: a search for "SECRET-LT" also finds "SECRET-LT2", and
  // "SECRET-IN-ARRAY" finds the second token of the array.
  for (const char* secret :
       {"SECRET-LT", "SECRET-TT", "SECRET-AT", "SECRET-CODE", "SECRET-CONVERTED", "SECRET-ID", "SECRET-IN-ARRAY"}) {
    EXPECT_EQ(console.find(secret), std::string::npos) << secret;
    EXPECT_EQ(description.find(secret), std::string::npos) << secret;
  }
  // Issued tokens in the sign-in reply are masked too.
  auto issued = cloud.accounts().issuedTokens();
  // With no issued tokens the loops below would check nothing and still pass.
  ASSERT_FALSE(issued.empty());
  for (const auto& token : issued) EXPECT_EQ(console.find(token.token), std::string::npos);
  // So are the account's identifiers, the ID service's and the provider's.
  for (const auto& token : issued) EXPECT_EQ(console.find(token.userId), std::string::npos) << token.userId;
  EXPECT_EQ(console.find("provider-user-7"), std::string::npos);
}

}  // namespace
