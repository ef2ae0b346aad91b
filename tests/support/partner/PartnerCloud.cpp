/*
 * Brings up a loopback HTTPS cloud with the passport service and points the process-wide partner
 * settings at it. The constructor starts TLS first because hostsFor needs the listener's port and
 * certificate. The destructor works backwards: it empties the settings, then stops the cloud.
 */
#include "support/partner/PartnerCloud.h"

#include <gtest/gtest.h>

namespace tarlin::test {

PartnerCloud::PartnerCloud() {
  EXPECT_TRUE(cloud_.startTls().ok());
  passport_ = devcloud::PassportService::install(cloud_);
  hosts_ = hostsFor(cloud_.tlsPort(), cloud_.caCertificatePem());
  social::PartnerNetwork::configure(hosts_);
}

PartnerCloud::~PartnerCloud() {
  // The sessions answer on queues of their own: gone before the cloud is.
  social::PartnerNetwork::configure({});
  cloud_.stop();
}

social::PartnerHosts PartnerCloud::hostsFor(int tlsPort, const std::string& caPem) {
  const auto test = devcloud::PassportService::testHosts(tlsPort);
  social::PartnerHosts hosts;
  // Both account entries get the same test host, so whichever one a caller picks ends at the
  // loopback listener.
  hosts.account = hosts.accountTest = test.account;
  hosts.accountApi = test.api;
  hosts.open = test.open;
  hosts.cookieDomain = test.cookieDomain;
  hosts.caCertificates = caPem;
  for (const std::string& name : devcloud::PassportService::testHostNames()) {
    hosts.hostOverrides.push_back({name, tlsPort, "127.0.0.1"});
  }
  return hosts;
}

std::vector<devcloud::Request> PartnerCloud::requestsTo(const std::string& path) const {
  std::vector<devcloud::Request> found;
  for (const auto& request : cloud_.requests()) {
    // The whole path must match, so "/a" does not find "/a/b"; no match gives an empty vector.
    if (request.path == path) found.push_back(request);
  }
  return found;
}

platform::net::HTTPCookie cookie(std::string name, std::string value, std::string domain) {
  platform::net::HTTPCookie made;
  made.name = std::move(name);
  made.value = std::move(value);
  made.domain = std::move(domain);
  return made;
}

}  // namespace tarlin::test
