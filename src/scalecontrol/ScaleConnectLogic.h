#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Subscription.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "ble/scale/KVScaleDeviceInfo.h"
#include "scalecontrol/ScaleLogicBase.h"
#include "scalecontrol/ScaleLogicDelegate.h"

class ScaleDataModel;

// Why a connect run failed, as the optional receiver hears it.
enum ScaleConnectError : int64_t {
  ScaleConnectErrorBluetoothOff = 51,
  ScaleConnectErrorNotFound = 52,
  ScaleConnectErrorSetUpFailed = 53,
};

// The controller: live readings, the low-battery flag (decimal text) on the
// main thread; states on the reporting thread.
class ScaleConnectProcessDelegate : public virtual ScaleLogicDelegate {
 public:
  virtual void scaleConnectSendRealTimeBabyModeSignal(const ScaleDataModel& model) { (void)model; }
  virtual void scaleConnectSendRealTimeSignal(const ScaleDataModel& model) { (void)model; }
  virtual void scaleConnectLogicSendLowBatterySignal(const std::string& flag) { (void)flag; }
};

// An optional receiver of a connect run's outcome, on the main thread.
class ScaleConnectDelegate {
 public:
  virtual ~ScaleConnectDelegate() = default;
  virtual void ScaleConnectLogicFailWithError(int64_t code) { (void)code; }
  virtual void ScaleConnectLogicConnectedSuccess() {}
};

// Reconnects the bound scale and prepares the link: finds it (by the stored
// identifier, among the connected peripherals, or by a 20 s scan for its
// MAC), connects and discovers it, turns on live readings, reads the device
// information, checks the connection parameters, sets the clock (state 6),
// then reads the stored weighings, the low-battery flag and the test flag.
// States: 4 when an attempt starts, 6 on success, 5 on any refusal or
// failure; 7, 8, 9 from the history read.
//
// Threads: the run and the history exchange hold "queue.scale"; watched
// values arrive on the central's queue; every flag is atomic.
class ScaleConnectLogic : public ScaleLogicBase, public BLECenterScanRecognitionProtocol {
 public:
  using FindBlock = std::function<void(bool, std::shared_ptr<BLEPeripheralModal>)>;
  using ConnectBlock = std::function<void(bool success, int64_t code, std::shared_ptr<BLEPeripheralModal>)>;

  static constexpr int64_t kReconnectScanSeconds = 20;
  // A transfer that hears nothing for this long has failed (state 8).
  static constexpr double kTransferSilenceSeconds = 10;

  static std::shared_ptr<ScaleConnectLogic> initWithDelegate(std::weak_ptr<ScaleConnectProcessDelegate> delegate);
  void setDelegate(std::weak_ptr<ScaleConnectDelegate> delegate);

  // YES when a run is under way or was started; NO (state 5) without a
  // bound scale or a signed-in user, or (error 51) with Bluetooth off.
  bool startConnect();
  // A sync is still due and no attempt is under way.
  bool needSyncData() const { return isNeedSync_.load() && !isConnecting_.load(); }

  // On "queue.scale": connects to `peripheral` and runs the set-up and the
  // after-connection steps.
  void connectScaleWithPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  static std::string curBindedScalePeripheralIdentifer();
  static std::shared_ptr<BLEPeripheralModal> retrievePeripheralWithIdentifier(const std::string& identifier);
  static std::vector<std::shared_ptr<BLEPeripheralModal>> retrieveConnectedPeripherals();
  std::vector<std::shared_ptr<BLEPeripheralModal>> scanPeripheralsWithMacAddrWithWaitTime(const std::string& mac,
                                                                                          int64_t seconds);
  static std::shared_ptr<BLEPeripheralModal> getScaleWithMacAddrInPeripherals(
      const std::string& mac, const std::vector<std::shared_ptr<BLEPeripheralModal>>& peripherals);
  std::shared_ptr<BLEPeripheralModal> doScanPolicyWithMacAddr(const std::string& mac);
  void findRightOnePeripheralTypeWithBlock(const FindBlock& block);
  void tryToConnectRightPeripheralWithBlock(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                                            const ConnectBlock& block);

