/*
 * Drives the curl transport against a local server and checks what each request's callback
 * receives. start() creates a task, resumes it and lets the callback fill a shared Answer;
 * runUntilIdle() then lets the queues deliver before anything is read. Tests that need a request
 * in flight hold it at a gate on the server, wait for its arrival, and then advance the virtual
 * clock, cancel, or destroy the transport. A recurring rule is that each task answers exactly
 * once, whether with a reply, an error or a cancellation.
 */
#include "platform/net/CurlHttpTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include <string_view>
#include <string>
#include <mutex>

#include "support/Gzip.h"
#include "support/SelfSignedServer.h"
#include "support/TestSupport.h"
#include "devcloud/DevCloud.h"
#include "platform/Dispatch.h"

namespace {

using platform::net::CurlHttpTransport;
using platform::net::HttpRequest;
using platform::net::HttpResponse;

// Leaves the time-out, redirect, size limit and sink settings at their defaults; tests that need
// others set them on the returned request.
HttpRequest makeRequest(std::string method, std::string url, platform::net::HttpHeaders headers = {},
                        std::optional<std::string> body = std::nullopt) {
  HttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.headers = std::move(headers);
  request.body = std::move(body);
  return request;
}

// What a callback saw. Tests hold it by shared_ptr together with the callback, so a late delivery
// still has somewhere to write.
struct Answer {
  // Counted rather than flagged, so that a second delivery shows up as a failure.
  int calls = 0;
  HttpResponse response;
  std::optional<base::Error> error;
  bool onMainThread = false;
  std::string queueLabel;
};

class CurlHttpTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cloud.start().ok());
    // Echoes the request target as the body and the X-Probe field as X-Seen, so a test can tell
    // from the reply which address and headers reached the server.
    cloud.setHandler("GET", "/echo", [](const devcloud::Request& request) {
      return devcloud::Reply{200, {{"X-Seen", request.header("X-Probe").value_or("")}}, request.target, "text/plain"};
    });
    // Answers 201 where GET answers 200, which lets a status reveal the method that was used.
    cloud.setHandler("POST", "/echo", [](const devcloud::Request& request) {
      return devcloud::Reply{201, {}, request.body, "text/plain"};
    });
  }

  std::shared_ptr<CurlHttpTransport> makeTransport(CurlHttpTransport::Settings settings = {}) {
    return std::make_shared<CurlHttpTransport>(std::move(settings));
  }

  // The task is returned for tests that cancel it; the others drop it, and the request still has
  // to finish.
  std::shared_ptr<platform::net::HttpTask> start(platform::net::HttpTransport& transport, HttpRequest request,
                                                 std::shared_ptr<Answer> answer) {
    auto task = transport.dataTask(std::move(request),
                                   [answer](const HttpResponse& response, const std::optional<base::Error>& error) {
                                     ++answer->calls;
                                     answer->response = response;
                                     answer->error = error;
                                     // Thread and queue are read inside the callback, since they
                                     // describe where it runs and could not be found out
                                     // afterwards.
                                     answer->onMainThread = platform::isMainThread();
                                     answer->queueLabel = platform::DispatchQueue::currentLabel();
                                   });
    task->resume();
    return task;
  }

  std::string url(const std::string& path) const { return cloud.baseUrl() + path; }

  devcloud::DevCloud cloud;
};

TEST_F(CurlHttpTransportTest, DeliversTheReplyOnTheMainQueueWithItsHeadersAndBody) {
  auto transport = makeTransport();
  auto answer = std::make_shared<Answer>();
  start(*transport, makeRequest("GET", url("/echo?a=1"), {{"X-Probe", "yes"}}, std::nullopt), answer);
  platform::runUntilIdle();

  ASSERT_EQ(answer->calls, 1);
  EXPECT_FALSE(answer->error);
  EXPECT_TRUE(answer->onMainThread);
  EXPECT_EQ(answer->response.status, 200);
  EXPECT_EQ(answer->response.body, "/echo?a=1");
  // The server sent X-Seen; the lookup ignores case.
  EXPECT_EQ(platform::net::headerValue(answer->response.headers, "x-seen"), "yes");
  EXPECT_EQ(answer->response.url, url("/echo?a=1"));
}

