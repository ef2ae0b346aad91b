/*
 * Builds a suggestion row from a JSON object, accepting fields whose JSON type differs from the
 * field's. A missing, null or unusable entry leaves the row's default in place, because the
 * readers write to their target only after a usable value is found.
 */
#include "scale/KVBodyfatSuggestion.h"

#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace {

// Numbers and booleans are stored as their JSON text, so 12 becomes "12"; arrays and objects are
// skipped.
void readText(const base::json& dict, const char* key, std::string& out) {
  auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return;
  if (it->is_string()) {
    out = it->get<std::string>();
  } else if (it->is_number() || it->is_boolean()) {
    out = it->dump();
  }
}

void readInteger(const base::json& dict, const char* key, int64_t& out) {
  auto it = dict.find(key);
  if (it == dict.end() || it->is_null()) return;
  // Must be tested first, because is_number_integer() is also true for unsigned numbers.
  if (it->is_number_unsigned()) {
    // Past the signed range: not a value the row can hold.
    if (it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return;
    out = static_cast<int64_t>(it->get<uint64_t>());
  } else if (it->is_number_integer()) {
    out = it->get<int64_t>();
  } else if (it->is_number()) {
    // Only a value inside the range converts; anything else is undefined.
    double value = it->get<double>();
    // Written as a negation so that NaN, which fails both comparisons, is refused too.
    if (!(value > -9.2e18 && value < 9.2e18)) return;
    out = static_cast<int64_t>(value);
  } else if (it->is_boolean()) {
    out = it->get<bool>() ? 1 : 0;
  } else if (it->is_string()) {
    // Takes the leading digits: "12abc" gives 12, and a text without digits gives 0.
    out = std::strtoll(it->get_ref<const std::string&>().c_str(), nullptr, 10);
  }
}

}  // namespace

std::string KVBodyfatSuggestion::getTableName() { return "KVBodyfatSuggestion"; }

KVBodyfatSuggestion KVBodyfatSuggestion::initWithDictionary(const base::json& dict) {
  KVBodyfatSuggestion row;
  if (!dict.is_object()) return row;
  readText(dict, "metric", row.metric);
  readText(dict, "value", row.value);
  readText(dict, "suggestionId", row.suggestionId);
  readText(dict, "suggestionV", row.suggestionV);
  readText(dict, "title", row.title);
  readText(dict, "content", row.content);
  // Goes through a signed copy that starts from the default, so an absent key changes nothing; -1
  // would wrap to the largest unsigned value.
  int64_t language = static_cast<int64_t>(row.languageType);
  readInteger(dict, "languageType", language);
  row.languageType = static_cast<uint64_t>(language);
  readInteger(dict, "selectedIndex", row.selectedIndex);
  int64_t load = row.isLoad ? 1 : 0;
  readInteger(dict, "isLoad", load);
  row.isLoad = load != 0;
  return row;
}
