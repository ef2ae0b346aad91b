#pragma once

#include <cstdint>

// The GPS track algorithm of a run: it rejects bad fixes, keeps the last 100
// saved points in a ring, smooths the track every tenth saved point, measures
// distance on the WGS-84 ellipsoid, splits the run into segments at pauses
// and at GPS loss, makes up distance from steps while GPS is lost and keeps
// the run's TrackStatistics. The state belongs to a run's SportAlgoEngine
// (sensor_algo_engine.h), which has the stateful operations; here are the
// records and the pure functions.
//
// Units: times in milliseconds (absolute times since 1970, run and segment
// times elapsed), distances in metres, speeds in m/s, paces in s/m, cadences
// in steps/s, calories in kcal, coordinates in degrees.

// One saved point; index -1 marks an empty entry of the revised list.
struct GpsSample {
  int32_t index;
  double longitude;
  double latitude;
  double altitude;
  uint64_t time;
  int32_t step;
};

// The fix being processed, filled by the caller before each call (time,
// coordinates, accuracy, invalid flag, step total) and updated by it after
// every call that did not return 11 (the last-fix fields). The algorithm also
// moves the last-fix fields to the segment start when a segment begins.
struct GpsFixInput {
  uint64_t time;
  double longitude;
  double latitude;
  double altitude;
  float accuracy;
  uint8_t invalid;  // 1: the fix only marks lost signal
  int32_t step;
  uint64_t lastTime;  // 0: none yet
  int32_t lastStep;
  uint8_t lastInvalid;
};

// The run's statistics. Copied whole into and out of the recovery record, so
// the order and widths of the fields are fixed. Split arrays: entries 0 to
// mLast*Num - 1 are completed units, entry mLast*Num is the unit in progress.
// The record owns its arrays (malloc'ed); gps_releaseTrackStatistics frees them.
struct TrackStatistics {
  uint64_t mTotalTime;
  float mTotalDistance;
  float mTotalDistanceFallBack;
  float mTotalCalorie;
  int32_t mTotalStep;
  int32_t mTotalValidStep;
  float mTotalSpeed;
  float mTotalPace;
  float mTotalStepSpeed;
  float mTotalStepLength;
  float mTotalCompensateDistance;
  float mTotalCompensateStep;
  uint64_t mFormerSubTime;
  float mFormerSubDistance;
  int32_t mFormerSubStep;
  float mFormerSubCalorie;
  uint64_t mCurSubTime;
  float mCurSubDistance;
  int32_t mCurSubStep;
  float mCurSubCalorie;
  uint64_t mCurSubStartTimetamp;
  int32_t mCurSubStartStep;
  int32_t mRealtimeSampleCount;
  uint64_t mRealtimeTime;
  float mRealtimeDistance;
  uint32_t mRealtimeStep;
  float mRealtimeSpeed;
  float mRealtimePace;
  float mRealtimeStepSpeed;
  uint64_t mCurTimestamp;
  int32_t mCurGloIndex;
  uint64_t mTotalPauseTime;
  int32_t mLastPauseSampleCount;
  uint64_t mLastPauseTimestamp;
  int32_t mTotalPauseStepCount;
  int32_t mLastPauseStepCount;
  int32_t mLastKilometerNum;
  uint64_t mLastKilometerTimestamp;
  int32_t mMaxKilometer;
  float* mKilometerSpeeds;
  float* mKilometerPaces;
  uint64_t* mKilometerTimestamps;
  int32_t mLastMileNum;
  uint64_t mLastMileTimestamp;
  int32_t mMaxMile;
  float* mMileSpeeds;
  float* mMilePaces;
  uint64_t* mMileTimestamps;
};

enum GpsSampleResult : int32_t {
  kGpsSampleIgnored = 0,   // reference, duplicate or outlier; or no steps made up
  kGpsSampleTooClose = 1,  // under 5 m from the last accepted fix: time and steps count
  kGpsSampleSaved = 2,
  kGpsSampleSmoothed = 4,        // saved, and the ring smoothed
  kGpsSampleCompensated = 8,     // distance made up from steps
  kGpsSampleFirstPoint = 9,      // saved as the first point of the segment
  kGpsSampleTimeBackwards = 11,  // earlier than the last fix: nothing processed
};

enum GpsStartKind : int32_t {
  kGpsStartNew = 0,
  kGpsStartResume = 1,
  kGpsStartAfterCompensation = 3,
};

inline constexpr int kGpsRingSize = 100;
inline constexpr int kGpsWindowSize = 10;
inline constexpr int kGpsRealtimeWindow = 8;
inline constexpr int32_t kGpsDefaultMaxAccuracy = 80;
inline constexpr float kGpsKilometre = 1000.0f;
inline constexpr float kGpsMile = 1609.344f;

// Deep copy, arrays included; a source capacity of 0 leaves the target's
// arrays untouched and its capacity 0.
void gps_copyTrackStatistics(TrackStatistics* target, const TrackStatistics* source);
// Rebuilds a record's mile arrays from its kilometre timestamps.
void gps_transferFromKilometerToMile(TrackStatistics* record);
// Frees a record's split arrays and sets their capacities to 0.
void gps_releaseTrackStatistics(TrackStatistics* record);
// Geodesic distance in metres (Vincenty's inverse formula).
float vincentyDistance(double latitude1, double longitude1, double latitude2, double longitude2);