TEST_F(CurlHttpTransportTest, SendsTheBodyAndDeliversOnTheSessionsOwnQueue) {
  CurlHttpTransport::Settings settings;
  // Without a delivery queue of its own the session delivers on the main queue, as the test above
  // expects.
  settings.deliveryQueue = platform::DispatchQueue::create("test.delivery");
  auto transport = makeTransport(settings);
  auto answer = std::make_shared<Answer>();
  start(*transport, makeRequest("POST", url("/echo"), {{"Content-Type", "text/plain"}}, std::string("a=1&b=2")),
        answer);
  platform::runUntilIdle();

  ASSERT_EQ(answer->calls, 1);
  EXPECT_EQ(answer->queueLabel, "test.delivery");
  EXPECT_EQ(answer->response.status, 201);  // any status is a reply, not an error
  EXPECT_EQ(answer->response.body, "a=1&b=2");
  auto sent = cloud.lastRequest("/echo");
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->header("Content-Type"), "text/plain");
  // libcurl can add "Expect: 100-continue" to a request with a body and then wait for the server's
  // go-ahead; the transport must not send it.
  EXPECT_FALSE(sent->header("Expect"));
}

TEST_F(CurlHttpTransportTest, TimesOutOnThePlatformClockWhileTheServerHoldsTheRequest) {
  auto gate = cloud.hold("GET", "/slow");
  auto transport = makeTransport();
  auto answer = std::make_shared<Answer>();
  start(*transport, makeRequest("GET", url("/slow")), answer);
  // Waiting for the arrival makes sure the request is really in flight before the clock moves.
  ASSERT_TRUE(gate->waitForArrivals(1));

  // Stops half a second short of the 60-second default: the task must still be outstanding here
  // and time out after the next half second.
  tarlin::test::virtualClock().advance(59.5);
  EXPECT_EQ(transport->outstandingTaskCount(), 1u);
  tarlin::test::virtualClock().advance(0.5);
  platform::runUntilIdle();
  // Releases the server's handler, which would otherwise still be waiting when the server shuts
  // down.
  gate->open();

  ASSERT_EQ(answer->calls, 1);
  ASSERT_TRUE(answer->error);
  EXPECT_EQ(answer->error->domain, platform::net::kURLErrorDomain);
  EXPECT_EQ(answer->error->code, platform::net::kURLErrorTimedOut);
  // Status 0 marks an answer without any HTTP reply.
  EXPECT_EQ(answer->response.status, 0);
}

TEST_F(CurlHttpTransportTest, ARequestsOwnTimeOutReplacesTheSessions) {
  auto gate = cloud.hold("GET", "/slow");
  auto transport = makeTransport();
  auto answer = std::make_shared<Answer>();
  HttpRequest request = makeRequest("GET", url("/slow"));
  request.timeoutSeconds = 5;
  start(*transport, request, answer);
  ASSERT_TRUE(gate->waitForArrivals(1));
  // Far below the 60-second default, so a time-out at this point can come only from the request's
  // own value.
  tarlin::test::virtualClock().advance(5);
  platform::runUntilIdle();
  gate->open();
  ASSERT_TRUE(answer->error);
  EXPECT_EQ(answer->error->code, platform::net::kURLErrorTimedOut);
}

TEST_F(CurlHttpTransportTest, VirtualTimeStandsStillWhileTheServerAnswers) {
  auto gate = cloud.makeGate();
  cloud.setHandler("GET", "/slow", [gate](const devcloud::Request&) {
    gate->wait();
    return devcloud::Reply{200, {}, "late", "text/plain"};
  });
  auto transport = makeTransport();
  auto answer = std::make_shared<Answer>();
  start(*transport, makeRequest("GET", url("/slow")), answer);
  // The main thread is busy in runFor(), so another thread has to open the gate once the request
  // has arrived.
  std::thread server([gate] {
    gate->waitForArrivals(1);
    gate->open();
  });
  tarlin::test::VirtualStopwatch watch;
  // Would jump past the 60 s time-out at once if the request did not hold time.
  platform::runFor(120);
  server.join();
  ASSERT_EQ(answer->calls, 1);
  EXPECT_FALSE(answer->error);
  EXPECT_EQ(answer->response.body, "late");
  // The wait for the server adds no virtual time: exactly the 120 seconds asked for have passed.
  EXPECT_EQ(watch.elapsed(), 120);
}

