#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "foundation/NSObjectKVArchiveData.h"

// The signed-in user's training statistics, made from the flattened
// statistics dictionary (KVTrainingDataManager) and cached under
// "statisticsData". A null or missing key leaves a text nil, a number 0 and
// the flag NO; numbers also come from numeric texts. Archived by field name
// ("_totalUserNumber", ...). Durations in milliseconds, calories in kcal.
class KVTrainingStatisticsModel : public NSObjectKVArchiveData {
 public:
  static constexpr const char* kClassName = "KVTrainingStatisticsModel";

  static KVTrainingStatisticsModel initModel(const base::json& dict);

  bool newUser = false;
  std::optional<std::string> backgroundImage;
  int64_t totalUserNumber = 0;
  int64_t totalConsumption = 0;
  std::optional<std::string> lastTrainingName;
  int64_t accumulationConsumption = 0;
  int64_t trainingDay = 0;
  int64_t trainingTime = 0;
  int64_t finishNumber = 0;
  int64_t lastTrainingId = 0;

  std::vector<KVArchiveVariable> kvArchiveVariables() override;
};
