/*
 * Names the stored columns of an advice row and fills rows from a dictionary or from the store.
 */
#include "foundation/KVSuggestion.h"

#include "foundation/ModelColumns.h"

const std::vector<foundation::ModelColumn>& KVSuggestion::columns() {
  // Allocated once and never deleted, so the returned reference stays valid even while other
  // statics are destroyed at exit.
  static const auto* c = new std::vector<foundation::ModelColumn>{
      foundation::column("title", &KVSuggestion::title_),
      foundation::column("content", &KVSuggestion::content_),
      foundation::column("type", &KVSuggestion::type_),
      foundation::column("metricType", &KVSuggestion::metricType_),
      foundation::column("languageType", &KVSuggestion::languageType_),
      foundation::column("isLoad", &KVSuggestion::isLoad_),
  };
  return *c;
}

base::Result<KVSuggestion> KVSuggestion::initWithDictionary(const base::json& dictionary) {
  KVSuggestion row;
  // A failed mapping drops the partly filled row and hands on the error.
  if (base::Status mapped = row.mergeFromDictionary(dictionary); !mapped.ok()) return mapped.error();
  return row;
}

base::Result<std::vector<KVSuggestion>> KVSuggestion::searchAll() {
  return foundation::ModelStore<KVSuggestion>::searchWithWhere({}, {{"rowid"}});
}
