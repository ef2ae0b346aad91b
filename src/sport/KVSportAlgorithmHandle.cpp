/*
 * Feeds a run's fixes, step totals, accelerations and heart rates to the algorithm engine and
 * turns its answers into numbered points, splits and delegate calls. A fix passes its steps on
 * first, then the sample itself; if the engine accepts it, one statistics snapshot fills the
 * point, drives the kilometre and mile splits and goes to the delegate. A smoothed window adds a
 * callback with revised points. The point index, the current split numbers and the step baselines
 * carry over from call to call, and recovery restores them around a normal start. The delegate is
 * held weakly, so each report first checks that it still exists.
 */
#include "sport/KVSportAlgorithmHandle.h"

#include <cmath>
#include <limits>

#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "sport/algorithm/sensor_algo_engine.h"
#include "sport/detail/ValidCoordinate.h"

namespace {

constexpr int32_t kStepInputFused = 2;
constexpr int32_t kRevisedAllPoints = 4;
constexpr double kAccelerationScale = 1024;

// 1.5 g becomes 1536, and 40 g would be 40960 and is held at 32767. The limits are tested before
// the cast because converting an out-of-range double to an integer is undefined. A NaN would pass
// both tests, so the caller must drop it first.
int16_t toSixteenBits(double g) {
  const double scaled = std::floor(g * kAccelerationScale);
  if (scaled <= std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
  if (scaled >= std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(scaled);
}

// Steps since a baseline; a total that does not exceed it counts as none.
int32_t stepsAbove(int32_t total, int32_t baseline) { return total > baseline ? total - baseline : 0; }

}  // namespace

KVSportAlgorithmHandleDelegate::~KVSportAlgorithmHandleDelegate() = default;

KVSportAlgorithmHandle::KVSportAlgorithmHandle() : engine_(std::make_unique<SportAlgoEngine>()) {}

// Defined here, where SportAlgoEngine is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
KVSportAlgorithmHandle::~KVSportAlgorithmHandle() = default;

uint64_t KVSportAlgorithmHandle::millisecondsFromSeconds(double seconds) {
  const double ms = std::floor(seconds * 1000);
  // Written as a negation so that NaN, which fails every comparison, also gives 0.
  if (!(ms > 0)) return 0;
  // Just below 2^64 (about 1.845e19), so the cast that follows stays in range.
  if (ms >= 1.8e19) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(ms);
}

// Both split handles keep the id as well, so all three have to change together.
void KVSportAlgorithmHandle::setTrackId(int64_t trackId) {
  trackId_ = trackId;
  kiloMeterInfoHandle_.setTrackId(trackId);
  mileInfoHandle_.setTrackId(trackId);
}

void KVSportAlgorithmHandle::setPersonInfoWithAgeSexHeightWeight(int32_t age, int32_t sex, int32_t height,
                                                                 float weight) {
  engine_->api_setPersonInfo(age, sex, static_cast<float>(height), weight);
}

// Deletes the saved splits of both units, so anything to be recovered must be loaded before this
// call. The step baselines are left alone, because recovery sets them before it starts the engine.
void KVSportAlgorithmHandle::startOptimizeAlgorithmWithTime(double time) {
  kiloMeterInfoHandle_.clearLocalCache();
  mileInfoHandle_.clearLocalCache();
  engine_->api_initialize();
  engine_->api_setMaxAccuracy(kMaxAccuracy);
  engine_->api_startGPS(0, millisecondsFromSeconds(time));
  KVLOG(base::stringWithFormat("开始跑步: %f\n", time));
}

void KVSportAlgorithmHandle::pauseOptimizeAlgorithmWithTime(double time) {
  // Zero means unset: the first totals received after this become the new baselines. The recovery
  // item built below therefore carries zero baselines too.
  begainSensorStep_ = 0;
  begainDeviceStep_ = 0;
  // The list is taken before the stop smooths the ring, the statistics after
  // it so that they include the time up to the pause.
  const std::vector<KVSportActivityDataItem> items = getRevisedLocationList();
  engine_->api_stopGPS(1, millisecondsFromSeconds(time));
  KVLOG(base::stringWithFormat("暂停跑步: %f\n", time));
  const KVSportActivityRecoveryItem recoveryItem = getRecoveryItem();
  if (auto delegate = delegate_.lock()) {
    delegate->kvSportAlgorithmOptimizedDataItemsRecoveryItemState(*this, items, &recoveryItem,
                                                                  KVSportOptimizeStatePause);
  }
}

void KVSportAlgorithmHandle::resumeOptimizeAlgorithmWithTime(double time) {
  // The 1 matches the one passed when pausing; a fresh start and a final stop pass 0.
  engine_->api_startGPS(1, millisecondsFromSeconds(time));
  KVLOG(base::stringWithFormat("继续跑步: %f\n", time));
}

void KVSportAlgorithmHandle::stopOptimizeAlgorithmWithTime(double time) {
  mileInfoHandle_.clearTmpCache();
  kiloMeterInfoHandle_.clearTmpCache();
  const std::vector<KVSportActivityDataItem> items = getRevisedLocationList();
  // The stop is reported only when there are revised points, and without statistics.
  if (!items.empty()) {
    if (auto delegate = delegate_.lock()) {
      delegate->kvSportAlgorithmOptimizedDataItemsRecoveryItemState(*this, items, nullptr, KVSportOptimizeStateStop);
    }
  }
  engine_->api_stopGPS(0, millisecondsFromSeconds(time));
  // Reset after the callback, so a delegate that reads index() or currentKilometer() from the
  // handle still sees the finished run's values.
  index_ = 0;
  currentKilometer_ = 1;
  currentMile_ = 1;
}

void KVSportAlgorithmHandle::recoveryFromTrackStatisticsLastIndex(
    const std::optional<KVSportActivityRecoveryItem>& item, int64_t lastIndex) {
  // Has to precede the start, which deletes the files these calls load from.
  kiloMeterInfoHandle_.recoveryFromLocal();
  mileInfoHandle_.recoveryFromLocal();
  if (item) {
    begainDeviceStep_ = item->begainDeviceStep;
    begainSensorStep_ = item->begainSensorStep;
  }
  const double now = platform::Clock::current().now().secondsSince1970;
  startOptimizeAlgorithmWithTime(now);
  // The start deleted the split files; write the reloaded splits back at
  // once, so a second crash before the next split still finds them.
  kiloMeterInfoHandle_.saveToLocal();
  mileInfoHandle_.saveToLocal();
  TrackStatistics statistics = item ? item->structureBytrackStatistics() : TrackStatistics{};
  // Follows the start, which initializes the engine. The struct's memory is released on the next
  // line, so the engine may not hold on to its pointers.
  engine_->api_recoverTrackStatistics(&statistics, millisecondsFromSeconds(now));
  KVSportActivityRecoveryItem::freeTrackStatistics(statistics);
  // If the last stored point was 41, the next one gets 42; a lastIndex of -1 starts at 0.
  index_ = static_cast<uint32_t>(lastIndex + 1);
  // The splits already reached are not reached again: the next event is the
  // one after the last saved split.
  if (item) {
    // The last entry belongs to the split still being run: three entries mean two finished
    // kilometres and a third under way, so 3 becomes the current one. A missing or empty list
    // leaves the number as it was.
    if (item->mKilometerTimestamps && !item->mKilometerTimestamps->empty()) {
      currentKilometer_ = static_cast<int32_t>(item->mKilometerTimestamps->size());
    }
    if (item->mMileTimestamps && !item->mMileTimestamps->empty()) {
      currentMile_ = static_cast<int32_t>(item->mMileTimestamps->size());
    }
  }
}

void KVSportAlgorithmHandle::receiveSensorStepDeviceStepTimestamp(int32_t sensorStep, int32_t deviceStep,
                                                                  double timestamp) {
  // The first non-zero total becomes the baseline: 5000 reports 0 steps, and a later 5120 reports
  // 120. A baseline restored by recovery is not zero and so is kept, which continues the old
  // count. If a counter falls below its baseline, stepsAbove gives 0 and not a negative number.
  if (begainDeviceStep_ == 0) begainDeviceStep_ = deviceStep;
  if (begainSensorStep_ == 0) begainSensorStep_ = sensorStep;
  engine_->api_receiveSensorAndDeviceStep(millisecondsFromSeconds(timestamp), stepsAbove(sensorStep, begainSensorStep_),
                                          stepsAbove(deviceStep, begainDeviceStep_), kStepInputFused);
}

void KVSportAlgorithmHandle::recevieOriginLocationRealSensorStepDeviceStep(const platform::location::Location& location,
                                                                           int32_t sensorStep, int32_t deviceStep) {
  const double timestamp = location.timestamp.secondsSince1970;
  receiveSensorStepDeviceStepTimestamp(sensorStep, deviceStep, timestamp);
  const double latitude = location.coordinate.latitude;
  const double longitude = location.coordinate.longitude;
  // A bad fix is not dropped here but passed to the engine with the flag 1. If the engine accepts
  // it, it still becomes a numbered point and reaches the delegate with isLose true.
  const bool valid = sport::detail::isValidCoordinate(latitude, longitude) && std::isfinite(location.altitude) &&
                     std::isfinite(location.horizontalAccuracy);
  const GpsSampleResult result =
      engine_->api_showStep(millisecondsFromSeconds(timestamp), valid ? 0 : 1, longitude, latitude, location.altitude,
                            static_cast<float>(location.horizontalAccuracy));
  KVLOG(base::stringWithFormat(
      "\n********i:%ld longitude:%f latitude:%f altitude:%f timestamp:%f accuracy:%f sensorStep:%d deviceStep:%d "
      "speed:%f course:%f\n",
      static_cast<int64_t>(index_), longitude, latitude, location.altitude, timestamp, location.horizontalAccuracy,
      sensorStep, deviceStep, location.speed, location.course));
  // Only these four results make a point. Any other ends here without using up an index or calling
  // the delegate, though the steps above have already been delivered.
  if (result != kGpsSampleSaved && result != kGpsSampleSmoothed && result != kGpsSampleCompensated &&
      result != kGpsSampleFirstPoint) {
    return;
  }
  KVSportActivityDataItem item = KVSportActivityDataItem::initWithLocation(location);
  item.setTrackId(trackId_);
  item.setIndex(index_);
  // Raised before the splits are updated, so for point 12 they are given 13, the next index to be
  // assigned.
  index_ += 1;
  // Read once, after the sample was processed, so the point, both split updates and the callbacks
  // all show the same figures.
  KVSportActivityRecoveryItem recoveryItem = getRecoveryItem();
  item.setRunTime(static_cast<int32_t>(recoveryItem.mTotalTime));
  item.setPace(recoveryItem.mRealtimePace);
  item.setStepLength(recoveryItem.mTotalStepLength);
  item.setStepCount(recoveryItem.mTotalStep);
  KVLOG(base::stringWithFormat("\n********TT:%lld TD:%f TC:%f RP:%f TP:%f TSS:%f RSS:%f TSL:%f TS:%d\n",
                               recoveryItem.mTotalTime, recoveryItem.mTotalDistance, recoveryItem.mTotalCalorie,
                               recoveryItem.mRealtimePace, recoveryItem.mTotalPace, recoveryItem.mTotalStepSpeed,
                               recoveryItem.mRealtimeStepSpeed, recoveryItem.mTotalStepLength,
                               recoveryItem.mTotalStep));
  updateSplits(false, recoveryItem, location);
  updateSplits(true, recoveryItem, location);
  if (auto delegate = delegate_.lock()) {
    delegate->kvSportAlgorithmDidProcessItemRecoveryItemIsLose(*this, item, recoveryItem, !valid);
  }
  // Comes after the point callback, so a delegate that stores points has been given the newest one
  // before any revision. The delegate is locked again because it may have gone away during the
  // first callback.
  if (result == kGpsSampleSmoothed) {
    const std::vector<KVSportActivityDataItem> items = getRevisedLocationList();
    if (!items.empty()) {
      if (auto delegate = delegate_.lock()) {
        delegate->kvSportAlgorithmOptimizedDataItemsRecoveryItemState(*this, items, &recoveryItem,
                                                                      KVSportOptimizeStateOptimizing);
      }
    }
  }
}

// Works on a list of run times in which each entry but the last is the end of a finished split and
// the last is the time so far. With {300, 610, 700} and current 2, a - b is 90 s for the temporary
// entry. The size 3 differs from 2, so split 2 is complete: it ended at 610 s, took b - c = 310 s,
// and current becomes 3.
void KVSportAlgorithmHandle::updateSplits(bool miles, const KVSportActivityRecoveryItem& statistics,
                                          const platform::location::Location& location) {
  const auto& timestamps = miles ? statistics.mMileTimestamps : statistics.mKilometerTimestamps;
  const auto& paces = miles ? statistics.mMilePaces : statistics.mKilometerPaces;
  if (!timestamps || timestamps->empty()) return;
  const std::vector<double>& ts = *timestamps;
  const size_t n = ts.size();
  const auto a = static_cast<int64_t>(ts[n - 1]);
  // Absent earlier entries count as 0, so the first split is measured from the start of the run:
  // {300, 340} gives b - c = 300.
  const int64_t b = n >= 2 ? static_cast<int64_t>(ts[n - 2]) : 0;
  const int64_t c = n >= 3 ? static_cast<int64_t>(ts[n - 3]) : 0;
  // The average over the whole run, not over this split.
  const auto cadence = static_cast<int64_t>(statistics.mTotalStepSpeed);
  KVSportKiloInfoHandle& handle = miles ? mileInfoHandle_ : kiloMeterInfoHandle_;
  int32_t& current = miles ? currentMile_ : currentKilometer_;
  handle.receiveTmpDistanceTimeConstGpsIndexLocationStepSpeed(current, static_cast<int32_t>(a - b), index_, location,
                                                              cadence);
  // An unchanged size means no split has ended since the last point. Without paces the method also
  // returns, and since current is not advanced, the split is tried again at the next point.
  if (static_cast<int64_t>(n) == current || !paces || paces->empty()) return;
  handle.receiveDistanceTimeConstGpsIndexLocationStepSpeed(current, static_cast<int32_t>(b - c), index_, location,
                                                           cadence);
  // The delegate gets 0 for the first split, whereas the split handle above was given its real
  // duration.
  const int64_t ownDuration = current == 1 ? 0 : b - c;
  if (auto delegate = delegate_.lock()) {
    if (miles) {
      delegate->kvSportAlgorithmDidReachMileTimeCostStepSpeedAvgHeartRateLastMileTimeConst(
          *this, current, b, cadence, handle.currentAverageHeartRate(), ownDuration);
    } else {
      delegate->kvSportAlgorithmDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(
          *this, current, b, cadence, handle.currentAverageHeartRate(), ownDuration);
    }
  }
  // Advanced even when no delegate is there, so one attached later is not told of splits already
  // passed.
  current = static_cast<int32_t>(n);
}

void KVSportAlgorithmHandle::reciveAccXYZ(double x, double y, double z) {
  // One NaN axis discards the whole sample, because toSixteenBits cannot convert it.
  if (std::isnan(x) || std::isnan(y) || std::isnan(z)) return;
  engine_->api_receiveAccSample(toSixteenBits(x), toSixteenBits(y), toSixteenBits(z));
}

// Each unit averages heart rate over its own splits, so both handles need every sample.
void KVSportAlgorithmHandle::receiveHeartRateCurrentTimeIsPase(int32_t heartRate, double time, bool isPause) {
  kiloMeterInfoHandle_.receiveHeartRateCurrentTimeIsPauseRun(heartRate, time, isPause);
  mileInfoHandle_.receiveHeartRateCurrentTimeIsPauseRun(heartRate, time, isPause);
}

std::vector<KVSportActivityDataItem> KVSportAlgorithmHandle::getRevisedLocationList() {
  const GpsSample* list = engine_->api_getRevisedLocationList(kRevisedAllPoints);
  std::vector<KVSportActivityDataItem> items;
  // The list ends at the first index of -1, but a full ring may have no such entry, so the size
  // limit is needed as well.
  for (int i = 0; i < kGpsRingSize && list[i].index != -1; ++i) {
    KVSportActivityDataItem item;
    item.setTrackId(trackId_);
    item.setIndex(list[i].index);
    item.setLongitude(list[i].longitude);
    item.setAltitude(list[i].altitude);
    item.setLatitude(list[i].latitude);
    // The engine's times are in milliseconds, the item's in seconds.
    item.setTimestamp(static_cast<double>(list[i].time / 1000));
    items.push_back(item);
  }
  return items;
}

KVSportActivityRecoveryItem KVSportAlgorithmHandle::getRecoveryItem() {
  KVSportActivityRecoveryItem item =
      KVSportActivityRecoveryItem::initWithTrackStatistics(*engine_->api_getTrackStatistics());
  item.trackId = trackId_;
  // The baselines travel with the statistics, so a restarted run keeps
  // counting steps from where it left off.
  item.begainSensorStep = begainSensorStep_;
  item.begainDeviceStep = begainDeviceStep_;
  return item;
}
