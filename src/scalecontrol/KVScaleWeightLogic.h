#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "base/Subject.h"
#include "base/Subscription.h"
#include "scale/ScaleDataModel.h"

// The application's entry to the scale for screens: republishes the
// controller's states (unchanged), live readings and battery flag ("lowPower"
// for "1", else "normalPower"), and forwards the connection questions.
// Silent while no scale is bound; it starts forwarding as soon as a scale is
// bound or a user signs in, whenever that happens.
//
// Threads: values arrive on the thread the controller publishes on (the
// main thread).
class KVScaleWeightLogic : public std::enable_shared_from_this<KVScaleWeightLogic> {
 public:
  static constexpr const char* kLowPower = "lowPower";
  static constexpr const char* kNormalPower = "normalPower";
  static constexpr double kAppLaunchSyncDelaySeconds = 2;

  static std::shared_ptr<KVScaleWeightLogic> shareLogic();
  ~KVScaleWeightLogic();

  // Forwards the controller's streams while a scale is bound.
  void subscribeScaleSignal();
  void unSubscribeScaleSignal();

  const base::Subject<int64_t>& scaleStateSignal() const { return scaleStateSignal_; }
  const base::Subject<ScaleDataModel>& scaleRealtimeSignal() const { return scaleRealtimeSignal_; }
  const base::Subject<std::string>& scaleLowBatterySignal() const { return scaleLowBatterySignal_; }

  bool isConnectedScale() const;
  bool isConnecting() const;
  bool startConnect();
  // Asks the controller to connect (which reads the history) when a scale is bound.
  void startSyncScale();
  // With a user signed in, startSyncScale 2 s later on the main queue.
  void appLaunch();

  // "lowPower" for the flag "1", "normalPower" for anything else.
  static std::string lowBatteryText(const std::string& flag);
  bool isForwarding() const;

 private:
  KVScaleWeightLogic() = default;
  void setUp();

  mutable std::mutex mutex_;  // guards the subscriptions
  base::Subscription scaleRealWeightDispoable_;
  base::Subscription scaleLowPowerDispoable_;
  base::Subscription scaleSignalDispoable_;
  // Watches the controller's states while silent, for the bind.
  base::Subscription bindWatch_;

  base::Subject<ScaleDataModel> scaleRealtimeSignal_;
  base::Subject<int64_t> scaleStateSignal_;
  base::Subject<std::string> scaleLowBatterySignal_;
};
