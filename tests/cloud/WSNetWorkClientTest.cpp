/*
 * Sends requests through the e-mail service's network client to a test cloud and compares what
 * arrived with what the request object asked for. ProbeRequest exposes the points a request can
 * override as fields, so a test changes one and leaves the rest. Loading a request checks it,
 * builds it and sends it; the reply comes back through the request's response handler, which
 * informs the completion handle or else the delegate. Replies need the main queue to run, whereas
 * local failures are answered during the load call itself. The client and the virtual clock are
 * shared objects, reached through static calls.
 */
#include "cloud/email/WSNetWorkClient.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "EmailServiceFixture.h"
#include "base/Format.h"
#include "cloud/email/NSErrorWebServie.h"
#include "cloud/email/WSBaseRequest.h"
#include "cloud/email/WSMultipartFormData.h"
#include "cloud/email/WSNetWorkConfig.h"
#include "cloud/email/WSRequestAgent.h"
#include "platform/net/CurlHttpTransport.h"
#include "foundation/KVAppCommon.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace {

using tarlin::test::EmailOutcome;

// A request whose every overridable point is a field, and which records the
// reply it was handed before dispatching it like a concrete request.
class ProbeRequest : public WSBaseRequest {
 public:
  // The name given to the base class starts the request's task id and its console lines.
  ProbeRequest() : WSBaseRequest("ProbeRequest") {}

  // Left unset, the base class's own address is used.
  std::optional<std::string> base;
  std::string api;
  uint64_t method = WSRequestMethodGET;
  bool redirects = true;
  base::json params = base::json::object();
  std::map<std::string, std::string> headers;
  // Zero or less asks for the client's default of 60 seconds.
  double timeout = -1;
  std::optional<double> ttl;
  std::optional<cloud::WSError> headerError;
  std::optional<cloud::WSError> paramError;
  ConstructingBodyBlock bodyBlock;
  std::optional<base::Bytes> upload;

  // Filled in when a reply is handed over. On a failure both stay empty, because the reply then
  // travels inside the error.
  std::optional<base::Bytes> repliedBody;
  std::optional<platform::net::HttpResponse> repliedResponse;

  std::string baseUrl() const override { return base ? *base : WSBaseRequest::baseUrl(); }
  std::string apiName() const override { return api; }
  uint64_t requestMethod() const override { return method; }
  bool shouldPerformHTTPRedirection() const override { return redirects; }
  std::optional<cloud::WSError> requestLocalCheckHeaderFieldValidity() override { return headerError; }
  std::optional<cloud::WSError> requestLocalCheckParameterValidity() override { return paramError; }
  // The base class fills in its defaults first, so an entry in headers can replace one of them, as
  // the test with its own Accept does.
  void requestDefaultHeaderFieldConfiguration() override {
    WSBaseRequest::requestDefaultHeaderFieldConfiguration();
    for (const auto& [name, value] : headers) headerDictionary()[name] = value;
  }
  // Whatever the base class put in is replaced as a whole by params.
  void requestParameterConfiguration() override {
    WSBaseRequest::requestParameterConfiguration();
    parameterDictionary() = params;
  }
  ConstructingBodyBlock constructingBodyBlock() const override { return bodyBlock; }
  std::optional<base::Bytes> requestCustomUploadData() const override { return upload; }
  double timeoutInterval() const override { return timeout; }
  double requestTTL() const override { return ttl ? *ttl : WSBaseRequest::requestTTL(); }

  // Records the reply, informs one listener and then lets the base class finish. A completion
  // handle takes precedence; the delegate is asked when there is no handle. The base call comes
  // last, so the handle and the delegate are read before the base class can change them.
  void handlerResponseObjectErrorUrlResponse(const std::optional<base::Bytes>& responseObject,
                                             const std::optional<cloud::WSError>& error,
                                             const std::optional<platform::net::HttpResponse>& urlResponse) override {
    repliedBody = responseObject;
    repliedResponse = urlResponse;
    // Keeps the request alive through the callbacks, even if one of them gives up the last outside
    // reference.
    auto self = shared_from_this();
    if (CompleteHandle handle = completeHandle()) {
      handle(self, error);
    } else if (auto listener = delegate().lock()) {
      // The delegate is held weakly. If its owner has gone, lock() yields nothing and the reply
      // passes in silence.
      if (error) {
        listener->requestDidFailedError(self, *error);
      } else {
        listener->requestDidFinished(self);
      }
    }
    WSBaseRequest::handlerResponseObjectErrorUrlResponse(responseObject, error, urlResponse);
  }
};

