#pragma once

#include <cstdint>
#include <map>
#include <string>

// The one interface through which screens record usage events: counted
// events with a label or attributes, accumulated counts, page views, share
// events labelled by scene and events counted once per installation. Every
// operation forwards to the usage-analytics library
// (platform::analytics::UsageAnalytics), which start-up starts once.
//
// The facade's only state are the once-per-installation flags: one boolean
// per event identifier in the preference suite "ZRStat", kept across
// launches and sign-outs.
//
// The analytics application key is a setting supplied with the build (the
// information dictionary's "ZRStatAppKey"), empty in the repository.
// Main thread, as the screens call it; no lock.
class ZRStat {
 public:
  static constexpr const char* kSuiteName = "ZRStat";
  static constexpr const char* kAppKeySetting = "ZRStatAppKey";
  static constexpr int64_t kReportPolicy = 0;

  // Starts the library with the configured key, report policy 0 and
  // `channel`; the key, policy and interval passed are not used.
  static void startWithAppKeyReportPolicyChannelInterval(const std::string& appKey, int64_t reportPolicy,
                                                         const std::string& channel, int64_t interval);
  static void beginLogPage(const std::string& pageName);
  static void endLogPage(const std::string& pageName);
  static void logCountEventID(const std::string& eventId);
  static void logCountEventIDLabel(const std::string& eventId, const std::string& label);
  static void logCountEventIDAttributes(const std::string& eventId,
                                        const std::map<std::string, std::string>& attributes);
  // The number's integer part (towards zero) is the count; a number that is
  // not finite counts 0, one past the 64-bit range the nearest end.
  static void logCalculateEventIDNumber(const std::string& eventId, double number);
  // logCountEventIDLabel with the scene's label: "wechat", "monment", "qq",
  // "Qzone", "weibo"; other scenes log without a label.
  static void logShareActionWithScene(const std::string& eventId, uint64_t scene);
  // The event once per installation (shouldLog is not asked).
  static void logUserNumberKindID(const std::string& eventId);
  // The switch the forwarding operations ask first: always YES.
  static bool shouldLog();
  // 1, 2 and 3 are themselves; anything else 0.
  static int64_t rvUploadPolicy(int64_t policy);
};
