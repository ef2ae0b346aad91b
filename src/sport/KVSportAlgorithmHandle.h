#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/Location.h"
#include "sport/KVSportActivityDataItem.h"
#include "sport/KVSportActivityRecoveryItem.h"
#include "sport/KVSportKiloInfoHandle.h"

class SportAlgoEngine;
class KVSportAlgorithmHandle;

// What the revised-list callback was made for.
enum KVSportOptimizeState : uint64_t {
  KVSportOptimizeStateOptimizing = 0,  // a ten-point window was smoothed
  KVSportOptimizeStatePause = 1,
  KVSportOptimizeStateStop = 2,
};

// Told on the main thread, in the order of the operations below.
class KVSportAlgorithmHandleDelegate {
 public:
  virtual ~KVSportAlgorithmHandleDelegate();
  // A processed point with the statistics after it; isLose: the point marks
  // lost signal (it is not a valid fix).
  virtual void kvSportAlgorithmDidProcessItemRecoveryItemIsLose(KVSportAlgorithmHandle& handle,
                                                                const KVSportActivityDataItem& item,
                                                                const KVSportActivityRecoveryItem& recoveryItem,
                                                                bool isLose) = 0;
  // Revised points (run-wide indexes, no time); statistics for states 0 and 1.
  virtual void kvSportAlgorithmOptimizedDataItemsRecoveryItemState(KVSportAlgorithmHandle& handle,
                                                                   const std::vector<KVSportActivityDataItem>& items,
                                                                   const KVSportActivityRecoveryItem* recoveryItem,
                                                                   uint64_t state) = 0;
  // A completed kilometre: its number, the run time at its end (s), the
  // average cadence (steps/min), its average heart rate and its own duration
  // (s; 0 for the first).
  virtual void kvSportAlgorithmDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(
      KVSportAlgorithmHandle& handle, int64_t kilometer, int64_t timeCost, int64_t stepSpeed, int64_t avgHeartRate,
      int64_t lastKilometerTimeConst) = 0;
  virtual void kvSportAlgorithmDidReachMileTimeCostStepSpeedAvgHeartRateLastMileTimeConst(
      KVSportAlgorithmHandle& handle, int64_t mile, int64_t timeCost, int64_t stepSpeed, int64_t avgHeartRate,
      int64_t lastMileTimeConst) = 0;
};

// The run recorder's side of the run algorithms: converts locations, times
// in seconds and accelerations in g into the algorithms' units, numbers the
// run's points, keeps the kilometre and mile splits and reports points,
// revised points and splits to its delegate. One run at a time; main thread
// only.
class KVSportAlgorithmHandle {
 public:
  static constexpr int32_t kMaxAccuracy = 35;  // metres

  KVSportAlgorithmHandle();
  ~KVSportAlgorithmHandle();
  KVSportAlgorithmHandle(const KVSportAlgorithmHandle&) = delete;
  KVSportAlgorithmHandle& operator=(const KVSportAlgorithmHandle&) = delete;

  void setTrackId(int64_t trackId);
  void setPersonInfoWithAgeSexHeightWeight(int32_t age, int32_t sex, int32_t height, float weight);
  // 0: the next count given becomes the baseline.
  void setBegainSensorStep(int32_t steps) { begainSensorStep_ = steps; }
  void setBegainDeviceStep(int32_t steps) { begainDeviceStep_ = steps; }

  // Times in seconds since 1970.
  void startOptimizeAlgorithmWithTime(double time);
  void pauseOptimizeAlgorithmWithTime(double time);
  void resumeOptimizeAlgorithmWithTime(double time);
  void stopOptimizeAlgorithmWithTime(double time);
  // Continues a run after a restart from its saved statistics (none: from
  // zero) and the index of its last stored point.
  void recoveryFromTrackStatisticsLastIndex(const std::optional<KVSportActivityRecoveryItem>& item, int64_t lastIndex);

  // A fix with the phone's and the band's step totals. A fix outside the
  // globe's coordinates (or with a NaN) marks lost signal.
  void recevieOriginLocationRealSensorStepDeviceStep(const platform::location::Location& location, int32_t sensorStep,
                                                     int32_t deviceStep);
  void receiveSensorStepDeviceStepTimestamp(int32_t sensorStep, int32_t deviceStep, double timestamp);
  // In g; clamped to the 16-bit range of 1/1024 g, a NaN sample dropped.
  void reciveAccXYZ(double x, double y, double z);
  void receiveHeartRateCurrentTimeIsPase(int32_t heartRate, double time, bool isPause);

  std::vector<KVSportActivityDataItem> getRevisedLocationList();
  KVSportActivityRecoveryItem getRecoveryItem();
  std::string kiloPaceString() const { return kiloMeterInfoHandle_.kiloInfoString(); }
  std::string milePaceString() const { return mileInfoHandle_.kiloInfoString(); }

  void setDelegate(std::weak_ptr<KVSportAlgorithmHandleDelegate> delegate) { delegate_ = std::move(delegate); }
  int64_t trackId() const { return trackId_; }
  uint32_t index() const { return index_; }
  int32_t currentKilometer() const { return currentKilometer_; }
  int32_t currentMile() const { return currentMile_; }
  int32_t begainSensorStep() const { return begainSensorStep_; }
  int32_t begainDeviceStep() const { return begainDeviceStep_; }
  KVSportKiloInfoHandle& kiloMeterInfoHandle() { return kiloMeterInfoHandle_; }
  KVSportKiloInfoHandle& mileInfoHandle() { return mileInfoHandle_; }
  // The run's algorithms (tests read their glue state).
  SportAlgoEngine& engine() { return *engine_; }

  // floor(seconds x 1000), 0 for a time before 1970 or not a number.
  static uint64_t millisecondsFromSeconds(double seconds);

 private:
  void updateSplits(bool miles, const KVSportActivityRecoveryItem& statistics,
                    const platform::location::Location& location);

  std::unique_ptr<SportAlgoEngine> engine_;
  uint32_t index_ = 0;
  int32_t currentKilometer_ = 1;
  int32_t currentMile_ = 1;
  KVSportKiloInfoHandle kiloMeterInfoHandle_{KVSportKiloInfoHandle::kKilometer};
  KVSportKiloInfoHandle mileInfoHandle_{KVSportKiloInfoHandle::kMile};
  int32_t begainSensorStep_ = 0;
  int32_t begainDeviceStep_ = 0;
  std::weak_ptr<KVSportAlgorithmHandleDelegate> delegate_;
  int64_t trackId_ = 0;
};
