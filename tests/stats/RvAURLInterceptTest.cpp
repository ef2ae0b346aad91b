/*
 * Checks which requests the interceptor takes, which part of a URL it records, and what it
 * measures on real loads. A load runs through the curl transport to a local server, and the
 * interceptor sends it on as a copy marked with the RVA_URL_HEADER header, which keeps the copy
 * from being taken again. The results land in the pool of RvAPointStore, where the tests read them
 * once queued work has finished. Measuring starts when the RvStatSDKController is created, so the
 * fixture does that before a load.
 */
#include "stats/RvAURLIntercept.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devcloud/DevCloud.h"
#include "platform/Dispatch.h"
#include "platform/net/CurlHttpTransport.h"
#include "stats/RvAPointStore.h"
#include "stats/RvStatSDKController.h"
#include "support/TestSupport.h"

namespace {

platform::net::HttpRequest requestFor(const std::string& url, platform::net::HttpHeaders headers = {}) {
  platform::net::HttpRequest request;
  request.url = url;
  request.headers = std::move(headers);
  return request;
}

TEST(RvAURLInterceptRulesTest, TakesHttpRequestsWithoutTheMarker) {
  struct Case {
    platform::net::HttpRequest request;
    bool taken;
  };
  // The scheme is compared without regard to case, and so is the name of the marker header. The
  // header's presence decides and not its value, so an empty marker is enough to leave a request
  // alone.
  const Case cases[] = {
      {requestFor("http://a.example/x"), true},
      {requestFor("HTTPS://a.example/x"), true},
      {requestFor("ftp://a.example/x"), false},
      {requestFor("file:///etc/hosts"), false},
      {requestFor("https://a.example/x", {{"RVA_URL_HEADER", ""}}), false},
      {requestFor("https://a.example/x", {{"rva_url_header", "1"}}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RvAURLIntercept::canInitWithRequestStatic(c.request), c.taken) << c.request.url;
  }
}

TEST(RvAURLInterceptRulesTest, RecordedURLKeepsSchemeHostAndPathOnly) {
  // User name, password, query and fragment are dropped while a port is kept. An @ in the path
  // does not end a user part, so "/p@q" must survive, and a URL without a path gets no slash
  // added.
  const std::pair<std::string, std::string> cases[] = {
      {"https://a.example/x/y?token=abc&id=1", "https://a.example/x/y"},
      {"https://a.example:8443/x#frag", "https://a.example:8443/x"},
      {"https://user:pw@a.example/x?q", "https://a.example/x"},
      {"http://a.example", "http://a.example"},
      {"http://a.example/p@q", "http://a.example/p@q"},
  };
  for (const auto& c : cases) EXPECT_EQ(RvAURLIntercept::recordedURL(c.first), c.second) << c.first;
}

// A request stack of the application against the loopback cloud, measured.
class RvAURLInterceptTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    ASSERT_TRUE(cloud.start().ok());
    cloud.setHandler("GET", "/ok", [](const devcloud::Request&) { return devcloud::Reply::json(200, {{"a", 1}}); });
    RvStatSDKController::shareRvStatSDKSingletion();  // switches measurement on
  }
  void TearDown() override {
    // Queued callbacks run first, while the transport and the server still exist. The transport
    // then goes before the server it talks to.
    platform::runUntilIdle();
    transport.reset();
    cloud.stop();
    TempHome::TearDown();
  }
  struct Outcome {
    // A status still at -1 after a load means that the callback did not run.
    long status = -1;
    std::string body;
    bool failed = false;
  };
  std::shared_ptr<Outcome> load(const std::string& path, bool cancelAtOnce = false) {
    // The callback holds its own share of the outcome, so it has somewhere to write even if it
    // runs after this function has returned.
    auto outcome = std::make_shared<Outcome>();
    // The query is there to be dropped: comparing the recorded URL with the plain path also shows
    // that the session value stayed out of the record.
    auto task = transport->dataTask(
        requestFor(cloud.baseUrl() + path + "?session=s3cret"),
        [outcome](const platform::net::HttpResponse& response, const std::optional<base::Error>& error) {
          outcome->status = response.status;
          outcome->body = response.body;
          outcome->failed = error.has_value();
        });
    task->resume();
    if (cancelAtOnce) task->cancel();
    platform::runUntilIdle();
    return outcome;
  }
  std::vector<RvANetRequestModel> measured() {
    // A record may still be on its way to the pool when the load reports back, so queued work is
    // finished before the pool is read.
    platform::runUntilIdle();
    return RvAPointStore::shareSingletion()->pooledNetRequests();
  }

  devcloud::DevCloud cloud;
  std::unique_ptr<platform::net::CurlHttpTransport> transport =
      std::make_unique<platform::net::CurlHttpTransport>(platform::net::CurlHttpTransport::Settings{});
};

TEST_F(RvAURLInterceptTest, EachLoadIsMeasuredOnceWithItsStatusAndPassedOnUnchanged) {
  std::shared_ptr<Outcome> ok = load("/ok");
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, R"({"a":1})");
  std::shared_ptr<Outcome> missing = load("/missing");
  EXPECT_EQ(missing->status, 404);

  std::optional<devcloud::Request> sent = cloud.lastRequest("/ok");
  ASSERT_TRUE(sent);
  // An empty text means that the header was sent without a value. A request without the header
  // gives no value at all, as the test with measuring switched off shows.
  EXPECT_EQ(sent->header("RVA_URL_HEADER"), "") << "the copy that went out is marked";
  EXPECT_EQ(cloud.requests().size(), 2u) << "the marked copy is not taken again";

  std::vector<RvANetRequestModel> records = measured();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].strURL, cloud.baseUrl() + "/ok");
  EXPECT_EQ(records[0].nStateCode, 200);
  // The start comes from the virtual clock and can be compared exactly. The cost has no fixed
  // value, so it is just checked not to be negative.
  EXPECT_EQ(records[0].nStart, tarlin::test::kStartDate.secondsSince1970);
  EXPECT_GE(records[0].nCost, 0);
  EXPECT_EQ(records[0].strDNS, "127.0.0.1");
  EXPECT_FALSE(records[0].strDesc);
  EXPECT_EQ(records[1].nStateCode, 404);
}

TEST_F(RvAURLInterceptTest, CancelledLoadIsMeasuredWithoutAStatus) {
  // The server holds its answer back until the gate opens, so the load cannot finish before it is
  // cancelled.
  auto gate = cloud.hold("GET", "/ok");
  std::shared_ptr<Outcome> cancelled = load("/ok", true);
  gate->open();
  EXPECT_TRUE(cancelled->failed);
  std::vector<RvANetRequestModel> records = measured();
  ASSERT_EQ(records.size(), 1u);
  // No response arrived, so the code is 0, but the attempt still leaves one record.
  EXPECT_EQ(records[0].nStateCode, 0);
}

TEST_F(RvAURLInterceptTest, SwitchedOffNothingIsMeasured) {
  // With measuring off the load still succeeds, but it goes out without the marker and leaves no
  // record.
  RvStatSDKController::shareRvStatSDKSingletion()->enableAnalyticsNetworkDelegate(false, {});
  EXPECT_EQ(load("/ok")->status, 200);
  EXPECT_FALSE(cloud.lastRequest("/ok")->header("RVA_URL_HEADER"));
  EXPECT_TRUE(measured().empty());
}

}  // namespace