// Counts the two outcomes separately, so a test can show that a delegate was called once, or not
// at all.
struct CountingDelegate : WSRequestDelegate {
  int finished = 0;
  int failed = 0;
  void requestDidFinished(const std::shared_ptr<WSBaseRequest>&) override { ++finished; }
  void requestDidFailedError(const std::shared_ptr<WSBaseRequest>&, const cloud::WSError&) override { ++failed; }
};

class WSNetWorkClientTest : public tarlin::test::EmailServiceTest {
 protected:
  void SetUp() override {
    EmailServiceTest::SetUp();
    // Echoes what arrived: the raw target, the body and the content type.
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
      // A prefix handler also matches targets that carry a query. A missing content type is echoed
      // as "-", which keeps it apart from one that was sent empty.
      cloud.setPrefixHandler(method, "/echo", [](const devcloud::Request& request) {
        return devcloud::Reply::json(200, base::json{{"target", request.target},
                                                     {"body", request.body},
                                                     {"contentType", request.header("Content-Type").value_or("-")}});
      });
    }
  }

  std::shared_ptr<ProbeRequest> probe(const std::string& api, uint64_t method = WSRequestMethodGET) {
    auto request = std::make_shared<ProbeRequest>();
    // The slash at the end matters: without it, resolving a relative name replaces the last part
    // of the base path instead of adding to it.
    request->base = cloud.baseUrl() + "/";
    request->api = api;
    request->method = method;
    return request;
  }

  static base::json echoed(const ProbeRequest& request) {
    // Without a recorded body this gives null, so the comparisons that follow fail instead of the
    // parser.
    if (!request.repliedBody) return base::json();
    return base::json::parse(base::stringFromBytes(*request.repliedBody));
  }
};

TEST_F(WSNetWorkClientTest, QueryMethodsSendSortedEscapedParametersInTheUrlAndNoBody) {
  struct Case {
    uint64_t method;
    std::string api;
    std::string target;
  };
  // The parameters sorted by name: "1&2" becomes 1%262, the space becomes %20, and in "a+b/c:d"
  // the plus and the colon are escaped while the slash stays. A null value sends the name alone,
  // without an equals sign.
  const std::string query = "a=1%262&b=x%20y&c=5&d=a%2Bb/c%3Ad&n";
  for (const Case& c :
       {Case{WSRequestMethodPOST, "echo", "/echo?" + query}, Case{WSRequestMethodGET, "echo", "/echo?" + query},
        Case{WSRequestMethodDELETE, "echo?x=1", "/echo?x=1&" + query}}) {
    // POST is treated like GET and DELETE here: its parameters go into the URL and the body stays
    // empty. An api name that already has a query is continued with an ampersand.
    auto request = probe(c.api, c.method);
    request->params = {{"b", "x y"}, {"a", "1&2"}, {"n", nullptr}, {"c", 5}, {"d", "a+b/c:d"}};
    auto outcome = loadAndWait(request);
    ASSERT_EQ(outcome->calls, 1) << c.target;
    ASSERT_FALSE(outcome->error) << outcome->error->description();
    base::json seen = echoed(*request);
    EXPECT_EQ(seen["target"], c.target);
    EXPECT_EQ(seen["body"], "");
    EXPECT_EQ(seen["contentType"], "application/json");
  }
}

TEST_F(WSNetWorkClientTest, PutAndPatchSendTheParametersAsAJsonObjectBody) {
  for (uint64_t method : {WSRequestMethodPUT, WSRequestMethodPATCH}) {
    auto request = probe("echo", method);
    request->params = {{"name", "Ann"}, {"goal", 8000}};
    auto outcome = loadAndWait(request);
    ASSERT_FALSE(outcome->error);
    base::json seen = echoed(*request);
    EXPECT_EQ(seen["target"], "/echo");
    // Compared as parsed JSON, so the order of members doesn't matter, yet 8000 must still be a
    // number and not text.
    EXPECT_EQ(base::json::parse(seen["body"].get<std::string>()), request->params);
    EXPECT_EQ(seen["contentType"], "application/json");
  }
}

