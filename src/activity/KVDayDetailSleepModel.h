#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Json.h"
#include "foundation/KVSuggestionLogicModel.h"

// One night's sleep for the sleep cards and charts: the day dictionary of the band data
// query layer and the day's tip row, nothing else; every value is derived afresh on each
// read, mostly as display text. A missing value reads as "0". A plain value; built on any
// thread, then read on the main thread.
class KVDayDetailSleepModel {
 public:
  static std::shared_ptr<const KVDayDetailSleepModel> initDataWithSleepDictionaryWithModel(
      const base::json& sleepDict, std::shared_ptr<const KVSuggestionLogicModel> model);

  // The stages with the awake gaps filled, sorted by start.
  base::json sleepArray() const;
  std::string sleepStartTime() const;
  std::string sleepStopTime() const;
  std::string sleepAllTime() const;
  std::string deepSleepTime() const;
  std::string lightSleepTime() const;
  std::string awakeSleepTime() const;
  // The quality index rounded, halves away from zero, as "%d".
  std::string sleepQualityScore() const;
  std::string sleepDurationScore() const;
  std::string deepSleepScore() const;
  std::string awakeSleepScore() const;
  std::string sleepStartScore() const;
  std::optional<base::Date> date() const;
  // The share of users this night's score beats, "%ld".
  std::string exceedPercent() const;
  // The row's bad-sleep tip when it has title and text.
  std::optional<KVDayDetailSuggestion> getSleepSuggestions() const;
  std::optional<std::string> sleepTipTitle() const;
  std::optional<std::string> sleepTipContent() const;

  const base::json& sleepDict() const { return sleepDict_; }
  const std::shared_ptr<const KVSuggestionLogicModel>& model() const { return model_; }

  // The plain decimal text of a number of the dictionary ("437", "18.5", "20"); "0" when
  // it is missing or no finite number.
  static std::string textOf(const base::json& dict, const char* key);

 private:
  base::json sleepDict_;
  std::shared_ptr<const KVSuggestionLogicModel> model_;
};
