#pragma once

#include <optional>
#include <string>

#include "base/Json.h"

namespace cloud {

// The application's information dictionary as far as the cloud layers read it:
// "CFBundleIdentifier", "CFBundleExecutable", "CFBundleURLTypes" (the URL type
// named "KVAccount" carries the application's name at the ID service) and
// "KVAccountSDK" ("TeamID", the keychain team; "ThirdName", the provider names
// at the ID service). The versions come from KVAppCommon.
//
// The values ship with the application; start-up or a test may replace the
// whole dictionary. Thread safe.
class BundleInfo {
 public:
  static base::json infoDictionary();
  static void setInfoDictionary(const base::json& info);
  // Back to the shipped values.
  static void reset();

  // The text under a top-level key; nothing when absent or not text.
  static std::optional<std::string> stringForKey(const std::string& key);
};

}  // namespace cloud
