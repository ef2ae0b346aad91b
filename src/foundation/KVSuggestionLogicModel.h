#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "foundation/KVBaseModel.h"

// The tips of one day of the day-detail page: whether the day shows the
// useful step and calorie tips, which texts were picked for it, and the
// bad-sleep metric its bad-sleep tip answers. Table "KVSuggestionLogicModel",
// rows by row id; picked texts are kept encoded (KVDayDetailUtility).
class KVSuggestionLogicModel final : public KVBaseModel {
 public:
  static std::string getTableName() { return "KVSuggestionLogicModel"; }
  static const std::vector<foundation::ModelColumn>& columns();
  const std::vector<foundation::ModelColumn>& modelColumns() const override { return columns(); }

  std::optional<std::string> stepTitle, stepContent;
  std::optional<bool> stepSaved;
  std::optional<std::string> consumeTitle, consumeContent;
  std::optional<bool> consumeSaved;
  std::optional<std::string> badSleepTitle, badSleepContent;
  std::optional<bool> badSleepSaved;
  std::optional<std::string> date;  // "yyyy-MM-dd"
  std::optional<bool> show;
  std::optional<int64_t> metricType;
  std::optional<int64_t> modelType;
  std::optional<uint64_t> languageType;
};

// A tip as the day cards show it.
struct KVDayDetailSuggestion {
  std::optional<std::string> title;
  std::optional<std::string> content;
  bool show = false;
};