TEST_F(WSNetWorkClientTest, EveryRequestCarriesTheRunsSessionHeadersUnlessItSetsItsOwn) {
  auto first = probe("echo");
  ASSERT_FALSE(loadAndWait(first)->error);
  // Moves the clock between the two requests; a call id taken anew for each request would now
  // differ.
  tarlin::test::virtualClock().advance(5);
  auto second = probe("echo");
  second->headers = {{"Accept", "text/plain"}, {"X-Extra", "1"}};
  ASSERT_FALSE(loadAndWait(second)->error);

  std::vector<devcloud::Request> sent = requestsTo("/echo");
  ASSERT_EQ(sent.size(), 2u);
  const devcloud::Request& get = sent[0];
  EXPECT_EQ(get.header("Content-Type"), "application/json");
  EXPECT_EQ(get.header("Accept"), "application/json");
  EXPECT_EQ(get.header("channel"), "Development");
  EXPECT_EQ(get.header("appplatform"), "ios_phone");
  EXPECT_EQ(get.header("cv"), KVAppCommon::appShortVersion());
  EXPECT_EQ(get.header("timezone"), tarlin::test::kTimeZone);
  EXPECT_EQ(get.header("lang"), "en-US");
  EXPECT_EQ(get.header("country"), "US");
  // The call id is the start time of the run in whole milliseconds: 1000.5 seconds would be
  // written as 1000500.
  EXPECT_EQ(get.header("callid"),
            base::stringWithFormat("%.0f", tarlin::test::kStartDate.timeIntervalSince1970() * 1000));
  EXPECT_TRUE(get.header("Accept-Language"));
  EXPECT_TRUE(get.header("User-Agent"));
  // The same call id all run long, though time moved.
  EXPECT_EQ(sent[1].header("callid"), get.header("callid"));
  // A header the request sets itself takes the place of the session's value of the same name.
  EXPECT_EQ(sent[1].header("Accept"), "text/plain");
  EXPECT_EQ(sent[1].header("X-Extra"), "1");
}

// Names are resolved as relative references. After "/a/b/", "x" would be added, "/x" starts at the
// root and "../x" goes up one level to "/a/x". A complete URL replaces the base, and an empty name
// gives the base itself.
TEST_F(WSNetWorkClientTest, ResolvesTheApiNameAgainstTheBaseUrlOnceAndKeepsIt) {
  struct Case {
    std::string base;
    std::string api;
    std::string url;
  };
  for (const Case& c : {
           Case{"http://h.example/a/", "", "http://h.example/a/"},
           Case{"http://h.example/a/", "x/y", "http://h.example/a/x/y"},
           Case{"http://h.example/a", "x", "http://h.example/x"},
           Case{"http://h.example", "x", "http://h.example/x"},
           Case{"http://h.example/a/b/", "/x", "http://h.example/x"},
           Case{"http://h.example/a/b/", "../x", "http://h.example/a/x"},
           Case{"http://h.example/a/?q=0", "?q=1", "http://h.example/a/?q=1"},
           Case{"http://h.example/a/", "https://other.example/z", "https://other.example/z"},
       }) {
    auto request = probe(c.api);
    request->base = c.base;
    EXPECT_EQ(request->requestUrlString(), c.url) << c.base << " + " << c.api;
    // The first call has stored the URL, so a later change of the name has no effect on this
    // object.
    request->api = "changed";
    EXPECT_EQ(request->requestUrlString(), c.url);
  }
}

