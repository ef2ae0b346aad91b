#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Date.h"
#include "base/Json.h"
#include "base/Result.h"

// The base of the energy JSON models: a record whose fields are filled from
// the equally named keys of a dictionary. Every field is optional: a missing
// or null key leaves the field at zero or nothing. A key holding a value the
// field cannot take (an object or a word for a number, a number out of range)
// makes the whole dictionary unmappable, which the readers report as an error
// naming the key.
class TLBaseModel {
 public:
  static constexpr const char* kErrorDomain = "TLBaseModel";

  virtual ~TLBaseModel();

  static bool propertyIsOptional(std::string_view /*propertyName*/) { return true; }

 protected:
  // A text; a whole number is taken as its decimal text.
  static base::Result<std::optional<std::string>> stringForKey(const base::json& dictionary, const char* key);
  // A number cut toward zero, or a text of a whole number ("12").
  static base::Result<std::optional<int64_t>> integerForKey(const base::json& dictionary, const char* key);
  // Milliseconds since 1970 (read as an integer above), cut to whole seconds.
  static base::Result<std::optional<base::Date>> dateForKey(const base::json& dictionary, const char* key);
};
