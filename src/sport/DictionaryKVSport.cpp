/*
 * Looks up and stores dictionary values leniently, and converts dictionaries to and from JSON
 * text, reporting failures through an optional error. Writing checks the kind and the numbers,
 * then serializes, then trims if asked. Reading leaves the work to the base parser and tests for
 * its discarded value.
 */
#include "sport/DictionaryKVSport.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/JsonParse.h"

namespace {

constexpr char kJsonDomain[] = "kvSport.json";
constexpr long kJsonWriteError = 3840;
constexpr long kJsonReadError = 3840;

// Walks nested arrays and objects. It is needed because the library writes NaN and infinities as
// null without complaint, which would lose the value silently.
bool hasOnlyFiniteNumbers(const base::json& value) {
  if (value.is_number_float()) return std::isfinite(value.get<double>());
  if (value.is_structured()) {
    for (const auto& element : value) {
      if (!hasOnlyFiniteNumbers(element)) return false;
    }
  }
  return true;
}

void fail(base::Error* error, long code, std::string message) {
  if (error != nullptr) *error = base::Error{kJsonDomain, code, std::move(message)};
}

}  // namespace

const base::json* kvSport_ObjectForSafeKey(const base::json& dictionary, std::string_view key) {
  if (!dictionary.is_object()) return nullptr;
  const auto it = dictionary.find(key);
  if (it == dictionary.end() || it->is_null()) return nullptr;
  return &*it;
}

void kvSport_SetSafeObjectForKey(base::json& dictionary, const base::json* value, std::string_view key) {
  if (value == nullptr) return;
  if (!dictionary.is_object() && !dictionary.is_null()) return;
  // Indexing turns a null dictionary into an object, so the first store creates it; a value
  // already under the key is replaced.
  dictionary[std::string(key)] = *value;
}

std::optional<std::string> kvSport_DictionaryToJsonStringTrimError(const base::json& dictionary, bool trim,
                                                                   base::Error* error) {
  if (!dictionary.is_object()) {
    fail(error, kJsonWriteError, std::string("JSON text of a ") + dictionary.type_name() + ", not a dictionary");
    return std::nullopt;
  }
  if (!hasOnlyFiniteNumbers(dictionary)) {
    fail(error, kJsonWriteError, "JSON text of a dictionary holding a number that is not finite");
    return std::nullopt;
  }
  std::string text;
  try {
    // Indents by two spaces, and throws on text that is not UTF-8, which the catch turns into a
    // reported failure.
    text = dictionary.dump(2);
  } catch (const nlohmann::json::exception& e) {
    fail(error, kJsonWriteError, std::string("JSON text not written: ") + e.what());
    return std::nullopt;
  }
  // Trimming removes layout only, since JSON writes line breaks and tabs inside strings as
  // escapes. The indent's spaces stay: {"a":1} becomes {  "a": 1}.
  return trim ? kvSport_TrimSpecialCode(text) : text;
}

std::string kvSport_TrimSpecialCode(std::string_view text) {
  std::string trimmed;
  trimmed.reserve(text.size());
  for (char c : text) {
    // Working byte by byte cannot split a UTF-8 character, whose multi-byte sequences hold no byte
    // below 0x80.
    if (c != '\r' && c != '\n' && c != '\t') trimmed.push_back(c);
  }
  return trimmed;
}

std::optional<base::json> kvSport_StringToDictionaryError(std::string_view text, base::Error* error) {
  base::json value = base::parseJson(text);
  if (value.is_discarded()) {
    fail(error, kJsonReadError, "not valid JSON (" + std::to_string(text.size()) + " bytes)");
    return std::nullopt;
  }
  // The kind is not checked, so a caller that needs an object must test for one.
  return value;
}
