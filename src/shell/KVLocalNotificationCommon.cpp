/*
 * Reads the type, user and day back out of a notification's user information, turning absent or
 * wrongly typed entries into 0 or no value instead of letting the JSON library throw.
 */
#include "shell/KVLocalNotificationCommon.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace {

std::optional<std::string> textAt(const base::json& userInfo, const char* key) {
  if (!userInfo.is_object()) return std::nullopt;
  auto found = userInfo.find(key);
  if (found == userInfo.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

int64_t KVLocalNotificationCommon::storedType(const base::json& userInfo) {
  if (!userInfo.is_object()) return 0;
  auto found = userInfo.find(kTypeKey);
  if (found == userInfo.end()) return 0;
  if (found->is_number_integer()) return found->get<int64_t>();
  if (found->is_number_float()) {
    const double value = found->get<double>();
    // Out of range or not a number is no type at all.
    if (!std::isfinite(value) || std::fabs(value) > 1e15) return 0;
    // Drops the fraction, so a type stored as 3.0 reads back as 3, the get-up kind.
    return static_cast<int64_t>(value);
  }
  return 0;
}

std::optional<std::string> KVLocalNotificationCommon::storedUser(const base::json& userInfo) {
  return textAt(userInfo, kUserIdKey);
}

std::optional<std::string> KVLocalNotificationCommon::storedDate(const base::json& userInfo) {
  return textAt(userInfo, kDateKey);
}
