#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Json.h"
#include "foundation/KVSuggestionLogicModel.h"

// The step card of a day. A total of 0 gives the empty model: no buckets, zero numbers,
// no date and no tip row. A plain value.
class KVDayDetailStepModel {
 public:
  static std::shared_ptr<const KVDayDetailStepModel> initStepArrayWithTotalStepsWithDateWithModel(
      const base::json& stepsArray, double totalSteps, std::optional<base::Date> date,
      std::shared_ptr<const KVSuggestionLogicModel> model);

  base::json stepsArray = base::json::array();
  double totalSteps = 0;
  int64_t stepsExceedPercent = 0;  // the day's steps, cut to a whole number
  std::optional<base::Date> date;
  std::shared_ptr<const KVSuggestionLogicModel> model;

  // "%ld" of the share of users the steps beat.
  std::string exceedPercent() const;
  // The steps reach the goal in force on the date.
  bool achieveGoal() const;
  bool showSuggestion() const;
  std::optional<KVDayDetailSuggestion> suggestion() const;
};

// The calorie card of a day: total and basal kcal, active = total - basal, each never
// below 0. A total of 0 gives the empty model.
class KVDayDetailConsumeModel {
 public:
  static std::shared_ptr<const KVDayDetailConsumeModel>
  initConsumeArrayWithTotalConsumeWithBaseConsumeWithDateWithModel(const base::json& consumeArray, double totalConsume,
                                                                   double baseConsume, std::optional<base::Date> date,
                                                                   std::shared_ptr<const KVSuggestionLogicModel> model);

  base::json consumeArray = base::json::array();
  double totalConsume = 0;
  double baseConsume = 0;
  double activeConsume = 0;
  int64_t consumeExceedPercent = 0;  // the total, cut to a whole number
  std::optional<base::Date> date;
  std::shared_ptr<const KVSuggestionLogicModel> model;

  std::string exceedPercent() const;
  bool achieveGoal() const;
  bool showSuggestion() const;
  std::optional<KVDayDetailSuggestion> suggestion() const;
};
