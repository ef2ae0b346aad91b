#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "activity/KVDayDetailCardModels.h"
#include "activity/KVDayDetailSleepModel.h"
#include "base/Date.h"
#include "base/Json.h"

// The kinds of day and week model.
enum KVDetailModelType : int64_t {
  KVDetailModelTypeData = 0,
  KVDetailModelTypeNoData = 1,
  KVDetailModelTypeFailed = 2,
  KVDetailModelTypeLoading = 3,  // a placeholder; it has no date
};

// One day of band data prepared for display: the hourly buckets (completed with fillers
// for past days), the sleep segments, the totals and sleep scores (each number of the day
// dictionary read as a 32-bit float), the three card models sharing the day's tip row, and
// the bad-sleep metric the tip answers. Kinds 1 to 3 hold their date (none for 3), no lists,
// zero numbers and no card models. Built once on any thread, then only read.
class KVDayModel {
 public:
  // Kind 0 reads the dictionary (a missing one gives kind 1); kinds 1 and 2 keep the date;
  // any other kind becomes a placeholder (kind 3) without a date.
  static std::shared_ptr<const KVDayModel> initWithDicWithTypeWithDataDate(const std::optional<base::json>& dic,
                                                                           int64_t type,
                                                                           std::optional<base::Date> dataDate);
  // 0 nothing bad, 1 too short, 2 too long, 3 late start, 4 long awake, 5 little deep sleep.
  int64_t getBadSleepMetricType() const;

  // The hourly buckets with fillers of 0 steps and basal kcal / 24 (cut) wherever an hour is
  // missing; today's and complete lists stay as given. At most 24 fillers are added.
  static base::json completedSteps(const base::json& buckets, double basalCalories, base::Date day, base::Date now);
  static constexpr int kMaxFillers = 24;

  std::optional<base::Date> dataDate;
  int64_t type = KVDetailModelTypeLoading;
  base::json stepsArray = base::json::array();
  base::json sleepArray = base::json::array();
  double dayStepsNum = 0, targetStepsNum = 0, distanceNum = 0, caloriesNum = 0;
  double walkCaloriesNum = 0, runCaloriesNum = 0, basalCaloriesNum = 0;
  double sleepStartTime = 0, sleepStopTime = 0, sleepAllTime = 0, deepSleepTime = 0, lightSleepTime = 0;
  double awakeTime = 0, sleepQualityIndex = 0;
  double sleepDurationScore = 0, sleepStartScore = 0, deepSleepRatioScore = 0, awakeDurationScore = 0;
  double awakeNumScore = 0, remRatioScore = 0, questionaireScore = 0;
  std::shared_ptr<const KVDayDetailStepModel> dayDetailStepModel;
  std::shared_ptr<const KVDayDetailConsumeModel> dayDetailConsumeModel;
  std::shared_ptr<const KVDayDetailSleepModel> dayDetailSleepModel;
  // The number of filler buckets the completion added.
  int fillerCount = 0;

 private:
  void initDataWithDic(const base::json& dic, base::Date date);
  // No lists, zero numbers, no card models: what kinds 1 to 3 hold besides their date.
  void nullData();
};

// The band data query layer's answer (KVBandDataManager::ModelCallback's arguments) as a
// day model.
std::shared_ptr<const KVDayModel> makeDayModel(const std::optional<base::json>& dict, int64_t type, base::Date date);
// A query callback that hands the made model on, on the thread the query answers on.
std::function<void(const std::optional<base::json>&, int64_t, base::Date)> dayModelCallback(
    std::function<void(std::shared_ptr<const KVDayModel>)> onModel);
