/*
 * Supplies fixed sample data: hourly steps, the stages of one night, and a whole day model built
 * from both. day() makes the model from a dictionary first, then, if tips are wanted, replaces its
 * three card models with ones that carry the texts.
 */
#include "screens/dayweek/DetailSamples.h"

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailCardModels.h"
#include "activity/KVDayDetailSleepModel.h"
#include "activity/KVDayModel.h"
#include "foundation/KVSuggestionLogicModel.h"

namespace screens::dayweek::samples {

base::json daySteps(int hours) {
  static const double kSteps[] = {0,    0,   0,   0,   0,   0,    120,  2400, 3100, 800, 400, 650,
                                  5200, 900, 300, 420, 650, 1800, 2900, 700,  350,  220, 90,  0};
  base::json out = base::json::array();
  // More than 24 hours stops at the end of the table, and 0 or less gives an empty array. Hour 12
  // becomes minutes 720 to 779 with 5200 steps and 5200 / 25 + 60 = 268 calories; an hour without
  // steps still has 60.
  for (int h = 0; h < hours && h < 24; ++h) {
    out.push_back(
        {{"startTime", h * 60}, {"stopTime", h * 60 + 59}, {"stepsNum", kSteps[h]}, {"calories", kSteps[h] / 25 + 60}});
  }
  return out;
}

base::json night() {
  // Start, stop and the isDeepSleep value, in minutes from midnight and in order of time. Minutes
  // 141 to 145 and 291 to 295 belong to no stage.
  const int stages[][3] = {{-80, -21, 0}, {-20, 50, 1},  {51, 140, 0}, {146, 200, 1},
                           {201, 290, 0}, {296, 350, 1}, {351, 415, 0}};
  base::json out = base::json::array();
  for (const auto& s : stages) out.push_back({{"startTime", s[0]}, {"stopTime", s[1]}, {"isDeepSleep", s[2]}});
  return out;
}

std::shared_ptr<const KVDayModel> day(base::Date date, bool tips) {
  // The sleep figures depend on each other: 182 deep and 294 light minutes make the 476 of
  // sleepAllTime.
  const base::json dict{{"stepsArray", daySteps()},  {"sleepArray", night()},    {"dayStepsNum", 20550},
                        {"targetStepsNum", 8000},    {"caloriesNum", 2480},      {"basalCaloriesNum", 1560},
                        {"sleepAllTime", 476},       {"sleepStartTime", -80},    {"sleepStopTime", 415},
                        {"deepSleepTime", 182},      {"lightSleepTime", 294},    {"awakeCount", 19},
                        {"sleepQualityIndex", 78.4}, {"sleepDurationScore", 18}, {"deepSleepRatioScore", 2.4},
                        {"awakeDurationScore", 12}};
  // The initializer's result is cast to a mutable one so that the card models can be replaced
  // below; callers get it as const again.
  auto made = std::const_pointer_cast<KVDayModel>(KVDayModel::initWithDicWithTypeWithDataDate(dict, 0, date));
  if (!tips) return made;
  auto row = std::make_shared<KVSuggestionLogicModel>();
  row->stepTitle = "Keep the afternoon walk";
  row->stepContent = "You walked most after work. Ten minutes more after lunch brings you past your goal earlier.";
  row->consumeTitle = "An active day";
  row->consumeContent = "Your run at noon burned a third of the day's active energy. Drink enough water afterwards.";
  row->badSleepTitle = "More deep sleep";
  row->badSleepContent =
      "Deep sleep was short last night. A regular bedtime and a dark, quiet room help you sleep deeper.";
  row->show = true;
  // The step and calorie cards read the hours and totals back from the finished model, the sleep
  // card reads the dictionary; all three share one row of texts.
  made->dayDetailStepModel = KVDayDetailStepModel::initStepArrayWithTotalStepsWithDateWithModel(
      made->stepsArray, made->dayStepsNum, date, row);
  made->dayDetailConsumeModel =
      KVDayDetailConsumeModel::initConsumeArrayWithTotalConsumeWithBaseConsumeWithDateWithModel(
          made->stepsArray, made->caloriesNum, made->basalCaloriesNum, date, row);
  made->dayDetailSleepModel = KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel(dict, row);
  return made;
}

}  // namespace screens::dayweek::samples
