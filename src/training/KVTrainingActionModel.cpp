/*
 * Copies one action's fields out of a dictionary into a model that offers only getters, so it
 * stays as first read.
 */
#include "training/KVTrainingActionModel.h"

#include <nlohmann/json.hpp>

#include "training/TrainingValues.h"

KVTrainingActionModel KVTrainingActionModel::initWithTrainingData(const base::json& data) {
  KVTrainingActionModel model;
  model.actionName_ = training::textValue(data, "actionName").value_or("");
  model.actionAudioPath_ = training::textValue(data, "actionAudioPath").value_or("");
  model.actionVideoPath_ = training::textValue(data, "actionVideoPath").value_or("");
  const int64_t keepType = training::integerValue(data, "keepType");
  // The field is unsigned: without this test -1 would wrap to 18446744073709551615 instead of
  // reading as 0.
  model.keepType_ = keepType > 0 ? static_cast<uint64_t>(keepType) : 0;
  model.needRepeatCount_ = training::integerValue(data, "needRepeatCount");
  model.nextRestTime_ = training::integerValue(data, "nextRestTime");
  return model;
}
