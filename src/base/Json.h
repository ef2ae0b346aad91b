#pragma once

#include <nlohmann/json_fwd.hpp>

namespace base {
// Dictionaries, arrays, property lists and JSON documents.
using json = nlohmann::json;
}  // namespace base
