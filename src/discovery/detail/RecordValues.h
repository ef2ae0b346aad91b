#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Json.h"

// Lenient reads of the discovery server's records and of our own small JSON
// files, as the platform reads numbers out of mixed values. Input from the
// server or the disk: nothing here throws or aborts.
namespace discovery::detail {

// The member `key` of `object`; null when `object` is no object, lacks it or
// holds JSON null there.
const base::json* member(const base::json& object, std::string_view key);

// Leading blanks, an optional sign and digits, clamped to 64 bits; 0 when
// there are none ("86400" -> 86400, " 7x" -> 7, "x" -> 0).
int64_t integerValueOfText(std::string_view text);
// Numbers (cut toward zero, clamped), booleans and numeric text; 0 for null,
// absent and containers.
int64_t integerValue(const base::json* value);

// A record's number field: integerValue of the member. A container there
// also writes a console line naming the field.
int64_t recordInteger(const base::json& record, std::string_view key);
// A record's boolean field: true when its integer value is not 0.
bool recordBool(const base::json& record, std::string_view key);
// A record's text field: the text as it stands; nothing for null and absent.
// Any other value (a number, an array, an object) is no text: nothing, and a
// console line naming the field.
std::optional<std::string> recordText(const base::json& record, std::string_view key);

}  // namespace discovery::detail
