#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "foundation/NSObjectKVArchiveData.h"

// The archived variables of the training records: each under its runtime
// name ("_name"), texts as JSON texts or null, integers and flags as numbers,
// other values as they are. Reading back takes only a value of the field's
// kind; anything else (a foreign or damaged cache) leaves the field as it was.
namespace training::detail {

KVArchiveVariable archived(const char* name, std::optional<std::string>& field);
KVArchiveVariable archived(const char* name, int64_t& field);
KVArchiveVariable archived(const char* name, uint64_t& field);
KVArchiveVariable archived(const char* name, bool& field);
KVArchiveVariable archived(const char* name, base::json& field);

}  // namespace training::detail