TEST_F(WSNetWorkClientTest, TimeOutIsSixtySecondsForZeroOrLessAndTheRequestsOwnOtherwise) {
  struct Case {
    double timeoutInterval;
    double timeout;
  };
  // 0 and -1 both give 60 and 15 is taken as it is, but 120 comes out as 90, so a request's own
  // value is also capped.
  for (const Case& c : {Case{0, 60}, Case{-1, 60}, Case{15, 15}, Case{120, 90}}) {
    auto request = probe("echo");
    request->timeout = c.timeoutInterval;
    base::Result<platform::net::HttpRequest> built =
        WSNetWorkClient::sharedInstance()->urlRequetWithRequestTaskError(request);
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built->timeoutSeconds, c.timeout) << c.timeoutInterval;
  }

  // And the session keeps to it while the server holds the request.
  auto gate = cloud.hold("GET", "/slow");
  // The outstanding task count belongs to the concrete transport, hence the cast; it fails if the
  // client runs on another kind.
  auto session =
      std::dynamic_pointer_cast<platform::net::CurlHttpTransport>(WSNetWorkClient::sharedInstance()->sessionManger());
  ASSERT_TRUE(session);
  auto request = probe("slow");
  request->timeout = 15;
  auto outcome = std::make_shared<EmailOutcome>();
  request->loadWithComplateHandle(
      [outcome](const std::shared_ptr<WSBaseRequest>&, const std::optional<cloud::WSError>& error) {
        ++outcome->calls;
        outcome->error = error;
      });
  // The clock may move once the server has the request. Before that, the timeout could strike a
  // request that hasn't been sent.
  ASSERT_TRUE(gate->waitForArrivals(1));
  // Half a second short of the limit the task is still open; the next half second reaches 15 and
  // ends it.
  tarlin::test::virtualClock().advance(14.5);
  EXPECT_EQ(session->outstandingTaskCount(), 1u);
  tarlin::test::virtualClock().advance(0.5);
  platform::runUntilIdle();
  // Opened after the timeout has been delivered, so a late reply can't get in first.
  gate->open();
  ASSERT_EQ(outcome->calls, 1);
  EXPECT_EQ(outcome->error->domain(), platform::net::kURLErrorDomain);
  EXPECT_EQ(outcome->error->code(), platform::net::kURLErrorTimedOut);
  // No reply arrived, so the error carries none, unlike an error made from a bad status.
  EXPECT_EQ(outcome->error->response(), nullptr);
}

TEST_F(WSNetWorkClientTest, ARequestThatDeclinesRedirectsSeesThe303AndItsLocation) {
  const std::string target = cloud.baseUrl() + "/landing?from=redirect";
  cloud.setHandler("POST", "/moved",
                   [target](const devcloud::Request&) { return devcloud::Reply::redirect(303, target); });
  cloud.setHandler("GET", "/landing", [](const devcloud::Request&) {
    return devcloud::Reply{200, {}, "landed", "text/plain"};
  });

  auto declining = probe("moved", WSRequestMethodPOST);
  // With redirects declined the 303 itself is the final reply. Lying outside the 2xx range, it is
  // reported as a status error that holds the response, and the Location header can be read from
  // there.
  declining->redirects = false;
  auto refused = loadAndWait(declining);
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(refused->error->code(), kWSStatusErrorCode);
  ASSERT_NE(refused->error->response(), nullptr);
  EXPECT_EQ(refused->error->response()->status, 303);
  EXPECT_EQ(platform::net::headerValue(refused->error->response()->headers, "location"), target);
  EXPECT_FALSE(declining->repliedResponse);
  EXPECT_TRUE(requestsTo("/landing").empty());

  // The same POST with redirects allowed. After a 303 the next request is a GET, which is why the
  // landing page has a handler for GET alone.
  auto following = probe("moved", WSRequestMethodPOST);
  auto followed = loadAndWait(following);
  ASSERT_FALSE(followed->error);
  ASSERT_TRUE(following->repliedResponse);
  EXPECT_EQ(following->repliedResponse->status, 200);
  EXPECT_EQ(base::stringFromBytes(*following->repliedBody), "landed");
  EXPECT_EQ(requestsTo("/landing").size(), 1u);
}

