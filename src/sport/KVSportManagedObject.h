#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/objectstore/ObjectContext.h"

// Base of the run store's entity classes: a typed view of one object of the
// store, used only inside a perform of its context. An unset number reads 0,
// an unset text none.
class KVSportManagedObject {
 public:
  explicit KVSportManagedObject(platform::objectstore::ManagedObjectPtr object) : object_(std::move(object)) {}
  const platform::objectstore::ManagedObjectPtr& managedObject() const { return object_; }

 protected:
  int64_t integerValue(const std::string& key) const;
  double doubleValue(const std::string& key) const;
  std::optional<std::string> textValue(const std::string& key) const;
  void setValue(const std::string& key, platform::objectstore::Value value) const;
  void setValuesForKeysWithDictionary(const platform::objectstore::Values& values) const;
  void setText(const std::string& key, const std::optional<std::string>& text) const;

 private:
  platform::objectstore::ManagedObjectPtr object_;
};
