#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Error.h"
#include "base/Json.h"

// Null-safe dictionary access and JSON texts of the sport engine (what the
// platform's dictionary and string categories of the engine give).

// The value for the key; nullptr when the dictionary is not an object, the key
// is missing or its value is null.
const base::json* kvSport_ObjectForSafeKey(const base::json& dictionary, std::string_view key);

// Stores the value only when one is given (nullptr: none); a dictionary that
// is neither an object nor empty (null) is left alone.
void kvSport_SetSafeObjectForKey(base::json& dictionary, const base::json* value, std::string_view key);

// The dictionary as pretty-printed UTF-8 JSON, with every "\r", "\n" and "\t"
// removed when trim is set. None when it cannot be written (not an object, a
// text that is not UTF-8, a number that is not finite); the reason goes to
// `error` when one is given.
std::optional<std::string> kvSport_DictionaryToJsonStringTrimError(const base::json& dictionary, bool trim,
                                                                   base::Error* error = nullptr);

// The text without any "\r", "\n" or "\t".
std::string kvSport_TrimSpecialCode(std::string_view text);

// The text read as UTF-8 JSON; none (and the reason in `error`) when it is not
// valid JSON.
std::optional<base::json> kvSport_StringToDictionaryError(std::string_view text, base::Error* error = nullptr);
