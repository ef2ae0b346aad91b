/*
 * Reads and writes settings by key in the standard preferences store. The setters hand a JSON
 * value to put, where null stands for removal, so a setter that rejects a value clears the key.
 * The list editors read through getArrayWithKey, change a copy and write the whole list back.
 */
#include "stats/RvStatPreferenceUtil.h"

#include <nlohmann/json.hpp>

#include "platform/Preferences.h"

namespace {

platform::Preferences& store() { return platform::Preferences::standard(); }

// The is_string test has to come first, because get_ref throws when the value is of another type.
bool isText(const base::json& value) { return value.is_string() && !value.get_ref<const std::string&>().empty(); }

// Every change is written through already; synchronising afterwards retries a
// write that failed, as the store's own flush would.
void put(const std::string& key, const base::json& value) {
  if (value.is_null()) {
    store().removeObjectForKey(key);
  } else {
    store().setObjectForKey(value, key);
  }
  store().synchronize();
}

}  // namespace

void RvStatPreferenceUtil::setKeyStringValue(const std::string& key, const base::json& value) {
  if (key.empty()) return;
  // A rejected value becomes a null JSON, which put turns into a removal: setting "" over "abc"
  // leaves no entry.
  put(key, isText(value) ? value : base::json());
}

std::optional<std::string> RvStatPreferenceUtil::getStringWithKey(const std::string& key) {
  if (key.empty()) return std::nullopt;
  return store().stringForKey(key);
}

void RvStatPreferenceUtil::setKeyDoubleValue(const std::string& key, double value) {
  if (key.empty()) return;
  // A number is not null, so 0 is stored as 0 and does not remove the key.
  put(key, value);
}

double RvStatPreferenceUtil::getDoubleWithKey(const std::string& key) {
  if (key.empty()) return 0;
  return store().doubleForKey(key);
}

void RvStatPreferenceUtil::setKeyIntValue(const std::string& key, int64_t value) {
  if (key.empty()) return;
  put(key, value);
}

int64_t RvStatPreferenceUtil::getIntWithKey(const std::string& key) {
  if (key.empty()) return 0;
  return store().integerForKey(key);
}

void RvStatPreferenceUtil::setKeyArrayValue(const std::string& key, const base::json& value) {
  if (key.empty()) return;
  put(key, value.is_array() && !value.empty() ? value : base::json());
}

void RvStatPreferenceUtil::setKeyAppendArrayItem(const std::string& key, const base::json& item) {
  if (key.empty() || !isText(item)) return;
  // A missing entry, or one that is not a list, counts as an empty list, so the first append
  // creates it.
  base::json list = getArrayWithKey(key).value_or(base::json::array());
  for (const auto& entry : list) {
    if (entry == item) return;
  }
  list.push_back(item);
  put(key, list);
}

void RvStatPreferenceUtil::setKeyRemoveArrayItem(const std::string& key, const base::json& item) {
  if (key.empty() || !isText(item)) return;
  // Starts as an empty array, since a default JSON is null and put would remove the key: taking
  // "a" from ["a"] stores [].
  base::json kept = base::json::array();
  for (const auto& entry : getArrayWithKey(key).value_or(base::json::array())) {
    if (entry != item) kept.push_back(entry);
  }
  put(key, kept);
}

std::optional<base::json> RvStatPreferenceUtil::getArrayWithKey(const std::string& key) {
  if (key.empty()) return std::nullopt;
  std::optional<base::json> stored = store().objectForKey(key);
  if (!stored || !stored->is_array()) return std::nullopt;
  return stored;
}

void RvStatPreferenceUtil::setKeyDictionaryValue(const std::string& key, const base::json& value) {
  if (key.empty()) return;
  // The kind is not checked on the way in; getDictionaryWithKey answers none for a stored value
  // that is no dictionary.
  put(key, value);
}

std::optional<base::json> RvStatPreferenceUtil::getDictionaryWithKey(const std::string& key) {
  if (key.empty()) return std::nullopt;
  std::optional<base::json> stored = store().objectForKey(key);
  if (!stored || !stored->is_object()) return std::nullopt;
  return stored;
}
