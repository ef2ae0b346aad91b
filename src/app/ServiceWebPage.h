#pragma once

#include <string>

#include "base/Result.h"
#include "discovery/KVDiscoveryServiceWebViewController.h"
#include "screenapi/KVServiceWebScreen.h"

namespace app {

// The service page as the application delegate opens it for a push message:
// the discovery library's page with the shell's interface for its title,
// address and push mark (the page's library sits below the shell).
class ServiceWebPage final : public KVDiscoveryServiceWebViewController, public KVServiceWebScreen {
 public:
  void setServiceTitle(const std::string& title) override {
    KVDiscoveryServiceWebViewController::setServiceTitle(title);
  }
  void setServiceURL(const std::string& address) override { setServiceUrl(address); }
  void setNotificationMessage(bool fromPush) override {
    KVDiscoveryServiceWebViewController::setNotificationMessage(fromPush);
  }
};

// Registers ServiceWebPage as the class "KVDiscoveryServiceWebViewController".
[[nodiscard]] base::Status registerServiceWebPage();

}  // namespace app
