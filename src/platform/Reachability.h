#pragma once

#include <functional>
#include <mutex>

#include "base/Subject.h"
#include "base/Subscription.h"

namespace platform {

// The network reachability monitor. The network here is simulated: tests and
// the demo set it with setStatus. Statuses: -1 unknown, 0 not reachable,
// 1 reachable through a mobile network, 2 reachable through Wi-Fi.
//
// The reported status stays unknown until startMonitoring; from then on every
// change of the network (the first determination included) is delivered on the
// main queue: the reported status changes there, then the one change handler is
// called with it, then every status observer in the order they subscribed.
// While not monitoring, changes are not reported. Callable from any thread.
inline constexpr const char* kReachabilityChangedNotification = "kNetworkReachabilityChangedNotification";

class Reachability {
 public:
  static constexpr int kStatusUnknown = -1;
  static constexpr int kStatusNotReachable = 0;
  static constexpr int kStatusReachableViaWWAN = 1;
  static constexpr int kStatusReachableViaWiFi = 2;

  static Reachability& sharedManager();
  // Tests: Wi-Fi network, not monitoring, status unknown, no handler; changes
  // still on their way to the main queue are dropped.
  static void reset();

  int networkReachabilityStatus() const;
  // The network as it is now, read at once as the system's synchronous flags
  // are, monitoring or not (never unknown once set).
  int currentNetworkStatus() const;
  bool isReachable() const;
  bool isReachableViaWWAN() const;
  bool isReachableViaWiFi() const;

  // Replaces the handler; nullptr removes it. The launch keeps this one
  // hook; everything else observes.
  void setReachabilityStatusChangeBlock(std::function<void(int status)> handler);
  // One more listener beside the handler: it hears every later change on the
  // main queue, after the handler and the observers subscribed before it.
  // Ending the subscription (also inside a delivery) stops its calls; reset()
  // forgets every observer.
  base::Subscription addStatusObserver(std::function<void(int status)> observer);
  void startMonitoring();
  void stopMonitoring();

  // The simulated network changes to `status` (one of the four above).
  void setStatus(int status);

 private:
  Reachability() = default;
  void postUpdate();  // mutex_ held

  mutable std::mutex mutex_;  // guards every field below
  int network_ = kStatusReachableViaWiFi;
  int reported_ = kStatusUnknown;
  bool monitoring_ = false;
  unsigned generation_ = 0;  // bumped by reset() so stale deliveries are dropped
  std::function<void(int)> handler_;
  base::Subject<int> observers_;
};

}  // namespace platform
