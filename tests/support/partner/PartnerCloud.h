#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devcloud/DevCloud.h"
#include "devcloud/PassportService.h"
#include "platform/net/CookieStorage.h"
#include "social/PartnerNetwork.h"

namespace tarlin::test {

// The partner's passport service on a loopback cloud's HTTPS listener, under
// the partner's test host names, and the partner settings pointing at it:
// the three hosts mapped to 127.0.0.1, the cloud's authority trusted, the
// cookie domain ".ravoni.test". The settings are forgotten after the test.
class PartnerCloud {
 public:
  PartnerCloud();
  ~PartnerCloud();
  PartnerCloud(const PartnerCloud&) = delete;
  PartnerCloud& operator=(const PartnerCloud&) = delete;

  devcloud::DevCloud& cloud() { return cloud_; }
  devcloud::PassportService& passport() { return *passport_; }
  const social::PartnerHosts& hosts() const { return hosts_; }

  // The partner settings for a cloud serving HTTPS on `tlsPort` with `caPem`.
  static social::PartnerHosts hostsFor(int tlsPort, const std::string& caPem);
  // The recorded requests for `path`, in arrival order.
  std::vector<devcloud::Request> requestsTo(const std::string& path) const;

 private:
  devcloud::DevCloud cloud_;
  std::shared_ptr<devcloud::PassportService> passport_;
  social::PartnerHosts hosts_;
};

// A session cookie of `domain` with path "/".
platform::net::HTTPCookie cookie(std::string name, std::string value, std::string domain);

}  // namespace tarlin::test
