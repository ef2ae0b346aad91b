#pragma once

#include <string>

// The application's versions. They are compiled in from the build and may be
// replaced at start-up (or by a test).
class KVAppCommon {
 public:
  // "CFBundleShortVersionString" of the bundle, e.g. "1.4.1".
  static std::string appShortVersion();
  // "CFBundleVersion" of the bundle.
  static std::string appBuildVersion();
  static void setBundleVersions(const std::string& shortVersion, const std::string& buildVersion);
  // Back to the compiled-in versions.
  static void resetBundleVersions();
};
