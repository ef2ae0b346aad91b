#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Json.h"

namespace cloud::detail {

// Lenient reads of reply values, as the platform's integerValue and
// doubleValue read numbers and numeric text alike; anything else reads as 0
// or nothing. Replies are input: these never throw.

// Leading blanks, an optional sign and digits; 0 when there are none.
int64_t integerValueOfText(std::string_view text);
double doubleValueOfText(std::string_view text);

// Numbers (truncated toward zero), booleans and numeric text; 0 otherwise.
int64_t integerValue(const base::json* value);
double doubleValue(const base::json* value);
// Text as is, numbers as their decimal text; nothing for null, absent or containers.
std::optional<std::string> textValue(const base::json* value);

// The member `key` of `object`, or null when `object` is not an object or lacks it.
const base::json* member(const base::json& object, const char* key);

}  // namespace cloud::detail