TEST_F(CurlHttpTransportTest, CancellingEndsTheRequestOnceWithTheCancellationError) {
  auto gate = cloud.hold("GET", "/slow");
  auto transport = makeTransport();
  auto running = std::make_shared<Answer>();
  auto runningTask = start(*transport, makeRequest("GET", url("/slow")), running);
  ASSERT_TRUE(gate->waitForArrivals(1));
  runningTask->cancel();
  // The second cancel must change nothing; the call count below would show another answer.
  runningTask->cancel();
  platform::runUntilIdle();
  gate->open();

  auto suspended = std::make_shared<Answer>();
  auto suspendedTask = transport->dataTask(makeRequest("GET", url("/echo")),
                                           [suspended](const HttpResponse&, const std::optional<base::Error>& error) {
                                             ++suspended->calls;
                                             suspended->error = error;
                                           });
  // Cancelled before it was ever resumed, this task still owes its callback one answer, and the
  // resume that follows must not send it.
  suspendedTask->cancel();
  suspendedTask->resume();
  platform::runUntilIdle();

  for (const auto& answer : {running, suspended}) {
    ASSERT_EQ(answer->calls, 1);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->code, platform::net::kURLErrorCancelled);
  }
  EXPECT_EQ(cloud.requests().size(), 1u);  // the suspended one never went out
}

TEST_F(CurlHttpTransportTest, AServerThatIsGoneIsACannotConnectError) {
  // The address is taken while the server runs, then used after the stop, when nothing listens
  // there any more.
  std::string address = url("/echo");
  cloud.stop();
  auto transport = makeTransport();
  auto answer = std::make_shared<Answer>();
  start(*transport, makeRequest("GET", address), answer);
  platform::runUntilIdle();
  ASSERT_TRUE(answer->error);
  EXPECT_EQ(answer->error->code, platform::net::kURLErrorCannotConnectToHost);
}

TEST_F(CurlHttpTransportTest, RedirectsAreFollowedUnlessTheRequestDeclinesThem) {
  // A 303 tells the client to fetch the new address with GET. The followed request therefore ends
  // at the GET echo with status 200 and the target as its body; a repeated POST would have given
  // 201 and "x".
  cloud.setHandler("POST", "/moved", [this](const devcloud::Request&) {
    return devcloud::Reply::redirect(303, url("/echo?from=moved"));
  });
  auto transport = makeTransport();
  auto followed = std::make_shared<Answer>();
  start(*transport, makeRequest("POST", url("/moved"), {}, std::string("x")), followed);
  auto seen = std::make_shared<Answer>();
  HttpRequest declining = makeRequest("POST", url("/moved"), {}, std::string("x"));
  // With redirects declined, the 303 itself is the reply, its Location field included.
  declining.followRedirects = false;
  start(*transport, declining, seen);
  platform::runUntilIdle();

  EXPECT_EQ(followed->response.status, 200);
  EXPECT_EQ(followed->response.body, "/echo?from=moved");
  EXPECT_EQ(seen->response.status, 303);
  EXPECT_EQ(platform::net::headerValue(seen->response.headers, "Location"), url("/echo?from=moved"));
}

