#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "band/control/BandConnectLogic.h"
#include "band/control/BandLogicBase.h"
#include "band/control/BandSetupLogic.h"
#include "band/sync/BandOperations.h"
#include "band/sync/BandSyncLogic.h"
#include "base/Date.h"
#include "base/Subject.h"
#include "base/Subscription.h"
#include "ble/profile/BandBatteryInfo.h"

class BLEPeripheralModal;
class BandRawData;
class KVQQHealthPoster;

namespace base {
template <class T>
class SharedInstance;
}

// What the band controller publishes on bandStateSignal.
enum BandState : int64_t {
  kBandStateConnecting = 0,
  kBandStateConnectFailed = 1,
  kBandStateConnected = 2,
  kBandStateSyncStarted = 3,
  kBandStateSyncFailed = 4,
  kBandStateSyncSucceeded = 5,
  kBandStateUnbindStarted = 6,
  kBandStateUnbindFailed = 7,
  kBandStateUnbound = 8,
  kBandStateBluetoothOff = 9,
  kBandStateBluetoothOn = 10,
  kBandStateDisconnected = 11,
};

// The controller's current operation; never back to none once set.
enum BandOperType : int64_t {
  kBandOperNone = 0,
  kBandOperConnect = 1,
  kBandOperSync = 2,
  kBandOperFwUpgrade = 3,
  kBandOperUnbind = 4,
};

