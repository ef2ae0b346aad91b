/*
 * Checks how the curl transport decides which HTTPS server to trust, using a DevCloud server with
 * TLS switched on. The fixture starts the server and gives it one handler for GET /hello. The
 * helper get() sends a single request through a transport made just for it, runs the dispatch work
 * to its end and hands back what the completion handler saw. The tests then vary the authorities
 * and host overrides in the settings and look at the error, the status and the requests the server
 * recorded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "devcloud/DevCloud.h"
#include "platform/Dispatch.h"
#include "platform/net/CurlHttpTransport.h"

namespace {

using platform::net::CurlHttpTransport;

struct Outcome {
  // Counts completions, so a callback that never came (0) or came twice (2) can be told from the
  // single one expected.
  int calls = 0;
  long status = 0;
  std::optional<base::Error> error;
};

// One GET to `url` through a transport with `settings`, run to its end.
Outcome get(CurlHttpTransport::Settings settings, const std::string& url) {
  CurlHttpTransport transport(std::move(settings));
  // Shared with the completion handler, so the record stays valid however long the transport keeps
  // the handler.
  auto outcome = std::make_shared<Outcome>();
  platform::net::HttpRequest request;
  request.url = url;
  transport
      .dataTask(request,
                [outcome](const platform::net::HttpResponse& response, const std::optional<base::Error>& error) {
                  ++outcome->calls;
                  outcome->status = response.status;
                  outcome->error = error;
                })
      ->resume();
  // The outcome is read only once the dispatch work is idle; copied sooner, calls could still be
  // 0.
  platform::runUntilIdle();
  return *outcome;
}

class CurlHttpsTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cloud.startTls().ok());
    cloud.setHandler("GET", "/hello", [](const devcloud::Request&) { return devcloud::Reply::json(200, nullptr); });
  }

  devcloud::DevCloud cloud;
};

TEST_F(CurlHttpsTransportTest, TrustsTheAuthoritiesItIsGivenInPlaceOfTheSystems) {
  CurlHttpTransport::Settings trusting;
  trusting.caCertificates = cloud.caCertificatePem();
  Outcome trusted = get(trusting, cloud.tlsBaseUrl() + "/hello");
  ASSERT_EQ(trusted.calls, 1);
  // The streamed message is evaluated only if the expectation fails, which is exactly when error
  // holds a value to print.
  EXPECT_FALSE(trusted.error) << trusted.error->toString();
  EXPECT_EQ(trusted.status, 200);

  Outcome refused = get({}, cloud.tlsBaseUrl() + "/hello");
  ASSERT_EQ(refused.calls, 1);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->domain, platform::net::kURLErrorDomain);
  EXPECT_EQ(refused.error->code, platform::net::kURLErrorServerCertificateUntrusted);
  // The one recorded request is the trusted one above; a count of 2 would mean the refused request
  // got past the certificate check.
  EXPECT_EQ(cloud.requests().size(), 1u) << "the refused exchange never reached a handler";
}

TEST_F(CurlHttpsTransportTest, AnAuthorityThatDidNotSignTheServerIsNoTrust) {
  devcloud::DevCloud other;
  ASSERT_TRUE(other.startTls().ok());
  CurlHttpTransport::Settings wrong;
  wrong.caCertificates = other.caCertificatePem();
  Outcome refused = get(wrong, cloud.tlsBaseUrl() + "/hello");
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, platform::net::kURLErrorServerCertificateUntrusted);
}

TEST_F(CurlHttpsTransportTest, AHostOverrideReachesTheServerUnderTheNameItsCertificateCarries) {
  const int port = cloud.tlsPort();
  CurlHttpTransport::Settings overridden;
  overridden.caCertificates = cloud.caCertificatePem();
  // Both names lead to the same address and port, so the names the certificate carries are all
  // that can make the two outcomes differ.
  overridden.hostOverrides = {{"account.ravoni.test", port, "127.0.0.1"}, {"unnamed.ravoni.test", port, "127.0.0.1"}};
  Outcome named = get(overridden, "https://account.ravoni.test:" + std::to_string(port) + "/hello");
  EXPECT_FALSE(named.error) << named.error->toString();
  EXPECT_EQ(named.status, 200);
  ASSERT_TRUE(cloud.lastRequest("/hello"));
  EXPECT_EQ(cloud.lastRequest("/hello")->header("Host"), "account.ravoni.test:" + std::to_string(port));

  Outcome unnamed = get(overridden, "https://unnamed.ravoni.test:" + std::to_string(port) + "/hello");
  ASSERT_TRUE(unnamed.error);
  EXPECT_EQ(unnamed.error->code, platform::net::kURLErrorServerCertificateUntrusted)
      << "the override changes where, not whom, the client trusts";
}

}  // namespace
