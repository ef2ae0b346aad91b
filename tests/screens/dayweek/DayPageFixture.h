/*
 * Turns a list of hourly entries, a list of sleep stages and an optional tip into one KVDayModel
 * dated yesterday. Two small builders make the lists, and the model builder hands the entries to
 * both the step and the calorie model and the stages to the sleep model. The three models share
 * one suggestion row, which stays null when no tip is given.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailCardModels.h"
#include "activity/KVDayDetailSleepModel.h"
#include "activity/KVDayModel.h"
#include "base/Calendar.h"
#include "platform/Clock.h"

// Day models made by hand for the day page's tests: the hourly entries, the
// night and the tip row each present or not.
namespace tarlin::test::daypage {

struct Tips {
  std::optional<std::string> title;
  std::optional<std::string> content;
  bool show = true;
};

// The steps repeat in fives: at the default 500 the hours give 0, 500, 1000, 1500, 2000, then 0
// again. Their sum is independent of the day's total.
inline base::json hours(int count, double steps = 500) {
  base::json out = base::json::array();
  for (int h = 0; h < count; ++h) {
    out.push_back(
        {{"startTime", h * 60}, {"stopTime", h * 60 + 59}, {"stepsNum", steps * (h % 5)}, {"calories", 60 + h}});
  }
  return out;
}

// Minutes count from midnight, so -90 is 22:30 of the evening before and 449 is 07:29.
inline base::json night() {
  return base::json::array({{{"startTime", -90}, {"stopTime", 30}, {"isDeepSleep", 0}},
                            {{"startTime", 31}, {"stopTime", 200}, {"isDeepSleep", 1}},
                            {{"startTime", 206}, {"stopTime", 449}, {"isDeepSleep", 0}}});
}

// A day of kind 0 from its parts; a missing list gives that card no entries.
inline std::shared_ptr<KVDayModel> day(const base::json& entries, const base::json& stages,
                                       const std::optional<Tips>& tips = std::nullopt, double steps = 10234.6,
                                       base::json sleepFigures = base::json::object()) {
  auto model = std::make_shared<KVDayModel>();
  const base::Date date =
      base::Calendar::dateByAddingDays(base::Calendar::startOfDay(platform::Clock::current().now()), -1);
  model->type = KVDetailModelTypeData;
  model->dataDate = date;
  std::shared_ptr<KVSuggestionLogicModel> row;
  if (tips) {
    row = std::make_shared<KVSuggestionLogicModel>();
    row->stepTitle = row->consumeTitle = row->badSleepTitle = tips->title;
    row->stepContent = row->consumeContent = row->badSleepContent = tips->content;
    row->show = tips->show;
  }
  // Empty entries force the total to 0, whatever figure the caller passed.
  model->dayDetailStepModel = KVDayDetailStepModel::initStepArrayWithTotalStepsWithDateWithModel(
      entries, entries.empty() ? 0 : steps, date, row);
  model->dayDetailConsumeModel =
      KVDayDetailConsumeModel::initConsumeArrayWithTotalConsumeWithBaseConsumeWithDateWithModel(
          entries, entries.empty() ? 0 : 2100.6, 1500.4, date, row);
  base::json sleep = std::move(sleepFigures);
  // Written after the caller's figures, so these stages replace a sleepArray among them.
  sleep["sleepArray"] = stages;
  model->dayDetailSleepModel = KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel(sleep, row);
  return model;
}

}  // namespace tarlin::test::daypage
