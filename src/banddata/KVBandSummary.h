#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Date.h"
#include "base/Json.h"

// Stage records of a day summary. Times are minutes on the day axis (0 is the
// day's midnight, negative minutes the previous evening); an end is the
// stage's last minute.
struct KVSleepStage {
  int64_t startTime = 0;
  int64_t endTime = 0;
  bool isDeepSleep = false;  // else light
  bool hkSynced = false;     // written to the health store

  static KVSleepStage initWithStartEndIsDeep(int64_t start, int64_t end, bool isDeep);
  bool operator==(const KVSleepStage&) const = default;
};

struct KVSleepSection {
  int64_t startTime = 0;
  int64_t endTime = 0;
  int64_t lightSleepTime = 0;
  int64_t deepSleepTime = 0;

  static KVSleepSection initWithStartEndLightDeep(int64_t start, int64_t end, int64_t light, int64_t deep);
  bool operator==(const KVSleepSection&) const = default;
};

struct KVStepStage {
  int64_t startTime = 0;
  int64_t endTime = 0;
  int64_t stepCount = 0;
  int64_t calories = 0;  // whole kilocalories
  bool hkSynced = false;

  static KVStepStage initWithStartEndStepsCalories(int64_t start, int64_t end, int64_t steps, int64_t calories);
  bool operator==(const KVStepStage&) const = default;
};

struct KVActiveStage {
  int64_t startTime = 0;
  int64_t endTime = 0;
  int64_t stepCount = 0;
  int64_t stepDistance = 0;  // metres
  int64_t stepCalories = 0;  // whole kilocalories
  bool isRun = false;        // else a walk

  static KVActiveStage initWithStartEndStepsDistanceCaloriesIsRun(int64_t start, int64_t end, int64_t steps,
                                                                  int64_t distance, int64_t calories, bool isRun);
  bool operator==(const KVActiveStage&) const = default;
};

// A sleep segment of the day views: isDeepSleep 0 light, 1 deep, 2 awake gap.
struct StageSleepItem {
  int64_t startTime = 0;
  int64_t stopTime = 0;
  int64_t isDeepSleep = 0;

  // Keys "startTime", "stopTime", "isDeepSleep"; a missing key reads 0.
  static StageSleepItem itemWithDictionary(const base::json& dictionary);
  base::json dictionary() const;
  bool operator==(const StageSleepItem&) const = default;
};

// The analysis result of one day, with its local JSON form (what the day row
// stores) and its cloud form (what is exchanged with the cloud). Readers take
// a key whose value is of another kind than expected as missing, and a text
// that is not a JSON object as empty; nothing is raised. A plain value: not
// shared between threads.
class KVBandSummary {
 public:
  // The marker of sleepStart and sleepStop on a day without sleep.
  static constexpr int64_t kNoSleep = -2147483648LL;
  static constexpr int64_t kCurrentVersion = 8;

  // A fresh summary: version 8, no sleep, zeros, empty lists.
  KVBandSummary();

  // Both start from a summary whose every field is zero.
  static KVBandSummary initWithLocalJson(const std::string& text);
  static KVBandSummary initWithServerJson(const std::string& text);
  // Overwrite every field from the form.
  void setLocalJson(const std::string& text);
  void setServerJson(const std::string& text);
  std::string localJson() const;
  // This summary as it reads back from its local form (initWithLocalJson of
  // localJson), without writing and parsing it: calories cut to whole
  // kilocalories, scores and the calorie goal at single precision, values
  // that are not finite as 0.
  KVBandSummary asStored() const;
  // The cloud form; its "goal" and "calGoal" are the goals in force on the
  // day of `date` (KVDayGoalSource), not this summary's goal fields.
  std::string serverJsonWithDate(base::Date date) const;

  int64_t version = kCurrentVersion;
  int64_t sleepStart = kNoSleep;
  int64_t sleepStop = kNoSleep;
  int64_t sleepAwakeCount = 0;
  int64_t sleepDeepCount = 0;
  int64_t sleepLightCount = 0;
  double sleepQualityIndex = 0;
  double sleepDurationScore = 0;
  double sleepStartScore = 0;
  double deepSleepRatioScore = 0;
  double awakeDurationScore = 0;
  double awakeNumScore = 0;
  double remRatioScore = 0;
  double questionaireScore = 0;
  std::vector<KVSleepStage> sleepStages;
  std::vector<KVSleepSection> sleepSections;
  int64_t stepTotalCount = 0;
  int64_t stepGoal = 0;
  int64_t stepDistance = 0;
  double totalCalories = 0;
  double runCalories = 0;
  double walkCalories = 0;
  double basalCalories = 0;
  int64_t stepWalkTime = 0;
  int64_t stepRunTime = 0;
  int64_t stepRunDistance = 0;
  double caloriesGoal = 0;
  std::vector<KVStepStage> stepStages;
  std::vector<KVActiveStage> activeStages;

  bool operator==(const KVBandSummary&) const = default;

 private:
  struct Zeroed {};
  explicit KVBandSummary(Zeroed);
};
