#pragma once

#include <string>

#include "base/Json.h"
#include "push/RvPushNetWorkBaseUtils.h"

// Receives the push client's results and notifications on the main thread
// (results found without a request arrive on the caller's thread). Every
// operation is optional: the defaults drop what they are given. Data is an
// object, or null for none.
class RvPushSDKDelegate {
 public:
  virtual ~RvPushSDKDelegate();

  // A request under `selector` (the interface's operation name) ended with 0.
  virtual void rvPushRequestSuccWithSelectorData(const std::string& selector, const base::json& data);
  // A request ended with any other code.
  virtual void rvPushRequestErrWithSelectorErrorData(const std::string& selector, RvPushResultCode error,
                                                     const base::json& data);
  // A remote notification, once per distinct "_id_".
  virtual void rvPushReceiveNotification(const base::json& notification);
};

// The long connection as the registration core drives it. The long-connection
// work registers its implementation at start-up; without one, nothing starts.
// Called on the main thread.
class RvPushLongConnection {
 public:
  virtual ~RvPushLongConnection();

  // Connects as userId@domain/resource, replacing any earlier connection;
  // notifications that arrive over it go to `delegate` (not owned).
  virtual void start(const std::string& userId, const std::string& domain, const std::string& resource,
                     RvPushSDKDelegate* delegate) = 0;
  virtual void stop() = 0;
  virtual void checkConnectionWhileBecomeActive() = 0;
  virtual void checkConnectionWhileResignActive() = 0;
};
