/*
 * Stores one movement's values as untyped JSON and gives access to them by key. Single reads,
 * single writes and the bulk fill go through one table, so they agree on which keys exist.
 */
#include "training/KVTraningMovementsModel.h"

#include <nlohmann/json.hpp>

#include "training/detail/KeyValueFields.h"

namespace {

// A key without a row here is ignored on writing and reads as null, even if a member of that name
// exists.
const training::detail::KeyField<KVTraningMovementsModel> kMovementFields[] = {
    {"name", &KVTraningMovementsModel::name},
    {"location", &KVTraningMovementsModel::location},
    {"difficultyDegree", &KVTraningMovementsModel::difficultyDegree},
    {"interpretationDocument", &KVTraningMovementsModel::interpretationDocument},
    {"actionVideoPath", &KVTraningMovementsModel::actionVideoPath},
    {"actionVideoURL", &KVTraningMovementsModel::actionVideoURL},
    {"isDownloaded", &KVTraningMovementsModel::isDownloaded},
    {"thumbnail", &KVTraningMovementsModel::thumbnail},
};

}  // namespace

base::json* KVTraningMovementsModel::field(const std::string& key) {
  return training::detail::fieldNamed(*this, kMovementFields, key);
}

void KVTraningMovementsModel::setValueForKey(const base::json& value, const std::string& key) {
  if (base::json* target = field(key)) *target = value;
}

base::json KVTraningMovementsModel::valueForKey(const std::string& key) const {
  // The const_cast only borrows the non-const lookup; the field is copied out, never changed.
  const base::json* found = const_cast<KVTraningMovementsModel*>(this)->field(key);
  return found ? *found : base::json();
}

void KVTraningMovementsModel::setValuesForKeysWithDictionary(const base::json& dict) {
  training::detail::setFieldsFromDictionary(*this, kMovementFields, dict);
}
