#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/Error.h"
#include "platform/location/Location.h"
#include "sport/KVSportActivityDataItem.h"
#include "sport/KVSportActivityRecoveryItem.h"
#include "sport/KVSportAlgorithmHandle.h"
#include "sport/KVSportLocationConverter.h"
#include "sport/KVSportLocationManager.h"
#include "sport/KVSportRunItem.h"

class KVSportDeviceStepCounter;
class KVSportMotionManager;
class KVSportSimulatedLocationHandle;
class KVSportTrackManager;

// The recorder's states.
enum KVSportTrackState : int64_t {
  KVSportTrackStateIdle = -1,
  KVSportTrackStateRunning = 0,
  KVSportTrackStatePaused = 1,
  KVSportTrackStateResumed = 2,
  KVSportTrackStateStopped = 3,
  KVSportTrackStateRecovering = 4,
};

// Told on the main thread. Every callback is optional: the defaults do
// nothing (and the voice question has no answer).
class KVSportTrackManagerDelegate {
 public:
  virtual ~KVSportTrackManagerDelegate();
  // Asked before each voice prompt; false suppresses it.
  virtual std::optional<bool> kvSportTrackManagerShouldUseVoiceServer();
  virtual void kvSportTrackManagerDidFailWithError(KVSportTrackManager& manager, const base::Error& error);
  virtual void kvSportTrackManagerDidChangeGPSSignalState(KVSportTrackManager& manager, uint64_t state);
  virtual void kvSportTrackManagerDidChangeState(KVSportTrackManager& manager, int64_t state);
  virtual void kvSportTrackManagerRecoveryDataItems(KVSportTrackManager& manager,
                                                    const std::vector<KVSportActivityDataItem>& items);
  virtual void kvSportTrackManagerDidUpdateLocation(KVSportTrackManager& manager,
                                                    const platform::location::Location& location);
  virtual void kvSportTrackManagerDidUpdateDataItem(KVSportTrackManager& manager, const KVSportActivityDataItem& item);
  virtual void kvSportTrackManagerDidOptimizingDataItems(KVSportTrackManager& manager,
                                                         const std::vector<KVSportActivityDataItem>& items);
  virtual void kvSportTrackManagerUpdateRunTime(KVSportTrackManager& manager, int64_t runTime);
  virtual void kvSportTrackManagerUpdateRealPaceRealStepSpeed(KVSportTrackManager& manager, double pace,
                                                              double stepSpeed);
  virtual void kvSportTrackManagerDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(
      KVSportTrackManager& manager, int64_t kilometer, int64_t timeCost, int64_t stepSpeed, int64_t avgHeartRate,
      int64_t lastKilometerTimeConst);
  virtual void kvSportTrackManagerDidReachMileTimeCostStepSpeedAvgHeartRateLastMileTimeConst(
      KVSportTrackManager& manager, int64_t mile, int64_t timeCost, int64_t stepSpeed, int64_t avgHeartRate,
      int64_t lastMileTimeConst);
};

