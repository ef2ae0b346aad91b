#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

// Reading the platforms' decoded replies, which may miss any key or hold it
// in another kind.
namespace social::detail {

// The member of an object; null for a missing key or anything but an object.
const base::json* member(const base::json& object, const char* key);
// The text under the key; none when it holds no text.
std::optional<std::string> text(const base::json& object, const char* key);
// A number, or the leading integer of a text ("1", " 2x"), as the platform's
// integer reading gives it; none for anything else.
std::optional<int64_t> integerValue(const base::json& object, const char* key);
std::optional<int64_t> integerValue(const base::json& value);

}  // namespace social::detail
