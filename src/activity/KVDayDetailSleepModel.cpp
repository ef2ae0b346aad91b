/*
 * Wraps one night's dictionary and its tip row and turns them into display values on demand. Most
 * accessors go through textOf, which gives the text 0 for anything unusable, so callers need no
 * checks of their own. The quality score also feeds exceedPercent, and both tip accessors go
 * through getSleepSuggestions. Nothing is cached, so each call does its work again.
 */
#include "activity/KVDayDetailSleepModel.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailHelper.h"
#include "base/Format.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"

std::shared_ptr<const KVDayDetailSleepModel> KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel(
    const base::json& sleepDict, std::shared_ptr<const KVSuggestionLogicModel> model) {
  auto made = std::make_shared<KVDayDetailSleepModel>();
  // Anything but an object is replaced by an empty one, so every later lookup simply misses and
  // yields its default.
  made->sleepDict_ = sleepDict.is_object() ? sleepDict : base::json::object();
  made->model_ = std::move(model);
  return made;
}

std::string KVDayDetailSleepModel::textOf(const base::json& dict, const char* key) {
  if (!dict.is_object()) return "0";
  auto it = dict.find(key);
  if (it == dict.end() || !it->is_number()) return "0";
  // Integers are written digit for digit without passing through a double, which would lose
  // precision above 2^53. A number stored as a string has already been turned into 0 above.
  if (it->is_number_integer()) return it->dump();
  const double value = it->get<double>();
  if (!std::isfinite(value)) return "0";
  return base::stringWithFormat("%.15g", value);
}

// The helper runs on every call and the result is a new array, so a caller that needs it
// repeatedly should keep it.
base::json KVDayDetailSleepModel::sleepArray() const {
  auto it = sleepDict_.find("sleepArray");
  if (it == sleepDict_.end() || !it->is_array()) return base::json::array();
  return KVDayDetailHelper::configAwakeHistogramWithSleepArray(*it);
}

std::string KVDayDetailSleepModel::sleepStartTime() const { return textOf(sleepDict_, "sleepStartTime"); }
std::string KVDayDetailSleepModel::sleepStopTime() const { return textOf(sleepDict_, "sleepStopTime"); }
std::string KVDayDetailSleepModel::sleepAllTime() const { return textOf(sleepDict_, "sleepAllTime"); }
std::string KVDayDetailSleepModel::deepSleepTime() const { return textOf(sleepDict_, "deepSleepTime"); }
std::string KVDayDetailSleepModel::lightSleepTime() const { return textOf(sleepDict_, "lightSleepTime"); }
// The key is awakeCount, not the accessor's name; two of the scores below likewise read
// deepSleepRatioScore and awakeDurationScore.
std::string KVDayDetailSleepModel::awakeSleepTime() const { return textOf(sleepDict_, "awakeCount"); }
std::string KVDayDetailSleepModel::sleepDurationScore() const { return textOf(sleepDict_, "sleepDurationScore"); }
std::string KVDayDetailSleepModel::deepSleepScore() const { return textOf(sleepDict_, "deepSleepRatioScore"); }
std::string KVDayDetailSleepModel::awakeSleepScore() const { return textOf(sleepDict_, "awakeDurationScore"); }
std::string KVDayDetailSleepModel::sleepStartScore() const { return textOf(sleepDict_, "sleepStartScore"); }

std::string KVDayDetailSleepModel::sleepQualityScore() const {
  auto it = sleepDict_.find("sleepQualityIndex");
  if (it == sleepDict_.end() || !it->is_number()) return "0";
  // 82.5 becomes 83. The range check has to come before the cast, because converting a double that
  // does not fit into an int is undefined.
  const double rounded = std::round(it->get<double>());
  // A score past the range of "%d" is no score the band gives; it reads as 0.
  if (!std::isfinite(rounded) || std::fabs(rounded) > 2147483647.0) return "0";
  return base::stringWithFormat("%d", static_cast<int>(rounded));
}

std::optional<base::Date> KVDayDetailSleepModel::date() const {
  auto it = sleepDict_.find("dataDate");
  if (it == sleepDict_.end() || !it->is_number()) return std::nullopt;
  return base::Date{it->get<double>()};
}

std::string KVDayDetailSleepModel::exceedPercent() const {
  // stoll cannot throw here, as sleepQualityScore returns only decimal integers within int range.
  // A missing score is looked up as 0.
  const int64_t score = std::stoll(sleepQualityScore());
  return base::stringWithFormat(
      "%ld", KVDayDetailSuggestPercentDispose::getExceedPercentWithNumberWithType(score, KVExceedPercentTypeSleep));
}

std::optional<KVDayDetailSuggestion> KVDayDetailSleepModel::getSleepSuggestions() const {
  // Title and content are needed together; a row with just one of them gives no tip, so a card
  // never gets half of one.
  if (!model_ || !model_->badSleepTitle || !model_->badSleepContent) return std::nullopt;
  return KVDayDetailSuggestion{model_->badSleepTitle, model_->badSleepContent, true};
}

std::optional<std::string> KVDayDetailSleepModel::sleepTipTitle() const {
  auto tip = getSleepSuggestions();
  return tip ? tip->title : std::nullopt;
}

std::optional<std::string> KVDayDetailSleepModel::sleepTipContent() const {
  auto tip = getSleepSuggestions();
  return tip ? tip->content : std::nullopt;
}