TEST_F(WSNetWorkClientTest, AnyTwoHundredStatusSucceedsAndOthersFailWithTheReplyInsideTheError) {
  struct Case {
    int status;
    bool success;
  };
  // 299 and 300 mark the upper edge of success. The body is plain text on purpose: it is handed
  // over as bytes, and the client doesn't reject it for not being JSON.
  for (const Case& c :
       {Case{200, true}, Case{202, true}, Case{299, true}, Case{300, false}, Case{404, false}, Case{500, false}}) {
    cloud.setHandler("GET", "/status", [c](const devcloud::Request&) {
      return devcloud::Reply{c.status, {{"X-Status", std::to_string(c.status)}}, "not json", "text/plain"};
    });
    auto request = probe("status");
    auto outcome = loadAndWait(request);
    ASSERT_EQ(outcome->calls, 1);
    EXPECT_TRUE(outcome->onMainThread);
    if (c.success) {
      ASSERT_FALSE(outcome->error) << c.status;
      EXPECT_EQ(request->repliedResponse->status, c.status);
      EXPECT_EQ(base::stringFromBytes(*request->repliedBody), "not json");
    } else {
      ASSERT_TRUE(outcome->error) << c.status;
      // On failure the request's own reply fields stay empty; status, headers and body have to be
      // taken from the error's response.
      EXPECT_FALSE(request->repliedBody);
      ASSERT_NE(outcome->error->response(), nullptr);
      EXPECT_EQ(outcome->error->response()->status, c.status);
      EXPECT_EQ(outcome->error->response()->body, "not json");
      EXPECT_EQ(platform::net::headerValue(outcome->error->response()->headers, "X-Status"), std::to_string(c.status));
    }
  }
}

TEST_F(WSNetWorkClientTest, ATransportFailureCarriesNoReply) {
  auto request = probe("echo");
  // Nothing is expected to listen on port 1, so the connection fails before any HTTP reply exists.
  // The null response is how a caller tells this from a server's error status. The answer still
  // comes on the main thread.
  request->base = "http://127.0.0.1:1/";
  auto outcome = loadAndWait(request);
  ASSERT_TRUE(outcome->error);
  EXPECT_EQ(outcome->error->domain(), platform::net::kURLErrorDomain);
  EXPECT_EQ(outcome->error->response(), nullptr);
  EXPECT_TRUE(outcome->onMainThread);
}

// Each case starts from a valid request and spoils one thing. The two checks, the method and the
// line break give errors of the service's own domain, while a base without a usable address gives
// a URL error.
TEST_F(WSNetWorkClientTest, LocalFailuresAnswerAtOnceOnTheCallingThreadAndSendNothing) {
  struct Case {
    const char* name;
    std::function<void(ProbeRequest&)> spoil;
    std::string domain;
    long code;
  };
  const std::vector<Case> cases = {
      {"header check", [](ProbeRequest& r) { r.headerError = NSErrorWebServie::wsLocalHeaderErrorMessage("bad"); },
       kWSErrorDomain, kWSLocalHeaderErrorCode},
      {"parameter check", [](ProbeRequest& r) { r.paramError = NSErrorWebServie::wsLocalParamErrorkey("email"); },
       kWSErrorDomain, kWSLocalParamErrorCode},
      {"unknown method", [](ProbeRequest& r) { r.method = 9; }, kWSErrorDomain, kWSLocalParamErrorCode},
      {"relative base", [](ProbeRequest& r) { r.base = "not an address/"; }, platform::net::kURLErrorDomain,
       platform::net::kURLErrorBadURL},
      {"header with a line break",
       [](ProbeRequest& r) {
         // A line break in a value would begin a second header line on the wire, so the request is
         // refused as a header error.
         r.headers = {{"X-Split", "a\r\nInjected: 1"}};
       },
       kWSErrorDomain, kWSLocalHeaderErrorCode},
  };
  for (const Case& c : cases) {
    auto request = probe("echo");
    c.spoil(*request);
    auto outcome = std::make_shared<EmailOutcome>();
    request->loadWithComplateHandle(
        [outcome](const std::shared_ptr<WSBaseRequest>&, const std::optional<cloud::WSError>& error) {
          ++outcome->calls;
          outcome->error = error;
        });
    // Heard before the main queue ran.
    ASSERT_EQ(outcome->calls, 1) << c.name;
    EXPECT_EQ(outcome->error->domain(), c.domain) << c.name;
    EXPECT_EQ(outcome->error->code(), c.code) << c.name;
    // No task was created, so there is no id by which the request could be cancelled or looked up.
    EXPECT_EQ(request->taskIdentifier(), "") << c.name;
    // Draining the queue shows that the answer isn't repeated there.
    platform::runUntilIdle();
    EXPECT_EQ(outcome->calls, 1);
  }
  EXPECT_TRUE(requestsTo("/echo").empty());
}

