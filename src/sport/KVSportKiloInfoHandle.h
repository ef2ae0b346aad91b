#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "base/NotificationCenter.h"
#include "platform/location/Location.h"

// Posted when the application is about to end; split handles save then.
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

// The kilometre (type 0) or mile (type 1) splits of the run in progress: the
// completed splits with their duration, point number, geohash, average heart
// rate, cadence and time since the start, and the split in progress. The
// state is kept in a JSON file of the run store's folder ("KiloMeterInfos" or
// "MileInfos") so that a crashed run gets its splits back, and rendered as
// the run detail's split text. Main thread only.
class KVSportKiloInfoHandle {
 public:
  enum Type : int64_t { kKilometer = 0, kMile = 1 };

  static constexpr const char* kKilometerFileName = "KiloMeterInfos";
  static constexpr const char* kMileFileName = "MileInfos";

  // A handle that keeps its file (the recorder's) or one that lives in
  // memory only and never touches the files of a run being recorded.
  explicit KVSportKiloInfoHandle(int64_t type, bool keepsFile = true);
  ~KVSportKiloInfoHandle();
  KVSportKiloInfoHandle(const KVSportKiloInfoHandle&) = delete;
  KVSportKiloInfoHandle& operator=(const KVSportKiloInfoHandle&) = delete;

  // Heart rate in bpm at `time` (seconds, cut to whole seconds). Paused
  // samples only remember the rate; running ones also fill the seconds since
  // the previous sample (under 60 s) with its rate.
  void receiveHeartRateCurrentTimeIsPauseRun(int32_t heartRate, double time, bool isPause);
  // The split in progress (every processed point).
  void receiveTmpDistanceTimeConstGpsIndexLocationStepSpeed(int32_t distance, int32_t timeConst, int64_t gpsIndex,
                                                            const platform::location::Location& location,
                                                            int64_t stepSpeed);
  // Appends a completed split and saves.
  void receiveDistanceTimeConstGpsIndexLocationStepSpeed(int32_t distance, int32_t timeConst, int64_t gpsIndex,
                                                         const platform::location::Location& location,
                                                         int64_t stepSpeed);
  // Completes the split in progress, if any, and forgets it.
  void clearTmpCache();
  // "index,seconds,geohash,point,heartRate,sinceStart" groups joined by ";".
  std::string kiloInfoString() const;

  // The file write is atomic; a failed one is logged and the splits stay in
  // memory. Nothing for a handle without a file.
  void saveToLocal() const;
  // Replaces the state by the file's, when there is a readable one.
  void recoveryFromLocal();
  void clearLocalCache() const;
  // Empty for a handle without a file or before the run store is opened.
  std::string cachePath() const;
  void applicationWillTerminateNotification();

  int32_t currentAverageHeartRate() const { return currentAverageHeartRate_; }
  int64_t trackId() const { return trackId_; }
  void setTrackId(int64_t trackId) { trackId_ = trackId; }
  const std::string& fileName() const { return fileName_; }
  const base::json& totalKiloInfoDictionary() const { return *totalKiloInfoDictionary_; }

 private:
  void completeSplit(int32_t distance, int32_t timeConst, int64_t gpsIndex,
                     const std::optional<platform::location::Location>& location, int64_t stepSpeed);
  base::json splitRecord(int32_t distance, int32_t timeConst, int64_t gpsIndex,
                         const std::optional<platform::location::Location>& location, int64_t stepSpeed) const;
  static std::string stringFromDictionary(const base::json& dictionary);

  int32_t totalHeartRate_ = 0;
  int32_t totalStatHeartRateTimes_ = 0;
  int32_t lastHeartRate_ = 0;
  double lastUpdateTime_ = 0;
  bool hasHeartRate_ = false;
  int32_t currentAverageHeartRate_ = 0;
  std::unique_ptr<base::json> totalKiloInfoDictionary_;          // the saved state
  std::optional<platform::location::Location> pendingLocation_;  // never written to the file
  std::string fileName_;
  bool keepsFile_;
  int64_t trackId_ = 0;
  base::ObserverToken terminateObserver_;
};
