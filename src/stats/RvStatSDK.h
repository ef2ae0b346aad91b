#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"

class RvAAnalyticsNetworkDelegate;

// When collected points are sent (RvStatSDK::setUploadPolicyInterval). Any
// other value is kept as it is and sends nothing by itself.
enum RvStatUploadPolicy : int32_t {
  RvStatUploadPolicyAtLaunch = 0,        // when set and at every return to the foreground
  RvStatUploadPolicyRealTime = 1,        // after every point, and at every return to the foreground
  RvStatUploadPolicyRealTimeOnWiFi = 2,  // after every point, while on Wi-Fi
  RvStatUploadPolicyInterval = 3,        // every interval minutes
  RvStatUploadPolicyManual = 4,          // only on triggerUploadManually
};

// The statistics client's public face. The three queries start nothing; every
// other operation goes to the shared controller, making it on first use.
// Main thread, but for the queries marked otherwise.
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

  // Starts the client and keeps the channel sent with every upload.
  static void registerRvStat(const std::optional<std::string>& channel);
  // A policy (RvStatUploadPolicy); the interval policy first sets the timer
  // interval to `interval` minutes.
  static void setUploadPolicyInterval(int32_t policy, int32_t interval);
  // Sends the pool now under the manual policy; ignored under any other.
  static void triggerUploadManually();

  // Recordings. A key without a character records nothing; the category goes
  // on unchanged (none or "" ends up under "user_defined").
  static void recordPage(const std::string& page);
  static void recordPropertyEventKeyString(const std::optional<std::string>& category, const std::string& key,
                                           const std::string& value);
  static void recordPropertyEventKeyNumeric(const std::optional<std::string>& category, const std::string& key,
                                            int64_t value);
  static void recordCalculateEventKeyValue(const std::optional<std::string>& category, const std::string& key,
                                           int64_t value);
  static void recordCalculateEventKeyValueDictionary(const std::optional<std::string>& category, const std::string& key,
                                                     int64_t value, const base::json& dictionary);
  static void recordCountEventKey(const std::optional<std::string>& category, const std::string& key);
  static void recordCountEventKeyDictionary(const std::optional<std::string>& category, const std::string& key,
                                            const base::json& dictionary);
};

// Switches the measurement of the application's own requests.
class RvStatNetwork {
 public:
  // On, with the delegate (held weakly; may be empty).
  static void enableAnalyticsNetwork(std::weak_ptr<RvAAnalyticsNetworkDelegate> delegate);
  // On with the delegate, or off keeping the delegate it had.
  static void enableAnalyticsNetworkDelegate(bool enabled, std::weak_ptr<RvAAnalyticsNetworkDelegate> delegate);
};
