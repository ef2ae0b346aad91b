#pragma once

#include <memory>

namespace platform {
class Reachability;
}

// Whether and how the device reaches a network, in the push client's own
// numbers: 0 none, 1 Wi-Fi, 2 mobile data (the platform monitor numbers the
// last two the other way round). Any thread.
class RvPushNetState {
 public:
  static constexpr int kNotReachable = 0;
  static constexpr int kReachableViaWiFi = 1;
  static constexpr int kReachableViaWWAN = 2;

  static RvPushNetState& sharedSingleton();

  // The network as it is now.
  int getNetworkStatus() const;
  // The monitor itself, whose changes the long connection observes.
  platform::Reachability& get() const;

  // The push number of a platform monitor status; unknown counts as reachable
  // over Wi-Fi, as the monitor starts out.
  static int fromPlatformStatus(int platformStatus);
};