TEST_F(WSNetWorkClientTest, CancelSilencesTheBlockAndTheDelegate) {
  auto gate = cloud.hold("GET", "/slow");
  auto delegate = std::make_shared<CountingDelegate>();
  auto request = probe("slow");
  request->setDelegate(delegate);
  int calls = 0;
  request->loadWithComplateHandle(
      [&calls](const std::shared_ptr<WSBaseRequest>&, const std::optional<cloud::WSError>&) { ++calls; });
  std::string requestId = request->taskIdentifier();
  // The id is the request's name followed by more characters; rfind with position 0 tests for the
  // beginning of the text.
  ASSERT_EQ(requestId.rfind("ProbeRequest", 0), 0u) << requestId;
  ASSERT_GT(requestId.size(), std::string("ProbeRequest").size());
  EXPECT_TRUE(WSNetWorkClient::sharedInstance()->isLoadingWithRequestId(requestId));
  // Makes sure the transfer is truly under way, so the cancel hits a running request and not one
  // still waiting to be sent.
  ASSERT_TRUE(gate->waitForArrivals(1));

  // Cancelling drops the id and informs nobody: neither the handle nor the delegate hears of an
  // error, and the reply released afterwards isn't recorded.
  request->cancel();
  platform::runUntilIdle();
  gate->open();

  EXPECT_EQ(calls, 0);
  EXPECT_EQ(delegate->finished + delegate->failed, 0);
  EXPECT_TRUE(request->repliedBody == std::nullopt);
  EXPECT_FALSE(WSNetWorkClient::sharedInstance()->isLoadingWithRequestId(requestId));
  // Unknown ids are ignored.
  WSNetWorkClient::sharedInstance()->cancelWithRequestId("");
  WSNetWorkClient::sharedInstance()->cancelWithRequestId("ProbeRequest999");
}

TEST_F(WSNetWorkClientTest, TheDelegateHearsWhenNoBlockIsSetAndIsDroppedAfterwards) {
  auto delegate = std::make_shared<CountingDelegate>();
  auto fine = probe("echo");
  fine->setDelegate(delegate);
  // Loads without a completion handle, since a handle would be called in place of the delegate.
  fine->load();
  // No handler is registered for this path, so the request ends in a failure.
  auto broken = probe("missing");
  broken->setDelegate(delegate);
  broken->load();
  platform::runUntilIdle();
  EXPECT_EQ(delegate->finished, 1);
  EXPECT_EQ(delegate->failed, 1);
  // The test itself still owns the delegate, so an expired pointer means the request has let go of
  // it.
  EXPECT_TRUE(fine->delegate().expired());
  EXPECT_TRUE(broken->delegate().expired());
}

// The waiting time belongs to the request object. A load that comes too early sends nothing and
// calls nobody; its traces are a console line and an emptied task id, so a caller waiting for the
// completion would wait in vain.
TEST_F(WSNetWorkClientTest, ARequestObjectStartsAgainOnlyAfterItsTTL) {
  auto request = probe("echo");
  request->ttl = 10;
  ASSERT_EQ(loadAndWait(request)->calls, 1);
  std::string firstId = request->taskIdentifier();

  platform::ConsoleCapture console = platform::Console::capture();
  // Exactly 10 seconds is still too soon: the time passed has to exceed the TTL.
  tarlin::test::virtualClock().advance(10);
  auto tooSoon = loadAndWait(request);
  EXPECT_EQ(tooSoon->calls, 0);
  EXPECT_EQ(request->taskIdentifier(), "");
  EXPECT_NE(console.text().find("ProbeRequest GET URL:" + cloud.baseUrl() + "/echo请求太频繁了"), std::string::npos);
  EXPECT_EQ(requestsTo("/echo").size(), 1u);
  EXPECT_EQ(loadAndWait(request)->calls, 0);

  // Another object of the same class is not held back.
  auto other = probe("echo");
  other->ttl = 10;
  EXPECT_EQ(loadAndWait(other)->calls, 1);

  // 10.5 seconds after the first load it goes through. The two refused attempts at 10 seconds
  // didn't start the waiting time again.
  tarlin::test::virtualClock().advance(0.5);
  EXPECT_EQ(loadAndWait(request)->calls, 1);
  EXPECT_NE(request->taskIdentifier(), firstId);
  // The three are the first load, the other object's and this last one.
  EXPECT_EQ(requestsTo("/echo").size(), 3u);
}

