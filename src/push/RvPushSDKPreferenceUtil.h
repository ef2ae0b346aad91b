#pragma once

#include <optional>
#include <string>

#include "base/Json.h"

// Keys of the push client's stored state. S: assigned by the service; C: kept by the client.
inline constexpr const char* kRvPushUserIdKey = "RVPUSH_SDK_S_ASSIGNED_USER_ID";
inline constexpr const char* kRvPushUserSecurityKey = "RVPUSH_SDK_S_ASSIGNED_USER_SECURITY";
inline constexpr const char* kRvPushUserTokenKey = "RVPUSH_SDK_S_ASSIGNED_USER_TOKEN";
inline constexpr const char* kRvPushRegIdKey = "RVPUSH_SDK_S_ASSIGNED_REG_ID";
inline constexpr const char* kRvPushRegSecretKey = "RVPUSH_SDK_S_ASSIGNED_REG_SECRET";
inline constexpr const char* kRvPushRegAtKey = "RVPUSH_SDK_S_ASSIGNED_REG_AT";
inline constexpr const char* kRvPushDeviceTokenKey = "RVPUSH_SDK_C_ASSIGNED_DEVICE_TOKEN";
inline constexpr const char* kRvPushServiceFlagKey = "RVPUSH_SDK_C_ASSIGNED_SERVICE_URL_FLAG";
inline constexpr const char* kRvPushSdkVersionKey = "RVPUSH_SDK_C_ASSIGNED_SDK_VERSION";
inline constexpr const char* kRvPushResourceIdKey = "RVPUSH_SDK_C_ASSIGNED_RESOURCE_ID";
inline constexpr const char* kRvPushAliasListKey = "RVPUSH_SDK_C_REGISTER_ALIAS_LIST";
inline constexpr const char* kRvPushAliasListTtlKey = "RVPUSH_SDK_C_REGISTER_ALIAS_LIST_TTL";
inline constexpr const char* kRvPushTopicListKey = "RVPUSH_SDK_C_REGISTER_TOPIC_LIST";
inline constexpr const char* kRvPushTopicListTtlKey = "RVPUSH_SDK_C_REGISTER_TOPIC_LIST_TTL";
inline constexpr const char* kRvPushAccountListKey = "RVPUSH_SDK_C_REGISTER_ACCOUNT_LIST";
inline constexpr const char* kRvPushAccountListTtlKey = "RVPUSH_SDK_C_REGISTER_ACCOUNT_LIST_TTL";
inline constexpr const char* kRvPushHostCacheListKey = "RVPUSH_SDK_C_HOST_CACHE_LIST";

// The push client's persistent key-value store over the standard preferences,
// every write flushed before it returns. A key that is empty makes every
// operation do nothing (reads give none, or 0).
//
// The credentials (the security secret, the channel token and the registration
// secret) live in the keychain instead, under the service "com.ravoni.rvpush"
// with the key as account, with the same store, read and remove behaviour; a
// plain copy still found in the preferences is moved there and removed on the
// next read or write of its key. Values are never logged. Any thread.
class RvPushSDKPreferenceUtil {
 public:
  // A non-empty text is stored; anything else (null, "", not text) removes the key.
  static void setKeyStringValue(const std::string& key, const base::json& value);
  static std::optional<std::string> getStringWithKey(const std::string& key);
  static void setKeyDoubleValue(const std::string& key, double value);
  // 0 when missing or not a number.
  static double getDoubleWithKey(const std::string& key);
  // A non-empty list is stored; anything else removes the key.
  static void setKeyArrayValue(const std::string& key, const base::json& value);
  static std::optional<base::json> getArrayWithKey(const std::string& key);
  // A non-empty text not yet in the stored list is appended (order kept).
  static void setKeyAppendArrayItem(const std::string& key, const base::json& item);
  // For a non-empty text, stores the list without every equal item, even when it ends up empty.
  static void setKeyRemoveArrayItem(const std::string& key, const base::json& item);
  static void setKeyDictionaryValue(const std::string& key, const base::json& value);
  static std::optional<base::json> getDictionaryWithKey(const std::string& key);

  // Whether the key is one of the three credentials kept in the keychain.
  static bool isSecretKey(const std::string& key);
};
