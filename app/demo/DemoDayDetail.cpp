/*
 * Fetches the model of each day in the simulated week, logs a line for it and tells one summary of
 * the week. The suggestion mapping is loaded before the first day is fetched and saved after the
 * last, so the days share it in date order. A day without data is logged but left out of the
 * totals, while a missing model ends the step.
 */
#include "DemoSteps.h"

#include <cmath>
#include <memory>
#include <set>

#include "activity/KVDayModel.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"

namespace demo {
namespace {

// Gives "-" for a missing tip, a missing title and an empty one alike; the order of the tests
// guards each dereference.
std::string tipTitle(const std::optional<KVDayDetailSuggestion>& tip) {
  return tip && tip->title && !tip->title->empty() ? *tip->title : "-";
}

// One line per simulated day: steps against the goal, calories with the fillers the
// completion added, the sleep score and users beaten, the bad-sleep metric and the tips.
std::string dayLine(const KVDayModel& day) {
  // The date is dereferenced unchecked, so callers must make sure it is there, as showDayDetails
  // does.
  const std::string date = base::Calendar::format(*day.dataDate, "yyyy-MM-dd");
  // Leaves before the step, calorie and sleep models are dereferenced below.
  if (day.type != KVDetailModelTypeData) return base::stringWithFormat("  %@: no data (kind %ld)", date, day.type);
  const auto goal = static_cast<int64_t>(day.targetStepsNum);
  // The fraction is cut, not rounded: 7999 steps of 8000 give 99. A goal of 0 gives 0 instead of a
  // division by zero.
  const int64_t percent = goal > 0 ? static_cast<int64_t>(day.dayStepsNum / static_cast<double>(goal) * 100) : 0;
  const KVDayDetailSleepModel& sleep = *day.dayDetailSleepModel;
  std::string tips = "step " + tipTitle(day.dayDetailStepModel->suggestion()) + ", calories " +
                     tipTitle(day.dayDetailConsumeModel->suggestion()) + ", sleep " +
                     tipTitle(sleep.getSleepSuggestions());
  // When the step model hides its suggestion, the calorie tip goes with it and only the sleep tip
  // stays.
  if (!day.dayDetailStepModel->showSuggestion()) tips = "sleep " + tipTitle(sleep.getSleepSuggestions());
  return base::stringWithFormat(
      "  %@: %ld steps (%ld%% of goal), %ld kcal (%d fillers), sleep score %@ beating %@%%, bad-sleep metric %ld; "
      "tips: %@",
      date, static_cast<int64_t>(day.dayStepsNum), percent, static_cast<int64_t>(day.caloriesNum), day.fillerCount,
      sleep.sleepQualityScore(), sleep.exceedPercent(), day.getBadSleepMetricType(), tips);
}

}  // namespace

bool showDayDetails(Stage& stage) {
  // The daily tips start from the earliest day record, which the synchronisation stored.
  KVDayDetailSuggestPercentDispose::getSuggestionDataMappingShowFromSql();
  int withData = 0, withTips = 0, fillers = 0;
  std::set<int64_t> metrics;
  for (int i = 0; i < devworld::kWeekDays; ++i) {
    const base::Date date = base::Calendar::dateByAddingDays(base::Date{stage.firstDay}, i);
    std::shared_ptr<const KVDayModel> day;
    // The final true asks for the callback before the call returns; day is captured by reference
    // and read on the next line.
    KVBandDataManager::shared()->dataOnDayWithCallbackIsSynchronous(
        date, dayModelCallback([&day](std::shared_ptr<const KVDayModel> made) { day = std::move(made); }), true);
    if (!day || !day->dataDate) {
      stage.story.say("Day details: no model for " + base::Calendar::format(date, "yyyy-MM-dd"));
      return false;
    }
    // The week's lines would overrun the story: they go to the log.
    KVLOG(dayLine(*day));
    if (day->type != KVDetailModelTypeData) continue;
    ++withData;
    fillers += day->fillerCount;
    // The flag adds 1 or 0.
    withTips += day->dayDetailStepModel->showSuggestion();
    metrics.insert(day->getBadSleepMetricType());
  }
  KVDayDetailSuggestPercentDispose::saveArrayDataToDB();
  std::string metricList;
  // The set drops repeats and sorts: metrics 2, 0, 2 over three days are listed as "0,2".
  for (int64_t m : metrics) metricList += (metricList.empty() ? "" : ",") + std::to_string(m);
  stage.story.say(base::stringWithFormat(
      "Day details: %d days modelled (a line each in the log), %d fillers, useful tips on %d days, bad-sleep "
      "metrics %@",
      withData, fillers, withTips, metricList));
  return withData > 0;
}

}  // namespace demo
