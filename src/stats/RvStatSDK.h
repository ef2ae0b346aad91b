#pragma once

#include <optional>
#include <string>

// The statistics client's queries that the application uses. They start
// nothing: no controller, no request measurement, no record.
class RvStatSDK {
 public:
  // The persistent device identifier (40 lower-case hex digits, the same on
  // every call and every run); "" when the platform has none. Main thread.
  static std::string getDeviceID();
  // "2.1.150812". Any thread.
  static std::string getSDKVersion();
  // False only for a category that begins with "rvstat_" (with case), the
  // prefix of the client's own categories. Any thread.
  static bool checkCategory(const std::optional<std::string>& category);
};