// The one entry point that drives the bound band: connect, synchronise,
// upgrade and unbind, each handed to its operation object, whose outcomes
// come back through the delegate calls below and go out as band states and
// values on five subjects. Requests may come from any thread; states,
// progress, firmware events and battery records reach subscribers on the
// main thread, step counts on the thread that produced them. While signed
// out, states are recorded (curStateSignal) but not published.
class BandLogic : public BandLogicBase,
                  public BandConnectDelegate,
                  public BandSyncDelegate,
                  public BandSetupDelegate,
                  public BandUnbindDelegate,
                  public BandFwUpgradeDelegate {
 public:
  // Runs the post-synchronisation work over the blocks, synchronously;
  // false when they could not all be stored.
  using RawDataHandler = std::function<bool(const std::vector<BandRawData>&)>;

  static std::shared_ptr<BandLogic> shareInstance();
  // Tests: the next shareInstance() makes a new controller.
  static void resetForTesting();
  // Registered at start-up by the operations that live elsewhere.
  static void setUnbindLogicMaker(BandUnbindLogicMaker maker);
  static void setFwUpgradeLogicMaker(BandFwUpgradeLogicMaker maker);
  // Replaces the post-synchronisation pipeline (none: the standard one).
  static void setRawDataHandler(RawDataHandler handler);
  // The standard pipeline's partner health post (none: KVQQHealthPlaceholder).
  static void setQQHealthPoster(std::shared_ptr<KVQQHealthPoster> poster);

  ~BandLogic() override;

  // ---- requests ----
  void startConnect();
  void startSyncData();
  void startUpgradeFW();
  void startUnbindWithSync(bool sync);
  void startKeepConnectingDuringRun();
  void stopKeepConnectingDuringRun();
  void doReadRealtimeSteps();
  // Sign-in and sign-out hooks.
  void login();
  void logout();

  // ---- queries ----
  bool isConnectedBand() const;
  std::shared_ptr<BLEPeripheralModal> connectedBandPeripheralModal() const;
  // Where the next synchronisation starts: the stored last synchronisation
  // date; without one the bound band's registry date (its last
  // synchronisation, else its bind date); without that the start of today.
  std::optional<base::Date> needSyncBeginDate() const;
  static bool dateIsAfter(base::Date date, base::Date other);
  // `startDate` when `date` is later than it, else `date`.
  static base::Date getMinDateWithStartDate(base::Date date, base::Date startDate);

  void sendBandStateSingal(int64_t state);
  void startSetupWithCompleteBlock(std::function<void(bool)> completion);
  void startSetupAfterSyncWithCompleteBlock(std::function<void(bool)> completion);
  // The post-synchronisation pipeline over the blocks; false when they could
  // not all be stored.
  bool dealRawDataArray(const std::vector<BandRawData>& blocks);

  void initBandOperRoom();
  void watchBTSignal();
  void handleMsgSignal(int64_t message);

  int64_t curOperType() const { return curOperType_.load(); }
  int64_t curStateSignal() const { return curStateSignal_.load(); }
  bool isSetuping() const { return isSetup_.load(); }
  bool needReconnectAtFwReboot() const { return needReconnectAtFwReboot_.load(); }
  bool keepingConnectForRunTracker() const { return keepingConnectForRunTracker_.load(); }

  const base::Subject<int64_t>& bandStateSignal() const { return bandStateSignal_; }
  // Progress of the firmware upgrade, then its end: completed on success, an
  // error on failure. The end closes the subscriptions made for that upgrade
  // only; who subscribes afterwards hears the next upgrade.
  base::Signal<double> fwUpgradeSignal() const;
  const base::Subject<double>& syncSignal() const { return syncSignal_; }
  const base::Subject<std::optional<BandBatteryInfo>>& batteryInfoSignal() const { return batteryInfoSignal_; }
  const base::Subject<int64_t>& stepsSignal() const { return stepsSignal_; }

  // The operation objects, made on first use with this controller as delegate.
  std::shared_ptr<BandSetupLogic> setupLogic();
  std::shared_ptr<BandConnectLogic> connectLogic();
  std::shared_ptr<BandSyncLogic> syncLogic();
  std::shared_ptr<BandUnbindOperation> unbindLogic();
  std::shared_ptr<BandFwUpgradeOperation> fwUpgradeLogic();

  // ---- outcomes of the operations ----
  void BandConnectLogicConnectedDevice(BandConnectLogic& logic) override;
  void BandConnectLogicConnectFailWithError(BandConnectLogic& logic, int64_t code) override;
  void BandSyncLogicSyncSuccessWithDataLastSyncDate(BandSyncLogic& logic, const std::vector<BandRawData>& blocks,
                                                    std::optional<base::Date> date) override;
  void BandSyncLogicSyncFailWithError(BandSyncLogic& logic, int64_t code) override;
  void BandSyncLogicWithProgress(BandSyncLogic& logic, double progress) override;
  void BandSetupLogicReadOrNotifyRealtimeSteps(BandSetupLogic& logic, int64_t steps) override;
  void BandSetupLogicReadOrNotifyBatteryInfo(BandSetupLogic& logic,
                                             const std::optional<BandBatteryInfo>& battery) override;
  void BandUnbindLogicUnbindSuccess(BandUnbindOperation& logic) override;
  void BandUnbindLogicUnbindFailedWithError(BandUnbindOperation& logic, int64_t code) override;
  std::string BandFwUpgradeLogicNeedFwPath(BandFwUpgradeOperation& logic) override;
  void BandFwUpgradeLogicWithProgress(BandFwUpgradeOperation& logic, double progress) override;
  void BandFwUpgradeLogicFwUpgradeWillRestart(BandFwUpgradeOperation& logic) override;
  void BandFwUpgradeLogicFwUpgradeSuccess(BandFwUpgradeOperation& logic) override;
  void BandFwUpgradeLogicFwUpgradeFailWithError(BandFwUpgradeOperation& logic, int64_t code) override;

 private:
  BandLogic();
  static base::SharedInstance<BandLogic>& instanceSlot();
  std::shared_ptr<BandLogic> self();
  std::weak_ptr<BandLogic> weakSelf();

  // Runs `work` after `seconds` off the main thread (delayed retries).
  static void afterOnGlobal(double seconds, std::function<void()> work);
  // Sends on the main thread: at once when already there.
  static void onMain(std::function<void()> work);
  // Firmware signal events, on the main thread.
  void sendFwUpgradeProgress(double progress);
  void endFwUpgradeSignal(bool succeeded);
  // Set-up, then state 3 and the session from needSyncBeginDate.
  void setupThenSync();
  void startSession();

  std::atomic<bool> isSetup_{false};
  std::atomic<bool> needReconnectAtFwReboot_{false};
  std::atomic<bool> keepingConnectForRunTracker_{false};
  std::atomic<int64_t> curOperType_{kBandOperNone};
  std::atomic<int64_t> curStateSignal_{-1};

  base::Subject<int64_t> bandStateSignal_;
  // The subject of the current upgrade, replaced when an upgrade ends: a
  // subject that ended stays ended, and the next upgrade needs listeners.
  struct FwUpgradeSubject {
    std::mutex mutex;  // guards subject
    base::Subject<double> subject;
  };
  const std::shared_ptr<FwUpgradeSubject> fwUpgradeSubject_ = std::make_shared<FwUpgradeSubject>();
  base::Subject<double> syncSignal_;
  base::Subject<std::optional<BandBatteryInfo>> batteryInfoSignal_;
  base::Subject<int64_t> stepsSignal_;

  mutable std::mutex mutex_;  // guards the operation objects and the room subscription
  base::Subscription signalDispoable_;
  std::shared_ptr<BandSetupLogic> setupLogic_;
  std::shared_ptr<BandConnectLogic> connectLogic_;
  std::shared_ptr<BandSyncLogic> syncLogic_;
  std::shared_ptr<BandUnbindOperation> unbindLogic_;
  std::shared_ptr<BandFwUpgradeOperation> fwUpgradeLogic_;
};