// A sink receives the body of the final successful reply (after a redirect,
// with that reply's headers) and nothing of a failed one; refusing a chunk
// ends the request with an error.
TEST_F(CurlHttpTransportTest, ABodySinkStreamsOnlyTheFinalSuccessfulBody) {
  cloud.setHandler("GET", "/moved", [this](const devcloud::Request&) {
    return devcloud::Reply::redirect(302, url("/echo?streamed=1"));
  });
  cloud.setHandler("GET", "/gone", [](const devcloud::Request&) {
    return devcloud::Reply{404, {}, "no such file", "text/plain"};
  });
  // Collects what a sink was given. The mutex allows the sink to run on a different thread from
  // the test.
  struct Sunk {
    std::mutex mutex;
    std::string data;
    std::vector<long> statuses;
    std::optional<std::string> seenHeader;
  };
  // Builds a sink that records each chunk and then returns accept; false tells the transport to
  // stop.
  auto sinkInto = [](std::shared_ptr<Sunk> sunk, bool accept) {
    return [sunk, accept](long status, const platform::net::HttpHeaders& headers, std::string_view chunk) {
      std::lock_guard lock(sunk->mutex);
      sunk->data.append(chunk);
      sunk->statuses.push_back(status);
      sunk->seenHeader = platform::net::headerValue(headers, "X-Seen");
      return accept;
    };
  };
  auto transport = makeTransport();
  auto followed = std::make_shared<Sunk>();
  auto failed = std::make_shared<Sunk>();
  auto refused = std::make_shared<Sunk>();
  auto followedAnswer = std::make_shared<Answer>();
  auto failedAnswer = std::make_shared<Answer>();
  auto refusedAnswer = std::make_shared<Answer>();
  // The probe must survive the redirect: the final reply echoes it as X-Seen, which the sink reads
  // from the headers it is given.
  HttpRequest request = makeRequest("GET", url("/moved"), {{"X-Probe", "p"}});
  request.bodySink = sinkInto(followed, true);
  start(*transport, request, followedAnswer);
  // The same variable is reused for the next request, which works because start() takes the
  // request by value.
  request = makeRequest("GET", url("/gone"));
  request.bodySink = sinkInto(failed, true);
  start(*transport, request, failedAnswer);
  request = makeRequest("GET", url("/echo?refused=1"));
  request.bodySink = sinkInto(refused, false);
  start(*transport, request, refusedAnswer);
  platform::runUntilIdle();

  EXPECT_FALSE(followedAnswer->error);
  EXPECT_EQ(followedAnswer->response.status, 200);
  EXPECT_EQ(followedAnswer->response.body, "") << "a streamed body is not kept";
  EXPECT_EQ(followed->data, "/echo?streamed=1");
  EXPECT_EQ(followed->seenHeader, "p") << "the final reply's headers";
  for (long status : followed->statuses) EXPECT_EQ(status, 200);

  EXPECT_EQ(failedAnswer->response.status, 404);
  // The body of a failed reply goes into the response instead of the sink, so a caller can read
  // the server's message without it ending up in the download.
  EXPECT_EQ(failedAnswer->response.body, "no such file");
  EXPECT_TRUE(failed->data.empty());

  ASSERT_TRUE(refusedAnswer->error);
  EXPECT_EQ(refusedAnswer->error->domain, platform::net::kURLErrorDomain);
  // Refusing a chunk ends the request with one error, not with a reply as well.
  EXPECT_EQ(refusedAnswer->calls, 1);
}

