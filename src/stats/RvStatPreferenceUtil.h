#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/Json.h"

// Keys of the statistics client's stored settings.
inline constexpr const char* kRvStatAppVersionKey = "RVSTAT_SDK_C_APP_VERSION";
inline constexpr const char* kRvStatNetworkBanTimeKey = "RVSTAT_SDK_C_STAT_NETWORK_BAN_TIME";
inline constexpr const char* kRvStatNetworkSampleKey = "RVSTAT_SDK_C_STAT_NETWORK_SAMPLE";
inline constexpr const char* kRvStatNetworkUploadTimeKey = "RVSTAT_SDK_C_STAT_NETWORK_UPLOAD_TIME";
inline constexpr const char* kRvStatNetworkDelayKey = "RVSTAT_SDK_C_STAT_NETWORK_DELAY";

// Typed access to the standard preferences. Every write goes to the file
// before it returns. An empty key makes a write do nothing and a read answer
// none or 0. Any thread.
class RvStatPreferenceUtil {
 public:
  // A non-empty text is stored; anything else (null, "", not text) removes the key.
  static void setKeyStringValue(const std::string& key, const base::json& value);
  static std::optional<std::string> getStringWithKey(const std::string& key);
  static void setKeyDoubleValue(const std::string& key, double value);
  // 0 when missing.
  static double getDoubleWithKey(const std::string& key);
  static void setKeyIntValue(const std::string& key, int64_t value);
  // 0 when missing.
  static int64_t getIntWithKey(const std::string& key);
  // A non-empty list is stored; anything else removes the key.
  static void setKeyArrayValue(const std::string& key, const base::json& value);
  // A non-empty text not yet in the stored list is appended; otherwise nothing is written.
  static void setKeyAppendArrayItem(const std::string& key, const base::json& item);
  // For a non-empty text: the stored list without every equal element (an
  // empty list when nothing was stored).
  static void setKeyRemoveArrayItem(const std::string& key, const base::json& item);
  static std::optional<base::json> getArrayWithKey(const std::string& key);
  // Stores the value as it is; null removes the key.
  static void setKeyDictionaryValue(const std::string& key, const base::json& value);
  // The stored value when it is a dictionary.
  static std::optional<base::json> getDictionaryWithKey(const std::string& key);
};
