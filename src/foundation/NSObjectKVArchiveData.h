#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/Json.h"

namespace foundation {
class StoreCoder;
}

// One variable of a model that opts in to generic keyed coding: its runtime
// name (leading underscore included, e.g. "_name") and its value as JSON
// (scalars as numbers; null for nothing).
struct KVArchiveVariable {
  std::string name;
  std::function<base::json()> get;
  std::function<void(const base::json&)> set;
};

// Generic keyed coding for plain model classes: every variable the class
// declares itself, in declaration order, under its runtime name.
class NSObjectKVArchiveData {
 public:
  virtual ~NSObjectKVArchiveData();

  // The variables of the object's own class, in declaration order.
  virtual std::vector<KVArchiveVariable> kvArchiveVariables() = 0;

  // A null coder does nothing.
  void kvArchive_encodeWithCoder(foundation::StoreCoder* coder);
  // Sets each variable whose key the archive holds; a variable whose key is
  // missing keeps its value. A null coder does nothing.
  void kvArchive_initWithCoder(const foundation::StoreCoder* coder);
};
