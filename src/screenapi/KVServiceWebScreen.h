#pragma once

#include <string>

#include "ui/navigation/ScreenNames.h"

// What the application delegate gives the discovery service page it opens
// for a tapped push message ("KVDiscoveryServiceWebViewController", made by
// class name): the page's title and address, and that a push message opened
// it. Main thread.
class KVServiceWebScreen {
 public:
  static constexpr const char* kClassName = ui::screen::KVDiscoveryServiceWebViewController;
  virtual ~KVServiceWebScreen() = default;
  virtual void setServiceTitle(const std::string& title) = 0;
  virtual void setServiceURL(const std::string& address) = 0;
  virtual void setNotificationMessage(bool fromPush) = 0;
};