// The limit counts the body as delivered, after decompression: a reply of a
// kilobyte on the wire that inflates to a megabyte is refused like a plain one.
TEST_F(CurlHttpTransportTest, ABodyPastItsLimitEndsTheRequestWithTheSizeError) {
  constexpr size_t kLimit = 64 * 1024;
  const std::string bomb = tarlin::test::gzip(std::string(1 << 20, '\0'));
  // Makes sure the compressed body is far below the limit on the wire, so that a refusal can come
  // only from its inflated size.
  ASSERT_LT(bomb.size(), 4096u);
  cloud.setHandler("GET", "/big", [](const devcloud::Request& request) {
    return devcloud::Reply{200, {}, std::string(std::stoul(request.paramOr("n")), 'x'), "application/octet-stream"};
  });
  cloud.setHandler("GET", "/bomb", [bomb](const devcloud::Request&) {
    return devcloud::Reply{200, {{"Content-Encoding", "gzip"}}, bomb, "application/octet-stream"};
  });
  struct Case {
    std::string name;
    std::string path;
    // Empty leaves the session's limit in force; a value replaces it, upwards as well as
    // downwards.
    std::optional<size_t> requestLimit;
    bool streamed;
    std::optional<size_t> deliveredBytes;  // none: the size error
    bool inflates = false;                 // else the announced length refuses the first byte
  };
  // The limit is inclusive: 65536 bytes pass and 65537 do not. The same compressed reply fails
  // under the session's 64 KB but passes when the request allows 2 MB, as it inflates to 1048576
  // bytes. Downloads follow the same rules: 100000 bytes fit in 200000, and 200001 do not.
  const Case cases[] = {
      {"kept body at the limit", "/big?n=65536", std::nullopt, false, kLimit},
      {"kept body one byte past", "/big?n=65537", std::nullopt, false, std::nullopt},
      {"compressed reply inflating past", "/bomb", std::nullopt, false, std::nullopt},
      {"the request's own limit", "/bomb", size_t{2} << 20, false, size_t{1} << 20},
      {"a download without a limit of its own gets the session's", "/big?n=65537", std::nullopt, true, std::nullopt},
      {"a download within its own limit", "/big?n=100000", 200000, true, 100000},
      {"a download announcing more than its limit", "/big?n=200001", 200000, true, std::nullopt},
      {"a compressed download inflating past its limit", "/bomb", 200000, true, std::nullopt, true},
  };
  CurlHttpTransport::Settings settings;
  settings.maxBodyBytes = kLimit;
  auto transport = makeTransport(settings);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto answer = std::make_shared<Answer>();
    // Atomic because the sink may add to it on another thread.
    auto streamed = std::make_shared<std::atomic<size_t>>(0);
    HttpRequest request = makeRequest("GET", url(c.path));
    request.maxBodyBytes = c.requestLimit;
    if (c.streamed) {
      request.bodySink = [streamed](long, const platform::net::HttpHeaders&, std::string_view chunk) {
        *streamed += chunk.size();
        return true;
      };
    }
    start(*transport, request, answer);
    platform::runUntilIdle();
    ASSERT_EQ(answer->calls, 1);
    if (c.deliveredBytes) {
      // The streamed text is evaluated only when the assertion fails, and then the error is
      // present.
      ASSERT_FALSE(answer->error) << answer->error->toString();
      // A streamed body is counted by its sink and a kept one by the response, because a sink
      // leaves the response body empty.
      EXPECT_EQ(c.streamed ? streamed->load() : answer->response.body.size(), *c.deliveredBytes);
    } else {
      ASSERT_TRUE(answer->error);
      EXPECT_EQ(answer->error->domain, platform::net::kURLErrorDomain);
      EXPECT_EQ(answer->error->code, platform::net::kURLErrorDataLengthExceedsMaximum);
      EXPECT_NE(answer->error->message.find("limit of"), std::string::npos) << answer->error->message;
      EXPECT_TRUE(answer->response.body.empty());
      // The length announced for a compressed reply is its small wire size, so the excess shows
      // only while inflating. Some chunks may have reached the sink by then, but never more than
      // the limit.
      if (c.streamed && c.inflates) EXPECT_LE(streamed->load(), *c.requestLimit);
      // Here the announced length is already too large, so the request must fail before the sink
      // sees a byte.
      if (c.streamed && !c.inflates) EXPECT_EQ(streamed->load(), 0u);
    }
  }
}

