#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "base/Subscription.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "ble/scale/KVScaleDeviceInfo.h"
#include "scalecontrol/ScaleLogicBase.h"
#include "scalecontrol/ScaleLogicDelegate.h"

class BLECenterTask;
class ScaleDataModel;

// How a bind ended, as the bind screen hears it.
enum ScaleBindResult : int64_t {
  ScaleBindResultBound = 0,
  ScaleBindResultConnectFailed = 1,    // connection, discovery or device information
  ScaleBindResultNoScale = 2,          // the scan saw no scale
  ScaleBindResultNoStableReading = 3,  // the scan saw a scale but no new stable reading
  ScaleBindResultBluetoothOff = 4,
  ScaleBindResultServerFailed = 5,  // the cloud refused or failed the bind
};

// The scale controller: hears the states 1 (bind started), 2 (failed), 3 (bound).
class ScaleBindStatusDelegate : public virtual ScaleLogicDelegate {};

// The bind screen. Every call on the main thread; an operation not
// overridden is not implemented and not called.
class ScaleBindDelegate : public virtual ScaleLogicDelegate {
 public:
  // An unstable advertised reading.
  virtual void scaleBindSendScaleData(const ScaleDataModel& model) { (void)model; }
  // The scale whose advertised reading became stable, offered for binding.
  virtual void scaleBindReadyWithModel(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                                       const ScaleDataModel& model) {
    (void)peripheral;
    (void)model;
  }
  // A ScaleBindResult.
  virtual void scaleBindResult(int64_t result) { (void)result; }
};

// Binds a new scale to the signed-in account: scans 20 s for scales, shows
// their unstable readings, offers the first scale whose reading becomes
// stable (once per weighing), and binds the scale the user confirms:
// connect, discover, read the device information, set its clock, register
// the bind with the cloud (device type 1, source 101, the derived MAC), then
// record it locally. The scale is disconnected after every attempt. A bind
// that sent state 1 always ends with state 2 or 3.
//
// Threads: the scan and the Bluetooth steps run on "queue.scale";
// advertisements arrive on the central's queue; the screen hears everything
// on the main thread; the controller hears states on the thread that decided
// them.
class ScaleBindLogic : public ScaleLogicBase, public BLECenterScanRecognitionProtocol {
 public:
  using ConnectBlock = std::function<void(bool success, int64_t code, std::shared_ptr<BLEPeripheralModal>)>;

  static std::shared_ptr<ScaleBindLogic> initWithStatusDelegate(std::weak_ptr<ScaleBindStatusDelegate> status);
  void setDelegate(std::weak_ptr<ScaleBindDelegate> delegate);

  // Starts a 20 s scan for binding (stopping an earlier one); with Bluetooth
  // off it reports result 4 and scans nothing.
  void startSearchNearestScale();
  // Stops the scan; nothing is reported for it.
  void stopScan();
  // Binds the scale offered by scaleBindReadyWithModel.
  void bindScale(const std::shared_ptr<BLEPeripheralModal>& peripheral);

  bool fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                        const platform::ble::AdvertisementData& advertisement) override;
  // The scale filter: named exactly "RVBCS", manufacturer data 57 01 of at
  // least 8 bytes (its last six are the MAC), service 181B.
  static bool processScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                                  const platform::ble::AdvertisementData& advertisement);

  // The connection and device-information step of a bind, on "queue.scale".
  void tryToConnectRightPeripheralWithBlock(const std::shared_ptr<BLEPeripheralModal>& peripheral, ConnectBlock block);

  void dealScaleState(int64_t state);
  void sendSuccess();
  void sendErrType(int64_t result);

  bool scanedPerperal() const { return scanedPerperal_.load(); }
  bool findSomeScale() const { return findSomeScale_.load(); }
  double lastScaleStableDMTime() const { return lastScaleStableDMTime_.load(); }
  // The device information of the scale being bound.
  KVScaleDeviceInfo dinfo() const;

 private:
  ScaleBindLogic();
  std::weak_ptr<ScaleBindLogic> weakSelf();

  // On "queue.scale": runs one scan to its end.
  void runScan(uint64_t generation);
  void onScannedScale(uint64_t generation, const std::shared_ptr<BLEPeripheralModal>& peripheral);
  void cancelSubscription();
  void afterConnectStep(const std::shared_ptr<BLEPeripheralModal>& peripheral, bool success, int64_t code);
  void registerWithCloud(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  void onMain(std::function<void(ScaleBindDelegate&)> call);

  std::weak_ptr<ScaleBindStatusDelegate> statusDelegate_;
  std::atomic<bool> scanedPerperal_{false};
  std::atomic<bool> findSomeScale_{false};
  std::atomic<bool> skipBind_{false};
  std::atomic<double> lastScaleStableDMTime_{0};
  // Each start makes a new scan; the end of an older one reports nothing.
  std::atomic<uint64_t> scanGeneration_{0};

  mutable std::mutex mutex_;  // guards the fields below
  std::weak_ptr<ScaleBindDelegate> delegate_;
  std::shared_ptr<BLECenterTask> scanTask_;
  base::Subscription scanDisp_;
  KVScaleDeviceInfo dinfo_;
};
