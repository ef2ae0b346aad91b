/*
 * Checks the development cloud's HTTPS listener: that it shares routes and request record with the
 * plain one, that a client has to be given the cloud's certificate authority, and that the
 * authority outlives a stop. Each test passes the PEM text from the cloud to the client by way of
 * get(), where an empty text means no authority was supplied.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "CloudFixture.h"
#include "devcloud/DevCloud.h"

namespace tarlin::test {
namespace {

using namespace devcloud;

HttpCall get(const std::string& url, const std::string& caPem) {
  HttpCall call;
  call.url = url;
  call.caPem = caPem;
  return call;
}

TEST(DevCloudTlsTest, ServesTheSameRoutesOverHttpsToClientsThatTrustItsAuthority) {
  DevCloud cloud;
  // There is no authority to hand out until startTls() has run.
  EXPECT_EQ(cloud.caCertificatePem(), "");
  ASSERT_TRUE(cloud.start().ok());
  ASSERT_TRUE(cloud.startTls().ok());
  EXPECT_NE(cloud.tlsPort(), cloud.port());
  EXPECT_EQ(cloud.tlsBaseUrl(), "https://127.0.0.1:" + std::to_string(cloud.tlsPort()));
  const std::string ca = cloud.caCertificatePem();
  EXPECT_EQ(ca.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
  // Added once, after both listeners have started, and reached through either.
  cloud.addRoute("GET", "/hello", [](const Request& request) {
    return Reply::json(200, base::json{{"name", request.paramOr("name")}});
  });

  HttpAnswer secure = send(get(cloud.tlsBaseUrl() + "/hello?name=tls", ca));
  EXPECT_EQ(secure.status, 200) << secure.error;
  EXPECT_EQ(secure.json(), (base::json{{"name", "tls"}}));
  HttpAnswer byName = send(get("https://localhost:" + std::to_string(cloud.tlsPort()) + "/hello?name=host", ca));
  EXPECT_EQ(byName.status, 200) << "the certificate names localhost too: " << byName.error;
  HttpAnswer plain = send(get(cloud.baseUrl() + "/hello?name=plain", ""));
  EXPECT_EQ(plain.status, 200) << plain.error;

  auto recorded = cloud.requests();
  // The requests were sent one after another, so the first entry is the HTTPS one.
  ASSERT_EQ(recorded.size(), 3u) << "one record for both listeners";
  EXPECT_EQ(recorded[0].target, "/hello?name=tls");
}

TEST(DevCloudTlsTest, AClientWithoutTheAuthorityIsRefusedAndNothingIsHandled) {
  DevCloud cloud;
  ASSERT_TRUE(cloud.startTls().ok());
  HttpAnswer refused = send(get(cloud.tlsBaseUrl() + "/anything", ""));
  // Status 0 with an error text means no HTTP answer came back: the handshake failed before a
  // request could be sent, which is why the record stays empty below.
  EXPECT_EQ(refused.status, 0);
  EXPECT_FALSE(refused.error.empty());
  DevCloud other;
  ASSERT_TRUE(other.startTls().ok());
  HttpAnswer foreign = send(get(cloud.tlsBaseUrl() + "/anything", other.caCertificatePem()));
  EXPECT_EQ(foreign.status, 0) << "another cloud's authority does not vouch for this one";
  EXPECT_TRUE(cloud.requests().empty());
}

TEST(DevCloudTlsTest, StopEndsHttpsAndARestartKeepsTheAuthority) {
  DevCloud cloud;
  ASSERT_TRUE(cloud.startTls().ok());
  EXPECT_FALSE(cloud.startTls().ok()) << "already serving";
  const std::string ca = cloud.caCertificatePem();
  cloud.stop();
  EXPECT_EQ(cloud.tlsPort(), 0);
  ASSERT_TRUE(cloud.startTls().ok());
  // Clients that already hold the authority can go on using it after a restart.
  EXPECT_EQ(cloud.caCertificatePem(), ca);
  // The address is asked for again because stop() cleared the port. The 404 is a success here: an
  // HTTP answer came through the trusted connection.
  HttpAnswer answer = send(get(cloud.tlsBaseUrl() + "/missing", ca));
  EXPECT_EQ(answer.status, 404) << answer.error;
}

}  // namespace
}  // namespace tarlin::test
