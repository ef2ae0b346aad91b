/*
 * Turns a day's totals and bucket lists into the values behind the step and calorie cards. Each
 * factory fills a new object once and returns it as a pointer to const; the other methods compute
 * their answers on each call from the stored whole number, date and suggestion model. That whole
 * number feeds both the goal check and the percentile lookup.
 */
#include "activity/KVDayDetailCardModels.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"

namespace {

// Cuts toward zero, so 8432.9 gives 8432. Casting NaN, an infinity or a value outside the int64_t
// range is undefined in C++, so those are answered first; 9.2e18 lies just below 2^63, about
// 9.223e18.
int64_t truncated(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// One missing text gives no tip at all. The show flag does not decide that: it travels in the
// result, false when unset.
std::optional<KVDayDetailSuggestion> tipOf(const std::shared_ptr<const KVSuggestionLogicModel>& model,
                                           const std::optional<std::string>& title,
                                           const std::optional<std::string>& content) {
  if (!model || !title || !content) return std::nullopt;
  return KVDayDetailSuggestion{title, content, model->show.value_or(false)};
}

}  // namespace

std::shared_ptr<const KVDayDetailStepModel> KVDayDetailStepModel::initStepArrayWithTotalStepsWithDateWithModel(
    const base::json& stepsArray, double totalSteps, std::optional<base::Date> date,
    std::shared_ptr<const KVSuggestionLogicModel> model) {
  auto made = std::make_shared<KVDayDetailStepModel>();
  // Returning before date and model are stored is what makes achieveGoal() and showSuggestion()
  // false for an empty day.
  if (totalSteps == 0) return made;
  made->stepsArray = stepsArray.is_array() ? stepsArray : base::json::array();
  made->totalSteps = totalSteps;
  made->stepsExceedPercent = truncated(totalSteps);
  made->date = date;
  made->model = std::move(model);
  return made;
}

std::string KVDayDetailStepModel::exceedPercent() const {
  return base::stringWithFormat("%ld", KVDayDetailSuggestPercentDispose::getExceedPercentWithNumberWithType(
                                           stepsExceedPercent, KVExceedPercentTypeStep));
}

bool KVDayDetailStepModel::achieveGoal() const {
  // Without a date there is no goal to compare with. The cut number counts: 9999.9 steps are 9999
  // and miss a goal of 10000.
  return date && stepsExceedPercent >= KVUserGoalHandler::stepGoalOnDate(*date);
}

bool KVDayDetailStepModel::showSuggestion() const { return model && model->show.value_or(false); }

std::optional<KVDayDetailSuggestion> KVDayDetailStepModel::suggestion() const {
  return tipOf(model, model ? model->stepTitle : std::nullopt, model ? model->stepContent : std::nullopt);
}

std::shared_ptr<const KVDayDetailConsumeModel>
KVDayDetailConsumeModel::initConsumeArrayWithTotalConsumeWithBaseConsumeWithDateWithModel(
    const base::json& consumeArray, double totalConsume, double baseConsume, std::optional<base::Date> date,
    std::shared_ptr<const KVSuggestionLogicModel> model) {
  auto made = std::make_shared<KVDayDetailConsumeModel>();
  if (totalConsume == 0) return made;
  made->consumeArray = consumeArray.is_array() ? consumeArray : base::json::array();
  made->totalConsume = std::max(totalConsume, 0.0);
  made->baseConsume = std::max(baseConsume, 0.0);
  // Uses the unclamped arguments: total 1800 and basal 1500 give 300, total 1200 and basal 1500
  // give 0.
  made->activeConsume = std::max(totalConsume - baseConsume, 0.0);
  made->consumeExceedPercent = truncated(totalConsume);
  made->date = date;
  made->model = std::move(model);
  return made;
}

std::string KVDayDetailConsumeModel::exceedPercent() const {
  return base::stringWithFormat("%ld", KVDayDetailSuggestPercentDispose::getExceedPercentWithNumberWithType(
                                           consumeExceedPercent, KVExceedPercentTypeCalory));
}

bool KVDayDetailConsumeModel::achieveGoal() const {
  return date && consumeExceedPercent >= KVUserGoalHandler::consumptionGoalOnDate(*date);
}

bool KVDayDetailConsumeModel::showSuggestion() const { return model && model->show.value_or(false); }

std::optional<KVDayDetailSuggestion> KVDayDetailConsumeModel::suggestion() const {
  return tipOf(model, model ? model->consumeTitle : std::nullopt, model ? model->consumeContent : std::nullopt);
}