  bool fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                        const platform::ble::AdvertisementData& advertisement) override;

  void listenDataAfterConnected();
  void registerLowBatteryNotify();
  // Turns the notification on and watches its values into `into` (guarded
  // by mutex_); true once the notification is on.
  bool watchBytes(std::string_view notifyAction, std::string_view watchAction, base::Subscription& into,
                  std::function<void(ScaleConnectLogic&, const base::Bytes&)> onBytes);
  void readLowBattery();
  void readAndSetIfNeedTestCharacter();

  // The history exchange, on "queue.scale"; returns once the count reply
  // has been handled (records then arrive at the watcher).
  void readScaleHistoryData();
  // Stores the records of one exchange for the family members.
  void dealHistoryDataArr(const std::vector<base::Bytes>& records);
  // Calendar age from "yyyy-MM": current year - birth year + 1; 0 when unreadable.
  static int64_t getAgeFrombirthday(const std::string& birthday);
  // The low-battery flag of a notified value: one byte is the flag, two
  // bytes 01 xx give xx; none otherwise.
  static std::optional<uint8_t> lowBatteryFlag(const base::Bytes& value);

  void dealRealTimeSginal(const ScaleDataModel& model);
  void dealRealTimeBabyModeSignal(const ScaleDataModel& model);
  void dealLowBatterySignal(int64_t flag);
  void dealScaleState(int64_t state);
  void sendError(int64_t code);
  void sendSuccess();

  bool isConnecting() const { return isConnecting_.load(); }
  bool isNeedSync() const { return isNeedSync_.load(); }
  bool isSyncing() const { return isSyncing_.load(); }
  bool isWorkingOn() const { return isWorkingOn_.load(); }
  double lastSyncTime() const { return lastSyncTime_.load(); }
  bool isBabyScaleMode() const { return isBabyScaleMode_.load(); }
  void setIsBabyScaleMode(bool on) { isBabyScaleMode_.store(on); }
  std::shared_ptr<BLEPeripheralModal> bindedPeripheral() const;
  KVScaleDeviceInfo deviceInfo() const;

 private:
  struct Transfer;

  ScaleConnectLogic() = default;
  std::weak_ptr<ScaleConnectLogic> weakSelf();
  void runFind();
  void onLiveValue(const base::Bytes& value);
  void onHistoryValue(const std::shared_ptr<Transfer>& transfer, const base::Bytes& value);
  void endHistory(const std::shared_ptr<Transfer>& transfer);
  void failHistory(const std::shared_ptr<Transfer>& transfer, const char* why);
  void watchTransfer(const std::shared_ptr<Transfer>& transfer, uint64_t seenValues);
  bool writeSyncCommand(int64_t command, bool cleanNotify = false);
  void finishWithoutRecords();
  void toDelegate(std::function<void(ScaleConnectDelegate&)> call);

  std::weak_ptr<ScaleConnectProcessDelegate> conDelegate_;
  std::atomic<bool> isConnecting_{false};
  std::atomic<bool> isNeedSync_{true};
  std::atomic<bool> isSyncing_{false};
  std::atomic<bool> isWorkingOn_{false};
  std::atomic<bool> isBabyScaleMode_{false};
  std::atomic<double> lastSyncTime_{0};

  mutable std::mutex mutex_;  // guards the fields below
  std::weak_ptr<ScaleConnectDelegate> delegate_;
  std::shared_ptr<BLEPeripheralModal> bindedPeripheral_;
  KVScaleDeviceInfo deviceInfo_;
  base::Subscription realWeightDisposable_;
  base::Subscription lowBatteryDisposable_;
  base::Subscription historyDisp_;
  std::shared_ptr<Transfer> transfer_;
};
