#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Lenient readers of the stored and cloud JSON forms: a missing key, or a
// value of another kind than the form gives, reads as 0, false or nothing.
namespace banddata::detail {

// A text that is not a JSON object parses to an empty object.
nlohmann::json parseObject(const std::string& text);
// Whole numbers cut toward zero (and kept inside 64 bits); booleans 0 and 1.
int64_t readInt(const nlohmann::json& object, const char* key);
// A number at single precision, widened back.
double readFloat(const nlohmann::json& object, const char* key);
bool readBool(const nlohmann::json& object, const char* key);
// The object elements of an array value.
std::vector<const nlohmann::json*> readObjects(const nlohmann::json& object, const char* key);
// The text value, or nothing.
const std::string* readText(const nlohmann::json& object, const char* key);
// Compact JSON; "{}" when the value cannot be written.
std::string serialise(const nlohmann::json& value);

}  // namespace banddata::detail
