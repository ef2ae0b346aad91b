/*
 * Translates the platform monitor's reachability status into this class's own codes, asking the
 * monitor anew on each getNetworkStatus call.
 */
#include "push/RvPushNetState.h"

#include "platform/Reachability.h"

RvPushNetState& RvPushNetState::sharedSingleton() {
  // Stateless over the platform monitor, so one plain instance serves for good.
  static RvPushNetState* instance = new RvPushNetState;
  return *instance;
}

int RvPushNetState::getNetworkStatus() const { return fromPlatformStatus(get().currentNetworkStatus()); }

platform::Reachability& RvPushNetState::get() const { return platform::Reachability::sharedManager(); }

int RvPushNetState::fromPlatformStatus(int platformStatus) {
  switch (platformStatus) {
    case platform::Reachability::kStatusNotReachable:
      return kNotReachable;
    case platform::Reachability::kStatusReachableViaWWAN:
      return kReachableViaWWAN;
    // Any status besides the two above counts as WiFi, so an unexpected value reads as reachable.
    default:
      return kReachableViaWiFi;
  }
}
