#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "base/Bytes.h"
#include "base/Subscription.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "scalecontrol/ScaleLogicBase.h"
#include "scalecontrol/ScaleLogicDelegate.h"

class BLECenterTask;
class ScaleDataModel;

// The controller: hears the live readings of the bound scale's
// advertisements (on the main thread) and state 5 at the end of each scan.
class ScaleBGScanDelegate : public virtual ScaleLogicDelegate {
 public:
  virtual void scaleBGSendRealTimeBabyModeSignal(const ScaleDataModel& model) { (void)model; }
  virtual void scaleBGSendRealTimeSignal(const ScaleDataModel& model) { (void)model; }
};

// Keeps one long scan for the bound scale running while the application is
// active: the reading in the scale's 181B service data becomes a live
// reading without a connection. A scan that ends reports state 5 and starts
// again after a short pause, but only while the central is powered on; the
// controller starts it again when the power comes back.
//
// Threads: start and stop may be called from any thread; the scan runs on
// "queue.scale.bg"; advertisements arrive on the central's queue; readings
// reach the delegate on the main thread, states on the reporting thread.
class ScaleBGScanLogic : public ScaleLogicBase, public BLECenterScanRecognitionProtocol {
 public:
  static constexpr int64_t kScanWaitSeconds = 100000;
  // The pause before a scan that ended starts again.
  static constexpr double kRestartDelaySeconds = 1;

  // `scanSeconds`: how long one scan runs before it ends and starts again.
  static std::shared_ptr<ScaleBGScanLogic> initWithDelegate(std::weak_ptr<ScaleBGScanDelegate> delegate,
                                                            int64_t scanSeconds = kScanWaitSeconds);
  // "queue.scale.bg".
  static std::shared_ptr<platform::DispatchQueue> bgQueue();
  // A scan still running ends with its owner.
  ~ScaleBGScanLogic() override;

  // Nothing when a scan runs, nobody is signed in, no scale is bound, its
  // MAC is unknown or Bluetooth is off.
  void startBGScanTask();
  // Ends the running scan; it does not start again.
  void stopBGScanTask();

  bool fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                        const platform::ble::AdvertisementData& advertisement) override;
  // The scale rule, with the MAC required to equal `macAddr` before the
  // service list is looked at.
  static bool processScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                                  const platform::ble::AdvertisementData& advertisement,
                                                  const std::string& macAddr);

  // One advertisement's 181B service data.
  void sendRealTimeData(const base::Bytes& data);
  void dealRealTimeSginal(const ScaleDataModel& model);
  void dealRealTimeBabyModeSignal(const ScaleDataModel& model);
  void dealScaleState(int64_t state);

  bool isWorking() const { return isWorking_.load(); }
  bool isBabyScaleMode() const { return isBabyScaleMode_.load(); }
  void setIsBabyScaleMode(bool on) { isBabyScaleMode_.store(on); }
  std::string macAddr() const;

 private:
  ScaleBGScanLogic() = default;
  std::weak_ptr<ScaleBGScanLogic> weakSelf();
  void onScanEnded(const std::shared_ptr<BLECenterTask>& task, uint64_t generation, bool finished);

  std::weak_ptr<ScaleBGScanDelegate> delegate_;
  int64_t scanSeconds_ = kScanWaitSeconds;
  std::atomic<bool> isWorking_{false};
  std::atomic<bool> isBabyScaleMode_{false};
  // Each start makes a new scan; the end of a stopped one starts nothing.
  std::atomic<uint64_t> generation_{0};

  mutable std::mutex mutex_;  // guards the fields below
  std::shared_ptr<BLECenterTask> scanTask_;
  std::string macAddr_;
  base::Subscription bgScanTaskDisposable_;
};
