/*
 * Records one run from start or recovery to stop. Location fixes, step counts, heart rates and
 * accelerometer samples are fed to the algorithm handle, whose callbacks store the points, refresh
 * the summary and inform the delegate; a repeating timer does the same for the running totals and
 * the run time. The state decides which calls and samples are accepted. Points are stored as
 * measured and converted only in the copies handed to the delegate. Instances must come from
 * create(), because callbacks hold weak pointers to the shared manager.
 */
#include "sport/KVSportTrackManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "sport/CLLocationKVSport.h"
#include "sport/KVSportActivityStore.h"
#include "sport/KVSportDetailEncoder.h"
#include "sport/KVSportDeviceStepCounter.h"
#include "sport/KVSportMotionManager.h"
#include "sport/KVSportRunSettings.h"
#include "sport/KVSportSimulatedLocationHandle.h"
#include "sport/KVSportTrackStore.h"
#include "sport/KVSportVoiceService.h"
#include "sport/detail/ValidCoordinate.h"

namespace {

// Cut to 6 decimals (floor of the value x 10^6, divided back); 0 for a value
// that is not finite.
double cutToSixDecimals(double value) {
  if (!std::isfinite(value)) return 0;
  // Floor goes towards minus infinity: 5.1234567 becomes 5.123456, and -0.0000001 becomes
  // -0.000001.
  return std::floor(value * 1000000) / 1000000;
}

// Limits the value instead of letting it wrap: 3000000000 becomes 2147483647.
int32_t saturate32(int64_t value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

KVSportTrackManagerDelegate::~KVSportTrackManagerDelegate() = default;
// No value means the delegate has no opinion, and the voice switch in the settings decides. The
// empty bodies that follow let a delegate override only the callbacks it needs.
std::optional<bool> KVSportTrackManagerDelegate::kvSportTrackManagerShouldUseVoiceServer() { return std::nullopt; }
void KVSportTrackManagerDelegate::kvSportTrackManagerDidFailWithError(KVSportTrackManager&, const base::Error&) {}
void KVSportTrackManagerDelegate::kvSportTrackManagerDidChangeGPSSignalState(KVSportTrackManager&, uint64_t) {}
void KVSportTrackManagerDelegate::kvSportTrackManagerDidChangeState(KVSportTrackManager&, int64_t) {}
void KVSportTrackManagerDelegate::kvSportTrackManagerRecoveryDataItems(KVSportTrackManager&,
                                                                       const std::vector<KVSportActivityDataItem>&) {}
void KVSportTrackManagerDelegate::kvSportTrackManagerDidUpdateLocation(KVSportTrackManager&,
                                                                       const platform::location::Location&) {}
void KVSportTrackManagerDelegate::kvSportTrackManagerDidUpdateDataItem(KVSportTrackManager&,
                                                                       const KVSportActivityDataItem&) {}
void KVSportTrackManagerDelegate::kvSportTrackManagerDidOptimizingDataItems(
    KVSportTrackManager&, const std::vector<KVSportActivityDataItem>&) {}
void KVSportTrackManagerDelegate::kvSportTrackManagerUpdateRunTime(KVSportTrackManager&, int64_t) {}
void KVSportTrackManagerDelegate::kvSportTrackManagerUpdateRealPaceRealStepSpeed(KVSportTrackManager&, double, double) {
}
void KVSportTrackManagerDelegate::
    kvSportTrackManagerDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(KVSportTrackManager&,
                                                                                            int64_t, int64_t, int64_t,
                                                                                            int64_t, int64_t) {}
void KVSportTrackManagerDelegate::kvSportTrackManagerDidReachMileTimeCostStepSpeedAvgHeartRateLastMileTimeConst(
    KVSportTrackManager&, int64_t, int64_t, int64_t, int64_t, int64_t) {}

KVSportTrackManager::KVSportTrackManager()
    : locationManager_(std::make_unique<KVSportLocationManager>()),
      algorithmHandle_(std::make_unique<KVSportAlgorithmHandle>()) {}

// Stops only what is running: a set runTimer_ means the location updates and step counting were
// started and not yet stopped. A timer block still pending holds a weak pointer and finds nothing
// to do.
KVSportTrackManager::~KVSportTrackManager() {
  if (motionManager_) motionManager_->stopAccelerometer();
  if (runTimer_ && stepCounter_) stepCounter_->stopStepCountingUpdates();
  if (runTimer_) locationManager_->stopUpdatingLocation();
}

// The manager has to be owned by a shared_ptr before the delegates are set, since both helpers
// receive a weak pointer to it.
std::shared_ptr<KVSportTrackManager> KVSportTrackManager::create(int64_t age, int64_t sex, double weight,
                                                                 int64_t height) {
  std::shared_ptr<KVSportTrackManager> manager(new KVSportTrackManager());
  manager->locationManager_->setDelegate(std::weak_ptr<KVSportLocationManagerDelegate>(manager));
  manager->locationManager_->setShouldCompensateWhenLoseLocation(true);
  manager->algorithmHandle_->setDelegate(std::weak_ptr<KVSportAlgorithmHandleDelegate>(manager));
  // Fractions of a kilogram are dropped, so 70.8 becomes 70; a weight that is not finite becomes
  // 0.
  const double wholeKilograms = std::isfinite(weight) ? std::trunc(weight) : 0;
  manager->algorithmHandle_->setPersonInfoWithAgeSexHeightWeight(saturate32(age), saturate32(sex), saturate32(height),
                                                                 static_cast<float>(wholeKilograms));
  // Without step counting stepCounter_ stays null, and phoneSteps() then reports 0.
  if (KVSportDeviceStepCounter::isStepCountingAvailable()) {
    manager->stepCounter_ = std::make_unique<KVSportDeviceStepCounter>();
  }
  return manager;
}

double KVSportTrackManager::now() { return platform::Clock::current().now().secondsSince1970; }

// tmpRunTime_ is in milliseconds; 61999 gives 61 whole seconds.
int64_t KVSportTrackManager::runTime() const { return static_cast<int64_t>(std::floor(tmpRunTime_ / 1000)); }

// Paused and recovering runs count as started too.
bool KVSportTrackManager::isStarted() const {
  return state_ != KVSportTrackStateIdle && state_ != KVSportTrackStateStopped;
}

int32_t KVSportTrackManager::phoneSteps() { return stepCounter_ ? saturate32(stepCounter_->queryStepCount()) : 0; }

// The state is set before the delegate is told, so a delegate that queries the manager in the
// callback sees the new state.
void KVSportTrackManager::changeState(int64_t state) {
  state_ = state;
  if (auto delegate = delegate_.lock()) delegate->kvSportTrackManagerDidChangeState(*this, state);
}

bool KVSportTrackManager::shouldPlayVoice() {
  if (auto delegate = delegate_.lock()) {
    // Only an explicit false silences the voice here. Both true and no answer fall through to the
    // user's switch, so a delegate cannot force the voice on.
    if (delegate->kvSportTrackManagerShouldUseVoiceServer() == false) return false;
  }
  return KVSportRunSettings::shareInstance()->voiceSwitchOn();
}

void KVSportTrackManager::startAccelerometer() {
  if (!motionManager_) motionManager_ = std::make_unique<KVSportMotionManager>();
  // The motion manager belongs to this object, so a strong pointer in its handler could keep the
  // two alive through each other.
  std::weak_ptr<KVSportTrackManager> weak = weak_from_this();
  motionManager_->startAccelerometerWithUpdateHandler([weak](double x, double y, double z) {
    if (auto self = weak.lock()) self->algorithmHandle_->reciveAccXYZ(x, y, z);
  });
}

bool KVSportTrackManager::start() {
  // Nothing in these methods returns to idle, so one manager records one run and a further run
  // needs a new instance.
  if (state_ != KVSportTrackStateIdle) return false;
  if (shouldPlayVoice()) KVSportVoiceService::shareInstance()->playStatus(KVSportVoiceService::kStart);
  // Points, recovery row and heart-rate samples of any earlier run go, so
  // nothing of another run reaches this one's detail.
  KVSportActivityStore().clearActivityRecord();
  KVSportActivityStore().clearActivityHeartRate();
  summaryItem_ = KVSportRunSummaryItem{};
  summaryItem_.type = KVSportRunSettings::shareInstance()->runType;
  const double t = now();
  // The start second is the run's identity: a start at 1700000000.9 gives trackId 1700000000.
  // Heart-rate samples, the summary and the detail are tied together by it.
  summaryItem_.trackId = static_cast<int64_t>(t);
  algorithmHandle_->setTrackId(summaryItem_.trackId);
  algorithmHandle_->setBegainSensorStep(stepCounter_ ? saturate32(stepCounter_->numberOfSteps()) : 0);
  if (stepCounter_) stepCounter_->startConfiguration();
  // Monitor and algorithm get the same t, so their times start from the same instant.
  startMonitorWithTime(t);
  algorithmHandle_->startOptimizeAlgorithmWithTime(t);
  startAccelerometer();
  // The state becomes running last, and a fix that arrives earlier is dropped because the state is
  // still idle.
  changeState(KVSportTrackStateRunning);
  return true;
}

bool KVSportTrackManager::pause() {
  if (state_ != KVSportTrackStateRunning && state_ != KVSportTrackStateResumed) return false;
  if (shouldPlayVoice()) KVSportVoiceService::shareInstance()->playStatus(KVSportVoiceService::kPause);
  if (motionManager_) motionManager_->stopAccelerometer();
  // Set before the shutdown steps so that fixes arriving during them are refused. The delegate
  // hears of the pause only at the end, when the last stretch is already in the run time.
  state_ = KVSportTrackStatePaused;
  // The last stored point gets state 2, the same value the optimizing callback gives to its last
  // point on a pause or stop.
  KVSportActivityStore().updateMaxDataItemWithState(2);
  const double t = now();
  algorithmHandle_->pauseOptimizeAlgorithmWithTime(t);
  stopMonitorWithTime(t);
  changeState(KVSportTrackStatePaused);
  return true;
}

bool KVSportTrackManager::resume() {
  if (state_ != KVSportTrackStatePaused) return false;
  if (shouldPlayVoice()) KVSportVoiceService::shareInstance()->playStatus(KVSportVoiceService::kResume);
  state_ = KVSportTrackStateResumed;
  const double t = now();
  // Only the time base moves to t while tmpRunTime_ keeps its total, so the pause is not counted.
  // After 60 s of running and 30 s of pause the run time goes on from 60.
  startMonitorWithTime(t);
  algorithmHandle_->resumeOptimizeAlgorithmWithTime(t);
  startAccelerometer();
  changeState(KVSportTrackStateResumed);
  return true;
}

bool KVSportTrackManager::stop() {
  // A repeated stop succeeds without storing the run a second time.
  if (state_ == KVSportTrackStateStopped) return true;
  state_ = KVSportTrackStateStopped;
  if (shouldPlayVoice()) KVSportVoiceService::shareInstance()->playStatus(KVSportVoiceService::kStop);
  if (motionManager_) motionManager_->stopAccelerometer();
  const double t = now();
  // The distance must exceed the minimum, not just reach it: with a minimum of 100, a dis of 100
  // is discarded and 101 is kept. As dis stays 0 until the minimum is reached, very short runs
  // also end in the discarding branch.
  if (summaryItem_.dis > minEffectiveDistance_) {
    summaryItem_.end_time = static_cast<int64_t>(t);
    // Has to come before the summary is inserted: totals that the algorithm reports while stopping
    // are written into summaryItem_ by the optimizing callback.
    algorithmHandle_->stopOptimizeAlgorithmWithTime(t);
    KVSportActivityStore().updateMaxDataItemWithState(2);
    KVSportTrackStore().insertSummaryItem(&summaryItem_);
    std::weak_ptr<KVSportTrackManager> weak = weak_from_this();
    // On this path the delegate learns of the stop only once the detail is encoded and kept in
    // detailItem_, so it can use the detail at that moment. An encoding error is reported as a
    // failure instead, without a stopped callback.
    KVSportDetailEncoder::encodedDetailItemWithTrackIdSourceKiloPaceMilePaceHandler(
        summaryItem_.trackId, summaryItem_.source.value_or(KVSportPhoneRunSource), algorithmHandle_->kiloPaceString(),
        algorithmHandle_->milePaceString(),
        [weak](const std::optional<KVSportRunDetailItem>& item, const std::optional<base::Error>& error) {
          auto self = weak.lock();
          if (!self) return;
          if (error) {
            if (auto delegate = self->delegate_.lock()) delegate->kvSportTrackManagerDidFailWithError(*self, *error);
            return;
          }
          self->detailItem_ = item;
          if (auto delegate = self->delegate_.lock()) {
            delegate->kvSportTrackManagerDidChangeState(*self, KVSportTrackStateStopped);
          }
        });
  } else {
    // A run that is too short leaves neither samples nor a recovery row behind. This branch makes
    // no state callback; the caller has only the return value.
    KVSportActivityStore().clearActivityHeartRate();
    KVSportActivityStore().clearActivityRecord();
  }
  // Shared by both branches. It adds the stretch since the last tick only if the monitor was still
  // running.
  stopMonitorWithTime(t);
  return true;
}

// Loads and keeps the recovery row. Call it before recoveryFromLastRecord(), which refuses to
// start without that row.
bool KVSportTrackManager::shouldRecovery() {
  recoveryItem_ = KVSportActivityStore().activityRecoveryItem();
  return recoveryItem_.has_value();
}

bool KVSportTrackManager::recoveryFromLastRecord() {
  if (state_ != KVSportTrackStateIdle || !recoveryItem_) return false;
  // Recovering blocks new fixes until the stored points are reloaded and the algorithm is
  // restored.
  changeState(KVSportTrackStateRecovering);
  algorithmHandle_->setTrackId(recoveryItem_->trackId);
  summaryItem_ = KVSportRunSummaryItem{};
  summaryItem_.type = KVSportRunSettings::shareInstance()->runType;
  // The old trackId is kept so that new samples continue the same run.
  summaryItem_.trackId = recoveryItem_->trackId;
  updateSummaryWithRecoveryItemIsPause(&*recoveryItem_, false);
  // The stored total is in seconds and the running total in milliseconds: 125 becomes 125000.
  tmpRunTime_ = static_cast<double>(recoveryItem_->mTotalTime) * 1000;
  std::weak_ptr<KVSportTrackManager> weak = weak_from_this();
  KVSportActivityStore().fetchAllTrackRecordCompleteHandle(
      [weak](const std::vector<KVSportActivityDataItem>& points, const std::optional<base::Error>& error) {
        if (auto self = weak.lock()) self->didReloadPoints(points, error);
      });
  return true;
}

// Second half of the recovery. It restores the algorithm and hands the old track to the delegate
// before the monitor starts, and only then lets new fixes in by changing to running.
void KVSportTrackManager::didReloadPoints(const std::vector<KVSportActivityDataItem>& points,
                                          const std::optional<base::Error>& error) {
  // A stop during the reload ended the run: the late reload changes nothing.
  if (state_ != KVSportTrackStateRecovering) return;
  if (error) {
    // The recorder stays recovering; the caller may still stop the run.
    if (auto delegate = delegate_.lock()) delegate->kvSportTrackManagerDidFailWithError(*this, *error);
    return;
  }
  // Works on a copy because the delegate may need converted coordinates while the reloaded points
  // stay as measured.
  std::vector<KVSportActivityDataItem> shown = points;
  for (KVSportActivityDataItem& point : shown) {
    if (!point.isValid()) continue;
    decideConversion(point.latitude(), point.longitude());
    // The first valid point settles the question for the run. If no conversion is needed, the
    // remaining points can stay as they are and the loop ends.
    if (locationConverterType_ != KVSportLocationConvertTypeWgs84ToGcj02) break;
    convertForMap(point);
  }
  // The last index lets new points be numbered after the stored ones. The check for an empty list
  // is required, since back() on an empty vector is undefined.
  algorithmHandle_->recoveryFromTrackStatisticsLastIndex(recoveryItem_, points.empty() ? 0 : points.back().index());
  if (auto delegate = delegate_.lock()) delegate->kvSportTrackManagerRecoveryDataItems(*this, shown);
  if (stepCounter_) stepCounter_->startConfiguration();
  // Timing restarts from the current time, so the gap since the last record is not added to the
  // run time.
  startMonitorWithTime(now());
  startAccelerometer();
  changeState(KVSportTrackStateRunning);
}

void KVSportTrackManager::startMonitorWithTime(double time) {
  tmpLastRunTimeInterval_ = time;
  KVLOG(base::stringWithFormat("开始定时器:%f runTime = %ld", time, runTime()));
  // Each start gets a new number so that a pending block of an earlier timer can recognise it is
  // outdated. After a quick pause and resume, the block of timer 1 finds number 2 and ends, and
  // only one chain of ticks goes on.
  const uint64_t generation = ++nextTimerGeneration_;
  runTimer_ = generation;
  scheduleTimer(generation);
  if (stepCounter_) stepCounter_->startStepCountingUpdates();
  locationManager_->startUpdatingLocation();
}

void KVSportTrackManager::stopMonitorWithTime(double time) {
  // Only a monitored stretch counts: a stop while paused, idle or recovering
  // adds nothing.
  if (runTimer_) tmpRunTime_ += (time - tmpLastRunTimeInterval_) * 1000;
  tmpLastRunTimeInterval_ = time;
  KVLOG(base::stringWithFormat("结束定时器:%f  runTime = %ld", time, runTime()));
  // Cleared only after the check above has used it. From here the pending tick matches no
  // generation and does not schedule another.
  runTimer_.reset();
  if (stepCounter_) stepCounter_->stopStepCountingUpdates();
  locationManager_->stopUpdatingLocation();
}

void KVSportTrackManager::scheduleTimer(uint64_t generation) {
  std::weak_ptr<KVSportTrackManager> weak = weak_from_this();
  platform::mainQueue().after(kTimerInterval, [weak, generation] {
    auto self = weak.lock();
    if (!self || self->runTimer_ != generation) return;
    self->runTimerFireMethod();
    // Checked again because the tick calls the delegate, which may pause or stop the run;
    // rescheduling then would keep a dead timer going.
    if (self->runTimer_ == generation) self->scheduleTimer(generation);
  });
}

void KVSportTrackManager::runTimerFireMethod() {
  const double t = now();
  algorithmHandle_->receiveSensorStepDeviceStepTimestamp(phoneSteps(), 0, t);
  const KVSportActivityRecoveryItem statistics = algorithmHandle_->getRecoveryItem();
  updateSummaryWithRecoveryItemIsPause(&statistics, false);
  // Adds the time really elapsed, not a fixed interval, so a late tick loses nothing. A tick 1.2 s
  // after the last one adds 1200 ms.
  tmpRunTime_ += (t - tmpLastRunTimeInterval_) * 1000;
  tmpLastRunTimeInterval_ = t;
  if (auto delegate = delegate_.lock()) delegate->kvSportTrackManagerUpdateRunTime(*this, runTime());
}

// Takes the algorithm's statistics into the summary; a null item changes nothing. With isPause set
// the delegate gets no live pace, but the summary is still updated.
void KVSportTrackManager::updateSummaryWithRecoveryItemIsPause(const KVSportActivityRecoveryItem* item, bool isPause) {
  if (!item) return;
  // Below the minimum distance the totals keep their earlier values, which are zero in a new run;
  // stop() relies on this to discard short runs.
  if (item->mTotalDistance >= static_cast<float>(minEffectiveDistance_)) {
    summaryItem_.dis = saturate32(static_cast<int64_t>(item->mTotalDistance));
    summaryItem_.calorie = saturate32(static_cast<int64_t>(item->mTotalCalorie));
    summaryItem_.run_time = saturate32(item->mTotalTime);
    summaryItem_.avg_frequency = saturate32(static_cast<int64_t>(item->mTotalStepSpeed));
    summaryItem_.avg_pace = static_cast<float>(cutToSixDecimals(item->mTotalPace));
  }
  const double pace = cutToSixDecimals(item->mRealtimePace);
  if (pace > 0) {
    // Zero stands for no pace yet, and without that test min_pace would stay 0 for good. Paces of
    // 300, 280 and 320 lead to a maximum of 320 and a minimum of 280. A pace of zero or one that
    // was not finite is skipped.
    summaryItem_.max_pace = summaryItem_.max_pace > 0 ? std::max(summaryItem_.max_pace, static_cast<float>(pace))
                                                      : static_cast<float>(pace);
    summaryItem_.min_pace = summaryItem_.min_pace > 0 ? std::min(summaryItem_.min_pace, static_cast<float>(pace))
                                                      : static_cast<float>(pace);
  }
  if (!isPause) {
    if (auto delegate = delegate_.lock()) {
      delegate->kvSportTrackManagerUpdateRealPaceRealStepSpeed(*this, pace, cutToSixDecimals(item->mRealtimeStepSpeed));
    }
  }
}

void KVSportTrackManager::decideConversion(double latitude, double longitude) {
  // Decided once and then kept, so a track does not switch between coordinate systems halfway.
  // Callers pass valid coordinates only.
  if (locationConverterType_ != KVSportLocationConvertTypeUndecided) return;
  locationConverterType_ =
      KVSportLocationConverter::shouldConvertWithCoordinate2DVersion({latitude, longitude}, summaryItem_.version);
}

// Shifts a point from WGS-84, the GPS system, to GCJ-02, the system used by maps in mainland
// China. Invalid points and points of an undecided run stay unchanged, so it may be called on any
// copy meant for display, but not on one already converted.
void KVSportTrackManager::convertForMap(KVSportActivityDataItem& item) const {
  if (locationConverterType_ != KVSportLocationConvertTypeWgs84ToGcj02 || !item.isValid()) return;
  const sport::Coordinate2D shown = KVSportLocationConverter::wgs84ToGcj02({item.latitude(), item.longitude()});
  item.setLatitude(shown.latitude);
  item.setLongitude(shown.longitude);
}

void KVSportTrackManager::kvSportAlgorithmDidProcessItemRecoveryItemIsLose(
    KVSportAlgorithmHandle&, const KVSportActivityDataItem& item, const KVSportActivityRecoveryItem& recoveryItem,
    bool isLose) {
  // The measured point and the current statistics are stored together before anything else, which
  // is what a later recovery reads. Points flagged as lost are stored too but not shown.
  KVSportActivityStore().insertDataItemRecoveryItem(&item, &recoveryItem);
  if (isLose) return;
  KVSportActivityDataItem shown = item;
  if (shown.isValid()) decideConversion(shown.latitude(), shown.longitude());
  convertForMap(shown);
  if (auto delegate = delegate_.lock()) delegate->kvSportTrackManagerDidUpdateDataItem(*this, shown);
}

void KVSportTrackManager::kvSportAlgorithmOptimizedDataItemsRecoveryItemState(
    KVSportAlgorithmHandle&, const std::vector<KVSportActivityDataItem>& items,
    const KVSportActivityRecoveryItem* recoveryItem, uint64_t state) {
  const bool pausing = state == KVSportOptimizeStatePause || state == KVSportOptimizeStateStop;
  // Takes over the final totals even when no points were revised, so it has to precede the check
  // for an empty list.
  if (pausing) updateSummaryWithRecoveryItemIsPause(recoveryItem, true);
  if (items.empty()) return;
  std::vector<KVSportActivityDataItem> revised = items;
  if (pausing) revised.back().setState(2);
  // Stored as measured, before any conversion for the map.
  KVSportActivityStore().updateDataItems(revised);
  // At a stop the revised points are stored but not sent to the delegate.
  if (state == KVSportOptimizeStateStop) return;
  for (KVSportActivityDataItem& item : revised) convertForMap(item);
  if (auto delegate = delegate_.lock()) delegate->kvSportTrackManagerDidOptimizingDataItems(*this, revised);
}

void KVSportTrackManager::kvSportAlgorithmDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(
    KVSportAlgorithmHandle&, int64_t kilometer, int64_t timeCost, int64_t stepSpeed, int64_t avgHeartRate,
    int64_t lastKilometerTimeConst) {
  // The voice switch affects only the announcement; the delegate is informed either way. The
  // average heart rate goes to the delegate but is not spoken, and miles are not announced at all.
  if (shouldPlayVoice()) {
    KVSportVoiceService::shareInstance()->playKilometersTotalTimeCostCurrentStepLastKilometerTimeCostGreatPace(
        kilometer, timeCost, stepSpeed, lastKilometerTimeConst, kGreatPace);
  }
  if (auto delegate = delegate_.lock()) {
    delegate->kvSportTrackManagerDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(
        *this, kilometer, timeCost, stepSpeed, avgHeartRate, lastKilometerTimeConst);
  }
}

void KVSportTrackManager::kvSportAlgorithmDidReachMileTimeCostStepSpeedAvgHeartRateLastMileTimeConst(
    KVSportAlgorithmHandle&, int64_t mile, int64_t timeCost, int64_t stepSpeed, int64_t avgHeartRate,
    int64_t lastMileTimeConst) {
  if (auto delegate = delegate_.lock()) {
    delegate->kvSportTrackManagerDidReachMileTimeCostStepSpeedAvgHeartRateLastMileTimeConst(
        *this, mile, timeCost, stepSpeed, avgHeartRate, lastMileTimeConst);
  }
}

void KVSportTrackManager::kvLocationManagerDidFailWithError(KVSportLocationManager&, const base::Error& error) {
  if (auto delegate = delegate_.lock()) delegate->kvSportTrackManagerDidFailWithError(*this, error);
}

void KVSportTrackManager::kvLocationManagerDidChangeSignal(KVSportLocationManager&, KVSportGPSSignal signal) {
  if (auto delegate = delegate_.lock()) delegate->kvSportTrackManagerDidChangeGPSSignalState(*this, signal);
}

void KVSportTrackManager::kvLocationManagerDidUpdateLocation(KVSportLocationManager&,
                                                             const platform::location::Location& location) {
  // Fixes while recovering are dropped too: the algorithm is not restored
  // yet, and its points would take the numbers of stored ones.
  if (state_ != KVSportTrackStateRunning && state_ != KVSportTrackStateResumed) return;
  int32_t steps = phoneSteps();
  platform::location::Location fix = location;
  // With simulation on, the real fix serves only as a trigger: position and steps come from the
  // simulated item. The list is loaded at the first such fix, and when there is no current item
  // the fix is dropped.
  if (KVSportRunSettings::shareInstance()->simulateGPSPoint) {
    if (!simulatedLocationHandle_) {
      simulatedLocationHandle_ = std::make_unique<KVSportSimulatedLocationHandle>();
      simulatedLocationHandle_->loadSimulationLocations();
    }
    const std::optional<KVSportLocationSimulationItem> simulated = simulatedLocationHandle_->currentItem();
    if (!simulated) return;
    fix = simulated->location();
    steps = saturate32(simulated->sensorStep);
  }
  const double latitude = fix.coordinate.latitude;
  const double longitude = fix.coordinate.longitude;
  // An invalid coordinate skips the city lookup and the delegate, but the fix still goes to the
  // algorithm below.
  if (sport::detail::isValidCoordinate(latitude, longitude)) {
    // Each valid fix starts another lookup until one returns a city name. After that both the
    // geohash and the city stay fixed.
    if (!summaryItem_.city || summaryItem_.city->empty()) {
      summaryItem_.location = kvSport_GeoHash(fix);
      std::weak_ptr<KVSportTrackManager> weak = weak_from_this();
      kvSport_GeocoderCompletionHandler(fix, [weak](const std::string& place) {
        if (auto self = weak.lock()) self->summaryItem_.city = place;
      });
    }
    decideConversion(latitude, longitude);
    platform::location::Location shown = fix;
    if (locationConverterType_ == KVSportLocationConvertTypeWgs84ToGcj02) {
      const sport::Coordinate2D converted = KVSportLocationConverter::wgs84ToGcj02({latitude, longitude});
      // Built afresh, so only the fields assigned below are carried over; any other field of the
      // fix keeps its default.
      shown = platform::location::Location{};
      shown.coordinate = {converted.latitude, converted.longitude};
      shown.altitude = fix.altitude;
      shown.horizontalAccuracy = fix.horizontalAccuracy;
      shown.verticalAccuracy = fix.verticalAccuracy;
      shown.timestamp = fix.timestamp;
    }
    if (auto delegate = delegate_.lock()) delegate->kvSportTrackManagerDidUpdateLocation(*this, shown);
  }
  // The algorithm gets the measured fix and not the map copy, which keeps its points in the same
  // system as the stored ones.
  algorithmHandle_->recevieOriginLocationRealSensorStepDeviceStep(fix, steps, currentDeviceStep_);
}

// The arguments are increments since the previous report, as they are added to the totals. If
// either is negative the whole report is ignored, so the two totals stay in step.
void KVSportTrackManager::updateStepForefootStep(int32_t step, int32_t forefootStep) {
  if (step < 0 || forefootStep < 0) return;
  totalStep_ = saturate32(static_cast<int64_t>(totalStep_) + step);
  totalForeFootStep_ = saturate32(static_cast<int64_t>(totalForeFootStep_) + forefootStep);
  // A whole percentage over all reports: 80 steps with 20 forefoot, then 120 with 30, give 50 *
  // 100 / 200 = 25. The product is formed in 64 bits because a large total times 100 would
  // overflow 32, and zero steps give 0 instead of a division by zero.
  summaryItem_.forefoot_ratio =
      totalStep_ == 0 ? 0 : saturate32(static_cast<int64_t>(totalForeFootStep_) * 100 / totalStep_);
  // Kept for the location path, which passes this latest increment with each fix until the next
  // report replaces it.
  currentDeviceStep_ = step;
  const int32_t phone = phoneSteps();
  algorithmHandle_->setBegainDeviceStep(step);
  algorithmHandle_->receiveSensorStepDeviceStepTimestamp(phone, step, now());
}

void KVSportTrackManager::updateHeartRate(int32_t heartRate) {
  // Outside a run a sample belongs to no run: it would be stamped with the
  // trackId of a run that has not started or has been encoded already.
  if (heartRate < 0 || state_ == KVSportTrackStateIdle || state_ == KVSportTrackStateStopped) return;
  // Cut to whole seconds once, so the algorithm and the stored sample carry the same time.
  const auto t = static_cast<int64_t>(std::floor(now()));
  // Idle and stopped were refused above, so this covers paused and recovering: such samples are
  // still stored, but the algorithm is told that the run is not moving on.
  const bool paused = state_ != KVSportTrackStateRunning && state_ != KVSportTrackStateResumed;
  algorithmHandle_->receiveHeartRateCurrentTimeIsPase(heartRate, static_cast<double>(t), paused);
  KVSportActivityStore().insertHeartRateWithTrackIdTimeHeartRate(summaryItem_.trackId, t, heartRate);
}
