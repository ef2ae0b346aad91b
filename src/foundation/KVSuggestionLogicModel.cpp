/*
 * Ties the public fields of a day's tips to the names they are stored under.
 */
#include "foundation/KVSuggestionLogicModel.h"

#include "foundation/ModelColumns.h"

const std::vector<foundation::ModelColumn>& KVSuggestionLogicModel::columns() {
  using M = KVSuggestionLogicModel;
  // Each text is the name of a stored column and the member pointer beside it gives the field and
  // its type, so a new field needs an entry here to be stored. The list is never deleted, which
  // keeps references to it valid during exit.
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("stepTitle", &M::stepTitle),
      foundation::column("stepContent", &M::stepContent),
      foundation::column("stepSaved", &M::stepSaved),
      foundation::column("consumeTitle", &M::consumeTitle),
      foundation::column("consumeContent", &M::consumeContent),
      foundation::column("consumeSaved", &M::consumeSaved),
      foundation::column("badSleepTitle", &M::badSleepTitle),
      foundation::column("badSleepContent", &M::badSleepContent),
      foundation::column("badSleepSaved", &M::badSleepSaved),
      foundation::column("date", &M::date),
      foundation::column("show", &M::show),
      foundation::column("metricType", &M::metricType),
      foundation::column("modelType", &M::modelType),
      foundation::column("languageType", &M::languageType),
  };
  return *c;
}
