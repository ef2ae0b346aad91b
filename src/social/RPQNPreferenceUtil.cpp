/*
 * Reads and changes one user's entry in a JSON object kept under a preference key. Both setters go
 * through store, which fetches the whole object, changes the one entry and writes the whole object
 * back. The 64-bit getter builds on the general one and converts whatever kind of value it finds.
 */
#include "social/RPQNPreferenceUtil.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/Preferences.h"

namespace {

void store(const std::string& key, const std::optional<base::json>& value, const std::string& userId, bool syncWrite) {
  if (key.empty() || userId.empty()) return;
  platform::Preferences& defaults = platform::Preferences::standard();
  std::optional<base::json> stored = defaults.objectForKey(key);
  base::json entries = base::json::object();
  // The stored object is copied first so that the other users' entries survive the write. Anything
  // else under the key, such as a text or a number, is dropped in favour of a new object.
  if (stored && stored->is_object() && !stored->empty()) {
    entries = *stored;
    if (value) {
      entries[userId] = *value;
    } else {
      entries.erase(userId);
    }
  } else if (value) {
    entries[userId] = *value;
  }
  // Reached on a removal too, so removing from a key that held nothing leaves an empty object
  // there.
  defaults.setObjectForKey(entries, key);
  if (syncWrite) defaults.synchronize();
}

}  // namespace

void RPQNPreferenceUtil::setKeyValueUserIdSyncWrite(const std::string& key, const std::optional<base::json>& value,
                                                    const std::string& userId, bool syncWrite) {
  store(key, value, userId, syncWrite);
}

std::optional<base::json> RPQNPreferenceUtil::getKeyUserId(const std::string& key, const std::string& userId) {
  if (key.empty() || userId.empty()) return std::nullopt;
  std::optional<base::json> stored = platform::Preferences::standard().objectForKey(key);
  if (!stored || !stored->is_object()) return std::nullopt;
  auto it = stored->find(userId);
  if (it == stored->end()) return std::nullopt;
  return *it;
}

void RPQNPreferenceUtil::setLongLongKeyValueUserIdSyncWrite(const std::string& key, int64_t value,
                                                            const std::string& userId, bool syncWrite) {
  store(key, base::json(value), userId, syncWrite);
}

int64_t RPQNPreferenceUtil::getLongLongKeyUserId(const std::string& key, const std::string& userId) {
  std::optional<base::json> value = getKeyUserId(key, userId);
  if (!value) return 0;
  if (value->is_number_integer()) return value->get<int64_t>();
  if (value->is_number_float()) {
    const double number = value->get<double>();
    // NaN and the infinities have no integer value, and casting them would be undefined behaviour.
    if (!std::isfinite(number)) return 0;
    // Out of range saturates, as the platform's conversion does.
    if (number >= 9.2233720368547758e18) return INT64_MAX;
    if (number <= -9.2233720368547758e18) return INT64_MIN;
    // Only values strictly between -2^63 and 2^63 get here, as the cast needs; it cuts towards
    // zero, so -7.9 gives -7.
    return static_cast<int64_t>(number);
  }
  if (value->is_string()) {
    const std::string& text = value->get_ref<const std::string&>();
    // Leading white space is skipped and reading stops at the first character that is no digit:
    // "42km" gives 42, "km" gives 0.
    long long parsed = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int64_t>(parsed);  // strtoll saturates on overflow
  }
  // Null, booleans, arrays and objects count as 0, the same as a missing entry.
  return 0;
}