// With a body block the parameters leave the URL and become form parts of their own, placed before
// the parts the block adds.
TEST_F(WSNetWorkClientTest, ABodyBlockMakesAMultipartFormOfTheParametersAndItsParts) {
  auto request = probe("echo", WSRequestMethodPOST);
  request->params = {{"kind", "avatar"}};
  request->bodyBlock = [](WSMultipartFormData& form) {
    // The quotation mark in the file name would end the quoted value early, so it is sent as %22.
    form.appendPartWithFileDataNameFileNameMimeType(base::bytesFromString("PNGDATA"), "file", "a\"b.png", "image/png");
  };
  ASSERT_FALSE(loadAndWait(request)->error);
  base::json seen = echoed(*request);
  EXPECT_EQ(seen["target"], "/echo");
  std::string contentType = seen["contentType"];
  ASSERT_EQ(contentType.rfind("multipart/form-data; boundary=", 0), 0u) << contentType;
  // The boundary is taken from the header that was received, so the expected body is built with
  // whatever boundary this request used.
  std::string boundary = contentType.substr(std::string("multipart/form-data; boundary=").size());
  EXPECT_EQ(seen["body"], "--" + boundary + "\r\nContent-Disposition: form-data; name=\"kind\"\r\n\r\navatar\r\n" +
                              "--" + boundary +
                              "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a%22b.png\"\r\n"
                              "Content-Type: image/png\r\n\r\nPNGDATA\r\n--" +
                              boundary + "--\r\n");
}

// Upload data takes precedence over the parameters, which show up neither in the body nor
// elsewhere in the request's data. The echoed content type is "" and not "-", so the header was
// sent, but empty.
TEST_F(WSNetWorkClientTest, CustomUploadDataIsTheBodyWithAnEmptyContentType) {
  auto request = probe("echo", WSRequestMethodPUT);
  request->params = {{"ignored", true}};
  request->upload = base::bytesFromString("raw bytes");
  ASSERT_FALSE(loadAndWait(request)->error);
  base::json seen = echoed(*request);
  EXPECT_EQ(seen["body"], "raw bytes");
  EXPECT_EQ(seen["contentType"], "");
}

