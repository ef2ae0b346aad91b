/*
 * Gives the entity classes typed reads and writes by key, passing each straight to the stored
 * object without a cache. The writers are const because they change that object, not this view.
 */
#include "sport/KVSportManagedObject.h"

using platform::objectstore::Value;

int64_t KVSportManagedObject::integerValue(const std::string& key) const {
  return platform::objectstore::integerOf(object_->value(key));
}

double KVSportManagedObject::doubleValue(const std::string& key) const {
  return platform::objectstore::numberOf(object_->value(key));
}

std::optional<std::string> KVSportManagedObject::textValue(const std::string& key) const {
  Value value = object_->value(key);
  // Tested first so that an unset text stays distinct from an empty one.
  if (platform::objectstore::isNone(value)) return std::nullopt;
  return platform::objectstore::textOf(value);
}

void KVSportManagedObject::setValue(const std::string& key, Value value) const {
  object_->setValue(key, std::move(value));
}

void KVSportManagedObject::setValuesForKeysWithDictionary(const platform::objectstore::Values& values) const {
  object_->setValuesForKeysWithDictionary(values);
}

void KVSportManagedObject::setText(const std::string& key, const std::optional<std::string>& text) const {
  // No text writes a default Value, not an empty string.
  object_->setValue(key, text ? Value{*text} : Value{});
}
