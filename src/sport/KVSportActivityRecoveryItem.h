#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "sport/algorithm/sensor_algo_gps.h"

class KVSportActivityRecovery;

// The run algorithm's statistics as a value, with the run's trackId and step
// baselines: kept as JSON in the live store's recovery row and turned back
// into statistics to continue an interrupted run. Times in seconds where the
// statistics count milliseconds (total time, the last split times and the
// split timestamps), cadences in steps per minute where they count steps per
// second; the milliseconds below a second are lost on the way.
class KVSportActivityRecoveryItem {
 public:
  KVSportActivityRecoveryItem() = default;
  // trackId and baselines 0.
  static KVSportActivityRecoveryItem initWithTrackStatistics(const TrackStatistics& statistics);
  // Every key null-safe: a missing key, a null or a value of another kind
  // gives 0 and no list.
  static KVSportActivityRecoveryItem initWithDictionary(const base::json& dictionary);
  // The row's summary JSON (broken JSON reads as an empty dictionary) and the
  // row's step baselines.
  static KVSportActivityRecoveryItem initWithActivityRecovery(const KVSportActivityRecovery& row);

  // The statistics rebuilt, with freshly allocated split arrays the caller
  // frees with freeTrackStatistics. An array never holds more entries than
  // its lists, and the split numbers and capacities are kept within them, so
  // a damaged row cannot make the algorithm read past an array.
  TrackStatistics structureBytrackStatistics() const;
  static void freeTrackStatistics(TrackStatistics statistics);

  base::json toDictionary() const;
  // The dictionary as pretty JSON without "\r", "\n" and "\t".
  std::string toJson() const;
  std::string description() const;

  int64_t trackId = 0;
  int32_t begainSensorStep = 0;
  int32_t begainDeviceStep = 0;

  int64_t mTotalTime = 0;  // s
  float mTotalDistance = 0;
  float mTotalDistanceFallBack = 0;
  float mTotalCalorie = 0;
  int32_t mTotalStep = 0;
  int32_t mTotalValidStep = 0;
  float mTotalSpeed = 0;
  float mTotalPace = 0;
  float mTotalStepSpeed = 0;  // steps per minute
  float mTotalStepLength = 0;
  float mTotalCompensateDistance = 0;
  float mTotalCompensateStep = 0;
  uint64_t mFormerSubTime = 0;
  float mFormerSubDistance = 0;
  int32_t mFormerSubStep = 0;
  float mFormerSubCalorie = 0;
  uint64_t mCurSubTime = 0;
  float mCurSubDistance = 0;
  int32_t mCurSubStep = 0;
  float mCurSubCalorie = 0;
  uint64_t mCurSubStartTimetamp = 0;
  int32_t mCurSubStartStep = 0;
  int32_t mRealtimeSampleCount = 0;
  uint64_t mRealtimeTime = 0;
  float mRealtimeDistance = 0;
  float mRealtimeSpeed = 0;
  float mRealtimePace = 0;
  float mRealtimeStepSpeed = 0;  // steps per minute
  uint64_t mCurTimestamp = 0;
  int32_t mCurGloIndex = 0;
  uint64_t mTotalPauseTime = 0;
  int32_t mLastPauseSampleCount = 0;
  uint64_t mLastPauseTimestamp = 0;
  int32_t mTotalPauseStepCount = 0;
  int32_t mLastPauseStepCount = 0;
  int32_t mLastKilometerNum = 0;
  uint64_t mLastKilometerTimestamp = 0;  // s
  int32_t mMaxKilometer = 0;
  std::optional<std::vector<double>> mKilometerSpeeds;
  std::optional<std::vector<double>> mKilometerPaces;
  std::optional<std::vector<double>> mKilometerTimestamps;  // s
  int32_t mLastMileNum = 0;
  uint64_t mLastMileTimestamp = 0;  // s
  int32_t mMaxMile = 0;
  std::optional<std::vector<double>> mMileSpeeds;
  std::optional<std::vector<double>> mMilePaces;
  std::optional<std::vector<double>> mMileTimestamps;  // s

  bool operator==(const KVSportActivityRecoveryItem&) const = default;
};
