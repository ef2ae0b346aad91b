/*
 * Flattens a training-centre entry into strings ready for display, so a missing text and an empty
 * one look the same afterwards.
 */
#include "training/KVMyTrainingModel.h"

#include "base/Format.h"
#include "training/KVTrainingCenterModel.h"
#include "training/TrainingValues.h"

KVMyTrainingModel KVMyTrainingModel::modelWithDict(const KVTrainingCenterModel& model) {
  KVMyTrainingModel texts;
  texts.name = model.name.value_or("");
  // The entry's time is in milliseconds: 61000 is just over one minute and shows as "2".
  texts.time = training::wholeMinutesText(model.time);
  texts.number = base::stringWithFormat("%ld", static_cast<long>(model.accumulationNumber));
  texts.consume = base::stringWithFormat("%ld", static_cast<long>(model.consumption));
  texts.imageUrl = model.listPageIllustrated.value_or("");
  texts.trainingId = base::stringWithFormat("%lld", static_cast<long long>(model.trainingId));
  texts.updateTime = base::stringWithFormat("%ld", static_cast<long>(model.updateTime));
  return texts;
}