// The run recorder: one per run. It owns the run's location source, phone
// step counter, accelerometer feed and algorithm bridge, keeps every point
// and the recovery row in the live store while the run lasts, fills the
// run's summary, and on stop stores the summary and the encoded detail (runs
// over the minimum effective distance) or drops the run. After a crash a new
// recorder continues the run from the live store. Main thread only; made with
// create().
class KVSportTrackManager : public KVSportAlgorithmHandleDelegate,
                            public KVSportLocationManagerDelegate,
                            public std::enable_shared_from_this<KVSportTrackManager> {
 public:
  static constexpr double kTimerInterval = 1.0;  // seconds
  static constexpr int64_t kGreatPace = 360;     // seconds a kilometre

  // Weight cut to whole kilograms, height in cm.
  static std::shared_ptr<KVSportTrackManager> create(int64_t age, int64_t sex, double weight, int64_t height);
  ~KVSportTrackManager() override;
  KVSportTrackManager(const KVSportTrackManager&) = delete;
  KVSportTrackManager& operator=(const KVSportTrackManager&) = delete;

  // Looks for the recovery row of an interrupted run.
  bool shouldRecovery();
  // Continues the interrupted run found by shouldRecovery; false unless idle
  // with a recovery row.
  bool recoveryFromLastRecord();
  bool isStarted() const;
  bool start();
  bool pause();
  bool resume();
  // Always true; a second stop does nothing.
  bool stop();
  // A band step count with its forefoot steps; negative values are ignored.
  void updateStepForefootStep(int32_t step, int32_t forefootStep);
  // Negative rates, and rates before the start or after the stop, are ignored.
  void updateHeartRate(int32_t heartRate);
  void setupBindDeviceInfo(const std::string& info) { summaryItem_.bind_device = info; }
  void setMinEffectiveDistance(int64_t metres) { minEffectiveDistance_ = metres; }
  void setDelegate(std::weak_ptr<KVSportTrackManagerDelegate> delegate) { delegate_ = std::move(delegate); }

  int64_t state() const { return state_; }
  int64_t runTime() const;
  int64_t minEffectiveDistance() const { return minEffectiveDistance_; }
  const KVSportRunSummaryItem& summaryItem() const { return summaryItem_; }
  const std::optional<KVSportRunDetailItem>& detailItem() const { return detailItem_; }
  const std::optional<KVSportActivityRecoveryItem>& recoveryItem() const { return recoveryItem_; }
  int32_t currentDeviceStep() const { return currentDeviceStep_; }
  int32_t totalStep() const { return totalStep_; }
  int32_t totalForeFootStep() const { return totalForeFootStep_; }
  KVSportLocationConvertType locationConverterType() const { return locationConverterType_; }
  KVSportAlgorithmHandle& algorithmHandle() { return *algorithmHandle_; }
  KVSportLocationManager& locationManager() { return *locationManager_; }

  // The bridge's callbacks.
  void kvSportAlgorithmDidProcessItemRecoveryItemIsLose(KVSportAlgorithmHandle& handle,
                                                        const KVSportActivityDataItem& item,
                                                        const KVSportActivityRecoveryItem& recoveryItem,
                                                        bool isLose) override;
  void kvSportAlgorithmOptimizedDataItemsRecoveryItemState(KVSportAlgorithmHandle& handle,
                                                           const std::vector<KVSportActivityDataItem>& items,
                                                           const KVSportActivityRecoveryItem* recoveryItem,
                                                           uint64_t state) override;
  void kvSportAlgorithmDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(
      KVSportAlgorithmHandle& handle, int64_t kilometer, int64_t timeCost, int64_t stepSpeed, int64_t avgHeartRate,
      int64_t lastKilometerTimeConst) override;
  void kvSportAlgorithmDidReachMileTimeCostStepSpeedAvgHeartRateLastMileTimeConst(KVSportAlgorithmHandle& handle,
                                                                                  int64_t mile, int64_t timeCost,
                                                                                  int64_t stepSpeed,
                                                                                  int64_t avgHeartRate,
                                                                                  int64_t lastMileTimeConst) override;

  // The location source's callbacks.
  void kvLocationManagerDidFailWithError(KVSportLocationManager& manager, const base::Error& error) override;
  void kvLocationManagerDidUpdateLocation(KVSportLocationManager& manager,
                                          const platform::location::Location& location) override;
  void kvLocationManagerDidChangeSignal(KVSportLocationManager& manager, KVSportGPSSignal signal) override;

 private:
  KVSportTrackManager();

  void startMonitorWithTime(double time);
  void stopMonitorWithTime(double time);
  void scheduleTimer(uint64_t generation);
  void runTimerFireMethod();
  void updateSummaryWithRecoveryItemIsPause(const KVSportActivityRecoveryItem* item, bool isPause);
  bool shouldPlayVoice();
  void startAccelerometer();
  void changeState(int64_t state);
  void didReloadPoints(const std::vector<KVSportActivityDataItem>& points, const std::optional<base::Error>& error);
  // The map conversion: decided by the first valid position of the run.
  void decideConversion(double latitude, double longitude);
  void convertForMap(KVSportActivityDataItem& item) const;
  int32_t phoneSteps();
  static double now();

  int64_t state_ = KVSportTrackStateIdle;
  std::optional<KVSportActivityRecoveryItem> recoveryItem_;
  int32_t currentDeviceStep_ = 0;
  int32_t totalStep_ = 0;
  int32_t totalForeFootStep_ = 0;
  KVSportLocationConvertType locationConverterType_ = KVSportLocationConvertTypeUndecided;
  double tmpLastRunTimeInterval_ = 0;
  double tmpRunTime_ = 0;  // ms
  KVSportRunSummaryItem summaryItem_;
  std::optional<KVSportRunDetailItem> detailItem_;
  std::weak_ptr<KVSportTrackManagerDelegate> delegate_;
  int64_t minEffectiveDistance_ = 10;
  std::unique_ptr<KVSportLocationManager> locationManager_;
  std::unique_ptr<KVSportAlgorithmHandle> algorithmHandle_;
  std::unique_ptr<KVSportSimulatedLocationHandle> simulatedLocationHandle_;
  std::unique_ptr<KVSportDeviceStepCounter> stepCounter_;
  std::unique_ptr<KVSportMotionManager> motionManager_;
  std::optional<uint64_t> runTimer_;  // the valid timer's generation
  uint64_t nextTimerGeneration_ = 0;
};
