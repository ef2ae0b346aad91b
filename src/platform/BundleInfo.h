#pragma once

#include <optional>
#include <string>

#include "base/Json.h"

namespace platform {

// The application's information dictionary (its property list) as the layers
// above read it: "CFBundleIdentifier", "CFBundleExecutable", "CFBundleURLTypes" (the URL type
// named "KVAccount" carries the application's name at the ID service) and
// "KVAccountSDK" ("TeamID", the keychain team; "ThirdName", the provider names
// at the ID service), and the push client's "RvSDKAppID", "RvSDKAppKey",
// "RvSDKRun", "RvSDKAppSecretIOS" and "RvSDKAppSecretANDROID", which ship
// absent: the key and secrets are deployment secrets, set at start-up, never
// kept in the repository. The versions come from KVAppCommon.
//
// The values ship with the application; start-up or a test may replace the
// whole dictionary. Thread safe.
class BundleInfo {
 public:
  static base::json infoDictionary();
  static void setInfoDictionary(const base::json& info);
  // Sets one top-level key; null removes it.
  static void setValueForKey(const std::string& key, const base::json& value);
  // Back to the shipped values.
  static void reset();

  // The value under a top-level key (null when absent), without a copy of the
  // whole dictionary: readers run once per request.
  static base::json valueForKey(const std::string& key);
  // The text under a top-level key; nothing when absent or not text.
  static std::optional<std::string> stringForKey(const std::string& key);
  // The text under `member` of the dictionary under a top-level key; nothing
  // when either is absent or of another kind. The dictionary is not copied.
  static std::optional<std::string> stringForKeyMember(const std::string& key, const std::string& member);
};

}  // namespace platform
