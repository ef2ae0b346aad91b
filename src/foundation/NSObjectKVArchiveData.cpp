/*
 * Moves a model's variables to and from a StoreCoder by walking the list that kvArchiveVariables()
 * returns, with each entry's name as the archive key in both directions.
 */
#include "foundation/NSObjectKVArchiveData.h"

#include <nlohmann/json.hpp>

#include "foundation/StoreCoder.h"

NSObjectKVArchiveData::~NSObjectKVArchiveData() = default;

void NSObjectKVArchiveData::kvArchive_encodeWithCoder(foundation::StoreCoder* coder) {
  if (coder == nullptr) return;
  for (const KVArchiveVariable& v : kvArchiveVariables()) coder->encodeJson(v.get(), v.name);
}

void NSObjectKVArchiveData::kvArchive_initWithCoder(const foundation::StoreCoder* coder) {
  if (coder == nullptr) return;
  for (const KVArchiveVariable& v : kvArchiveVariables()) {
    // Lookup is by name alone, so a renamed variable no longer finds the value stored under its
    // former name.
    std::optional<base::json> value = coder->decodeJson(v.name);
    if (value) v.set(*value);
  }
}
