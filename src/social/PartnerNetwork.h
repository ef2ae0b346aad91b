#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/net/CurlHttpTransport.h"

namespace social {

// Where the partner firm's services live: settings of the deployment. Every
// host is an HTTPS origin without a final "/".
struct PartnerHosts {
  std::string account = "https://account.ravoni.com";              // passport, captcha images, account pages
  std::string accountTest = "https://account.preview.ravoni.com";  // the passport's test root
  std::string accountApi = "https://api.account.ravoni.com";       // phone registration
  std::string open = "https://open.account.ravoni.com";            // the user profile
  // The parent domain of the passport host, with a leading ".": the partner's cookies.
  std::string cookieDomain = ".ravoni.com";
  // PEM authorities trusted in place of the system's; peers are always verified.
  std::string caCertificates;
  // The applications whose single-sign-on requests the passport serves: the
  // scheme it answers them on and their registered redirect address.
  struct SsoClient {
    std::string callbackScheme;
    std::string redirectUri;
  };
  std::vector<SsoClient> ssoClients;
  // Loopback addresses for the hosts above (tests and the development world).
  std::vector<platform::net::CurlHttpTransport::HostOverride> hostOverrides;
};

// The partner hosts and the two HTTP sessions that reach them: the passport
// client's (answers on the main queue) and the sign-in module's shared
// session (answers on its own loading queue, "partner.session"). Both send
// and keep the process's cookies. Thread safe; forgotten between tests.
class PartnerNetwork {
 public:
  // Replaces the settings; sessions made from the old ones are dropped.
  static void configure(PartnerHosts hosts);
  static PartnerHosts hosts();
  static std::shared_ptr<platform::net::HttpTransport> passportTransport();
  static std::shared_ptr<platform::net::HttpTransport> sessionTransport();
  // Tests: transports in place of those made from the settings (null: made again).
  static void setTransports(std::shared_ptr<platform::net::HttpTransport> passport,
                            std::shared_ptr<platform::net::HttpTransport> session);
};

}  // namespace social