// A server whose certificate nobody vouches for is refused with the
// platform's own code, so callers can tell it from a lost connection.
TEST_F(CurlHttpTransportTest, AnUntrustedServerCertificateHasItsOwnErrorCode) {
  tarlin::test::SelfSignedServer server;
  // With an empty address the request would fail for a reason that has nothing to do with the
  // certificate.
  ASSERT_FALSE(server.baseUrl().empty());
  auto transport = makeTransport();
  auto answer = std::make_shared<Answer>();
  start(*transport, makeRequest("GET", server.baseUrl() + "/hello"), answer);
  platform::runUntilIdle();
  ASSERT_EQ(answer->calls, 1);
  ASSERT_TRUE(answer->error);
  EXPECT_EQ(answer->error->domain, platform::net::kURLErrorDomain);
  EXPECT_EQ(answer->error->code, platform::net::kURLErrorServerCertificateUntrusted) << answer->error->toString();
  EXPECT_EQ(answer->response.status, 0);
  EXPECT_TRUE(answer->response.body.empty());
}

TEST_F(CurlHttpTransportTest, NoMoreConnectionsPerHostThanTheSessionAllows) {
  auto gate = cloud.makeGate();
  std::atomic<int> inFlight{0};
  std::atomic<int> most{0};
  // The handler refers to the two counters on the test's stack, so all requests must be answered
  // before the test returns; runUntilIdle() below sees to that.
  cloud.setHandler("GET", "/busy", [&](const devcloud::Request&) {
    int now = ++inFlight;
    // Raises the maximum without a lock. If another thread changes it first, the exchange fails
    // and reloads seen, and the loop goes on only while now is still larger. With most at 2 and
    // now at 4, a rival storing 3 causes one more attempt, while a rival storing 4 ends the loop.
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    gate->wait();
    --inFlight;
    return devcloud::Reply{200, {}, "ok", "text/plain"};
  });
  CurlHttpTransport::Settings settings;
  settings.maxConnectionsPerHost = 4;
  auto transport = makeTransport(settings);
  std::vector<std::shared_ptr<Answer>> answers;
  for (int i = 0; i < 7; ++i) {
    answers.push_back(std::make_shared<Answer>());
    start(*transport, makeRequest("GET", url("/busy")), answers.back());
  }
  // Four of the seven requests reach the gate and wait there together, so the allowed number is
  // really used and not merely respected.
  ASSERT_TRUE(gate->waitForArrivals(4));
  gate->open();
  platform::runUntilIdle();

  // Equality checks both directions: fewer than four would mean needless queuing, more would break
  // the limit.
  EXPECT_EQ(most.load(), 4);
  for (const auto& answer : answers) {
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->response.status, 200);
  }
}

// Each round leaves one request in flight and one task that was never resumed, then drops the
// transport. Both must be answered once with the cancellation error, on the main queue and on a
// queue of the session's own.
TEST_F(CurlHttpTransportTest, DestroyingTheSessionAnswersWhatItStillRuns) {
  auto gate = cloud.hold("GET", "/slow");
  for (bool ownQueue : {false, true}) {
    CurlHttpTransport::Settings settings;
    // The session is then the only owner of its delivery queue.
    if (ownQueue) settings.deliveryQueue = platform::DispatchQueue::create("test.owned");
    auto transport = makeTransport(settings);
    auto running = std::make_shared<Answer>();
    start(*transport, makeRequest("GET", url("/slow")), running);
    // The gate stays closed across both rounds and counts arrivals in total, so the second round
    // waits for 2.
    ASSERT_TRUE(gate->waitForArrivals(ownQueue ? 2 : 1));
    auto suspended = std::make_shared<Answer>();
    // The returned task is dropped without a resume, so its answer has to come from the
    // transport's own end.
    transport->dataTask(makeRequest("GET", url("/slow")),
                        [suspended](const HttpResponse&, const std::optional<base::Error>& error) {
                          ++suspended->calls;
                          suspended->error = error;
                        });
    // Drops the test's pointer to the transport while its request is still held, so the answers
    // must be queued by the destruction and delivered afterwards.
    transport.reset();
    platform::runUntilIdle();
    for (const auto& answer : {running, suspended}) {
      ASSERT_EQ(answer->calls, 1) << ownQueue;
      ASSERT_TRUE(answer->error);
      EXPECT_EQ(answer->error->code, platform::net::kURLErrorCancelled);
    }
  }
  // Opened after both rounds, so no reply from the server can take the place of a cancellation.
  gate->open();
}

}  // namespace
