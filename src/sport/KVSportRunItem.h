#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

// The run sources agreed with the run service: runs recorded by this
// application and runs recorded by the watch.
inline constexpr const char* KVSportPhoneRunSource = "com.tarlin.sport.run.phone";
inline constexpr const char* KVSportWatchRunSource = "com.tarlin.sport.run.watch";

// Base of the run records: a run is identified by (trackId, source).
struct KVSportRunItem {
  int64_t trackId = 0;  // start of the run, seconds since 1970
  std::optional<std::string> source = std::string(KVSportPhoneRunSource);
  int64_t version = 12;
  bool isSynced = false;  // not in the JSON form

  // Runs of the older recording format.
  bool isOldData() const { return version < 11; }
  // "trackid", "source" (when set) and "version".
  base::json dictionary() const;
  std::string description() const;

 protected:
  void readBase(const base::json& dictionary);
};

// A run's totals. -1 marks "not measured" for the fields that start there.
struct KVSportRunSummaryItem : KVSportRunItem {
  uint64_t type = 1;
  int32_t dis = 0;
  int32_t calorie = 0;
  int64_t end_time = 0;
  int32_t run_time = 0;
  float avg_pace = 0;
  int32_t avg_frequency = 0;
  int32_t avg_heart_rate = -1;
  int32_t forefoot_ratio = -1;
  std::optional<std::string> bind_device = std::string();
  float max_pace = -1;
  float min_pace = -1;
  std::optional<std::string> location;
  std::optional<std::string> city;
  int32_t maxstepfreq = -1;
  int32_t altascend = -1;
  int32_t altdescend = -1;
  int32_t maxalt = -1;
  int32_t minalt = -1;
  int32_t lapdistance = -1;
  int32_t avg_stride_length = -1;
  int32_t total_step = -1;

  // A fresh record, then every field from its key: a missing number reads 0,
  // a missing text none (bind_device empty); "calorie" rounds half away from
  // zero, "forefoot_ratio" cuts toward zero.
  static KVSportRunSummaryItem initWithDictionary(const base::json& dictionary);
  // The JSON form; "dis" cut down to whole tens of metres.
  base::json dictionary() const;
  std::string description() const;
};

// A run's encoded point, pause, flag, split and heart-rate texts.
struct KVSportRunDetailItem : KVSportRunItem {
  std::optional<std::string> longitude_latitude, altitude, accuracy, time, gait, pace, pause, flag, kilo_pace,
      mile_pace, heart_rate;

  static KVSportRunDetailItem initWithDictionary(const base::json& dictionary);
  base::json dictionary() const;
  std::string description() const;
};