// Secrets are masked at any depth, inside arrays too, and an e-mail address
// in the request's path (as the registration requests carry it) is masked.
TEST_F(WSNetWorkClientTest, ConsoleLinesMaskSecretsAndFailuresAreWrittenWithDiagnosticsOff) {
  // Each value that must not be printed contains LEAK, so a single search through the console text
  // covers request, reply and path. The reply has one such value at the top and one in an object
  // inside an array.
  const devcloud::Handler secret = [](const devcloud::Request&) {
    return devcloud::Reply::json(
        500, base::json{{"access", "tok-LEAK"}, {"code", 500}, {"tokens", {{{"refresh", "r-LEAK"}}, "kept"}}});
  };
  cloud.setHandler("POST", "/secret", secret);
  cloud.setHandler("POST", "/registrations/ann-LEAK@mail.example", secret);
  {
    platform::ConsoleCapture console = platform::Console::capture();
    auto request = probe("secret", WSRequestMethodPOST);
    // Names such as "password" and "new" are masked by key, also inside the array under "changes",
    // while "who" and "at" must stay readable.
    request->params = {{"password", "hunter2-LEAK"},
                       {"new", "n-LEAK"},
                       {"who", "ann"},
                       {"changes", {{{"old", "o-LEAK"}, {"at", 1}}, {{"reset", "c-LEAK"}}}}};
    ASSERT_TRUE(loadAndWait(request)->error);
    // %40 is an escaped @. The address has to be recognised in this form too, and the whole path
    // part is replaced by asterisks.
    auto registration = probe("registrations/ann-LEAK%40mail.example", WSRequestMethodPOST);
    ASSERT_TRUE(loadAndWait(registration)->error);
    std::string text = console.text();
    EXPECT_NE(text.find("ProbeRequest POST URL:" + cloud.baseUrl() + "/secret \nHEAD:"), std::string::npos);
    EXPECT_NE(text.find("ProbeRequest POST URL:" + cloud.baseUrl() + "/registrations/****** \nHEAD:"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"who\":\"ann\""), std::string::npos);
    EXPECT_NE(text.find("\"at\":1"), std::string::npos) << "what is no secret stays";
    // -1011 is the URL error for a bad server response, which is how the status 500 is reported.
    EXPECT_NE(text.find("\nerror:Error Domain=NSURLErrorDomain Code=-1011"), std::string::npos);
    EXPECT_NE(text.find("Status Code: 500"), std::string::npos);
    EXPECT_EQ(text.find("LEAK"), std::string::npos) << text;
  }
  // With debugging off the request and reply lines disappear, but the error line of a failed
  // request is still written.
  WSNetWorkConfig::sharedInstance()->setEnableDebug(false);
  platform::ConsoleCapture console = platform::Console::capture();
  auto quiet = probe("secret", WSRequestMethodPOST);
  ASSERT_TRUE(loadAndWait(quiet)->error);
  auto fine = probe("echo");
  ASSERT_FALSE(loadAndWait(fine)->error);
  std::string text = console.text();
  EXPECT_EQ(text.find("HEAD:"), std::string::npos);
  EXPECT_EQ(text.find("responseObject:"), std::string::npos);
  EXPECT_NE(text.find("\nerror:"), std::string::npos);
}

TEST_F(WSNetWorkClientTest, ARequestWritesItsDeallocLine) {
  platform::ConsoleCapture console = platform::Console::capture();
  // The temporary holds the sole reference, so reset() destroys the request at once and its line
  // is the last one captured.
  probe("echo").reset();
  std::vector<std::string> lines = console.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ProbeRequest dealloc");
}

// The agent is tested alone, without a server: the task is built by hand with callbacks that do
// nothing. Its id is the task description joined to the task's number, here "ProbeRequest" and 7.
TEST(WSRequestAgentTest, FilesTasksAndRequestsUnderTheirIdUntilRemoved) {
  WSRequestAgent agent;
  auto task = std::make_shared<platform::net::HttpTask>(
      7, platform::net::HttpRequest{}, [](uint64_t) {}, [](uint64_t) {});
  task->setTaskDescription("ProbeRequest");
  auto request = std::make_shared<ProbeRequest>();
  // Without a task or without a request nothing is filed, and the empty id says so.
  EXPECT_EQ(agent.requestIdWithDataTaskRequest(nullptr, request), "");
  EXPECT_EQ(agent.requestIdWithDataTaskRequest(task, nullptr), "");
  EXPECT_EQ(agent.requestIdWithDataTaskRequest(task, request), "ProbeRequest7");
  EXPECT_EQ(agent.allRequestIds(), std::vector<std::string>{"ProbeRequest7"});
  EXPECT_EQ(agent.dataTaskWithRequestId("ProbeRequest7"), task);
  EXPECT_EQ(agent.requestWithRequestId("ProbeRequest7"), request);
  EXPECT_EQ(agent.requestWithRequestId(""), nullptr);
  // An empty id is ignored and must leave the filed entry alone; the next call removes both the
  // task and the request under the real id.
  agent.removeRequestId("");
  agent.removeRequestId("ProbeRequest7");
  EXPECT_TRUE(agent.allRequestIds().empty());
  EXPECT_EQ(agent.dataTaskWithRequestId("ProbeRequest7"), nullptr);
}

}  // namespace
