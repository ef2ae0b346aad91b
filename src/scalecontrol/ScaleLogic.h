#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Subject.h"
#include "base/Subscription.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/ScaleBGScanLogic.h"
#include "scalecontrol/ScaleBindLogic.h"
#include "scalecontrol/ScaleConnectLogic.h"
#include "scalecontrol/ScaleFWUdLogic.h"
#include "scalecontrol/ScaleUnbindLogic.h"

class BLEOperatingRoom;

// A firmware release for the scale and the image file that carries it.
struct ScaleFirmwareItem {
  std::string version;
  std::string imagePath;
};

// The one body-scale controller: owns the bind, background scan, firmware,
// connect and unbind parts, is their delegate, and republishes what they
// report on five subjects. It de-duplicates live readings, starts a
// connection (which reads the history) on a new stable reading until the
// first history read of the process has completed, maps the scale room's
// messages to states and follows the application into the foreground
// (background scan on) and background (off).
//
// Threads: the subjects push on the main thread; sendScaleState may be
// called from any queue. Room messages arrive on the Bluetooth queue.
class ScaleLogic : public ScaleLogicBase,
                   public ScaleBindStatusDelegate,
                   public ScaleBGScanDelegate,
                   public ScaleFWDelegate,
                   public ScaleConnectProcessDelegate,
                   public ScaleUnbindDelegate {
 public:
  // Restarts of the background scan after a room message wait this long.
  static constexpr double kScanRestartDelaySeconds = 3;
  // A scale heard from within this many whole seconds is nearby.
  static constexpr int64_t kNearbySeconds = 20;

  static std::shared_ptr<ScaleLogic> defaultControl();
  ~ScaleLogic() override;

  void appToFG();
  void appToBG();
  void login();
  void logout();
  void initScaleOperRoom();
  // Observes the scale room's messages; a room that replaced the observed
  // one (unbind, new bind) is observed in its place.
  void watchBTSignal();
  void handleMsgSignal(int64_t message);

  bool hasBindedScale() const { return hasBindScale(); }
  bool isConnectedScale() const { return hasConnected(); }
  bool isConnecting() const;
  bool isDataSynchronizing() const;
  std::optional<KVScaleDeviceInfo> connectedScaleDeviceInfo() const;

  void setBindDelegate(std::weak_ptr<ScaleBindDelegate> delegate);
  void setConnectDelegate(std::weak_ptr<ScaleConnectDelegate> delegate);
  void startSearchNearestScale();
  void bindScale(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  void stopScan();
  void startBGScanTask();
  void stopBGScanTask();
  void startRealTimeWeightBabyMode();
  void stopRealTimeWeightBabyMode();
  bool startConnect();
  void unbindScale();
  void upgradeFW(const ScaleFirmwareItem& item);
  void fireUpgrade();
  bool isInNearby() const;
  // Asks the platform, through a new central with the power alert on, to
  // offer switching Bluetooth on.
  void showBluetoothOpenAlertView();

  // Delegate operations of the parts.
  void sendScaleState(int64_t state) override;
  // Whether a live reading is new; may start a connection.
  bool scaleDataCheck(const ScaleDataModel& model);
  void scaleBGSendRealTimeBabyModeSignal(const ScaleDataModel& model) override;
  void scaleBGSendRealTimeSignal(const ScaleDataModel& model) override;
  void scaleConnectSendRealTimeBabyModeSignal(const ScaleDataModel& model) override;
  void scaleConnectSendRealTimeSignal(const ScaleDataModel& model) override;
  void scaleConnectLogicSendLowBatterySignal(const std::string& flag) override;
  void scaleFWSendProgress(double progress) override;

  const base::Subject<int64_t>& scaleStateSignal() const { return scaleStateSignal_; }
  const base::Subject<ScaleDataModel>& babyModeRealTimeSignal() const { return babyModeRealTimeSignal_; }
  const base::Subject<ScaleDataModel>& realTimeSignal() const { return realTimeSignal_; }
  const base::Subject<std::string>& lowBatterySignal() const { return lowBatterySignal_; }
  const base::Subject<double>& fwSignal() const { return fwSignal_; }

  const std::shared_ptr<ScaleBindLogic>& bindLogic() const { return bindLogic_; }
  const std::shared_ptr<ScaleBGScanLogic>& bgLogic() const { return bgLogic_; }
  const std::shared_ptr<ScaleFWUdLogic>& fwUDLogic() const { return fwUDLogic_; }
  const std::shared_ptr<ScaleConnectLogic>& connectLogic() const { return connectLogic_; }
  const std::shared_ptr<ScaleUnbindLogic>& unbindLogic() const { return unbindLogic_; }
  bool isNeedUpgrade() const { return isNeedUpgrade_.load(); }

 private:
  ScaleLogic();
  // The parts and the observers, which need the controller's own handle.
  void setUp();
  std::weak_ptr<ScaleLogic> weakSelf();
  void pushState(int64_t state);
  void restartScanLater();
  void acceptLiveReading(const ScaleDataModel& model, bool babyMode);

  std::shared_ptr<ScaleBindLogic> bindLogic_;
  std::shared_ptr<ScaleBGScanLogic> bgLogic_;
  std::shared_ptr<ScaleFWUdLogic> fwUDLogic_;
  std::shared_ptr<ScaleConnectLogic> connectLogic_;
  std::shared_ptr<ScaleUnbindLogic> unbindLogic_;

  std::atomic<double> lastScaleDMTime_{0};
  std::atomic<double> lastScaleStableDMTime_{0};
  std::atomic<bool> isNeedUpgrade_{false};

  mutable std::mutex mutex_;  // guards the fields below
  base::Subscription signalDispoable_;
  std::weak_ptr<BLEOperatingRoom> observedRoom_;
  std::optional<base::Date> lastAdvTime_;
  std::optional<ScaleFirmwareItem> needUpFWItem_;

  base::Subject<int64_t> scaleStateSignal_;
  base::Subject<ScaleDataModel> babyModeRealTimeSignal_;
  base::Subject<ScaleDataModel> realTimeSignal_;
  base::Subject<std::string> lowBatterySignal_;
  base::Subject<double> fwSignal_;
};
