/*
 * Maps a training entry between its two outside forms: the reply dictionary it is read from and
 * the named variables it is archived as. The two lists of names are separate, so a new field needs
 * a line in both, or it is either never filled from a reply or lost from the cache.
 */
#include "training/KVTrainingCenterModel.h"

#include <nlohmann/json.hpp>

#include "training/TrainingValues.h"
#include "training/detail/ArchiveFields.h"

KVTrainingCenterModel KVTrainingCenterModel::initModel(const base::json& dict) {
  using training::integerValue;
  using training::textValue;
  KVTrainingCenterModel model;
  model.id = integerValue(dict, "id");
  model.trainingId = integerValue(dict, "trainingId");
  // Texts stay optional, so a missing name remains distinct from an empty one until a display
  // model such as KVMyTrainingModel replaces it with "".
  model.name = textValue(dict, "name");
  model.introduction = textValue(dict, "introduction");
  model.listPageIllustrated = textValue(dict, "listPageIllustrated");
  model.detailsPageIllustrated = textValue(dict, "detailsPageIllustrated");
  // Stored as it stands in the dictionary: no unit conversion happens here, so the value must
  // already be in milliseconds.
  model.time = integerValue(dict, "time");
  model.consumption = integerValue(dict, "consumption");
  model.participantNumber = integerValue(dict, "participantNumber");
  model.accumulationNumber = integerValue(dict, "accumulationNumber");
  model.accumulationTime = integerValue(dict, "accumulationTime");
  model.accumulationConsumption = integerValue(dict, "accumulationConsumption");
  model.updateTime = integerValue(dict, "updateTime");
  model.gender = integerValue(dict, "gender");
  // Read as text, unlike the numeric trainingId above.
  model.trainingIds = textValue(dict, "trainingIds");
  model.status = integerValue(dict, "status");
  model.difficultyDegree = integerValue(dict, "difficultyDegree");
  model.instrument = textValue(dict, "instrument");
  model.suitableGender = textValue(dict, "suitableGender");
  model.function = textValue(dict, "function");
  model.location = textValue(dict, "location");
  model.coachGender = integerValue(dict, "coachGender");
  if (dict.is_object()) {
    auto content = dict.find("content");
    // The end test guards the dereference. When nothing is copied, the member keeps its default, a
    // null JSON value.
    if (content != dict.end() && content->is_object()) model.content = *content;
  }
  return model;
}

std::vector<KVArchiveVariable> KVTrainingCenterModel::kvArchiveVariables() {
  using training::detail::archived;
  // These names are the stored keys, with a leading underscore the reply keys lack ("_time" here,
  // "time" there). Renaming one would cut that field off from caches already written.
  return {archived("_id", id),
          archived("_trainingId", trainingId),
          archived("_name", name),
          archived("_introduction", introduction),
          archived("_listPageIllustrated", listPageIllustrated),
          archived("_detailsPageIllustrated", detailsPageIllustrated),
          archived("_time", time),
          archived("_consumption", consumption),
          archived("_participantNumber", participantNumber),
          archived("_accumulationNumber", accumulationNumber),
          archived("_accumulationTime", accumulationTime),
          archived("_accumulationConsumption", accumulationConsumption),
          archived("_updateTime", updateTime),
          archived("_gender", gender),
          archived("_trainingIds", trainingIds),
          archived("_status", status),
          archived("_difficultyDegree", difficultyDegree),
          archived("_instrument", instrument),
          archived("_suitableGender", suitableGender),
          archived("_function", function),
          archived("_location", location),
          archived("_coachGender", coachGender),
          archived("_content", content)};
}
