#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "push/DLXmppConnector.h"
#include "push/RvPushSDKDelegate.h"

class RvPushXmppChannel;

// The long connection behind the registration core: a connector for the
// client's push address with the push channel on it. start replaces any
// earlier connection; stop disconnects and lets it go. Main thread.
class RvPushXmppLongConnection : public RvPushLongConnection {
 public:
  explicit RvPushXmppLongConnection(DLXmppConnector::Services services = {});
  ~RvPushXmppLongConnection() override;

  void start(const std::string& userId, const std::string& domain, const std::string& resource,
             RvPushSDKDelegate* delegate) override;
  void stop() override;
  void checkConnectionWhileBecomeActive() override;
  void checkConnectionWhileResignActive() override;

  std::shared_ptr<DLXmppConnector> connector() const;
  std::shared_ptr<RvPushXmppChannel> channel() const;

 private:
  DLXmppConnector::Services services_;
  mutable std::mutex mutex_;  // guards the two below
  std::shared_ptr<DLXmppConnector> connector_;
  std::shared_ptr<RvPushXmppChannel> channel_;
};
