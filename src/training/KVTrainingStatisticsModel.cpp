/*
 * Copies the statistics dictionary into typed fields and lists those same fields for the archive.
 * The values are read independently of each other, so one missing key leaves the others intact,
 * and no units are converted on the way.
 */
#include "training/KVTrainingStatisticsModel.h"

#include <nlohmann/json.hpp>

#include "training/TrainingValues.h"
#include "training/detail/ArchiveFields.h"

KVTrainingStatisticsModel KVTrainingStatisticsModel::initModel(const base::json& dict) {
  using training::integerValue;
  using training::textValue;
  KVTrainingStatisticsModel model;
  model.newUser = training::flagValue(dict, "newUser");
  // Texts are read more strictly than numbers: textValue accepts only a JSON string, so a number
  // sent under this key leaves the field without a value.
  model.backgroundImage = textValue(dict, "backgroundImage");
  model.totalUserNumber = integerValue(dict, "totalUserNumber");
  model.totalConsumption = integerValue(dict, "totalConsumption");
  model.lastTrainingName = textValue(dict, "lastTrainingName");
  model.accumulationConsumption = integerValue(dict, "accumulationConsumption");
  model.trainingDay = integerValue(dict, "trainingDay");
  model.trainingTime = integerValue(dict, "trainingTime");
  model.finishNumber = integerValue(dict, "finishNumber");
  model.lastTrainingId = integerValue(dict, "lastTrainingId");
  return model;
}

std::vector<KVArchiveVariable> KVTrainingStatisticsModel::kvArchiveVariables() {
  using training::detail::archived;
  // The archive's keys, one for each field set in initModel; a new statistic has to be added in
  // both places to be filled and archived.
  return {archived("_newUser", newUser),
          archived("_backgroundImage", backgroundImage),
          archived("_totalUserNumber", totalUserNumber),
          archived("_totalConsumption", totalConsumption),
          archived("_lastTrainingName", lastTrainingName),
          archived("_accumulationConsumption", accumulationConsumption),
          archived("_trainingDay", trainingDay),
          archived("_trainingTime", trainingTime),
          archived("_finishNumber", finishNumber),
          archived("_lastTrainingId", lastTrainingId)};
}
