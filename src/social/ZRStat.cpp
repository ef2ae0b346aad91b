/*
 * Passes usage events to the shared analytics object, shaping a few of them on the way: scenes
 * become labels, and fractional numbers become 64-bit counts. The plain operations ask shouldLog()
 * and then forward. The once-per-installation event takes another path: it consults a boolean in a
 * preference suite, sends the event, then sets the boolean. Apart from those flags nothing is kept
 * here.
 */
#include "social/ZRStat.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/BundleInfo.h"
#include "platform/Console.h"
#include "platform/Preferences.h"
#include "platform/analytics/UsageAnalytics.h"

namespace {

using platform::analytics::UsageAnalytics;

// Null marks a scene without a label, and the caller must replace it before building a string. The
// texts are sent as event data, so respelling one would make later shares count under a different
// label.
const char* labelOfScene(uint64_t scene) {
  switch (scene) {
    case 0:
      return "wechat";
    case 1:
      return "monment";
    case 2:
      return "qq";
    case 3:
      return "Qzone";
    case 4:
      return "weibo";
    default:
      return nullptr;
  }
}

int64_t countOf(double number) {
  // NaN compares false with both limits below and would reach the cast, where the conversion is
  // undefined. Infinities pass this test and saturate.
  if (std::isnan(number)) return 0;
  // 2^63 is exact in double; anything from there on saturates.
  constexpr double kLimit = 9223372036854775808.0;
  // Casting a double outside the int64_t range is undefined, so both ends are cut off first. In
  // range the cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
  if (number >= kLimit) return std::numeric_limits<int64_t>::max();
  if (number <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(number);
}

}  // namespace

void ZRStat::startWithAppKeyReportPolicyChannelInterval(const std::string& /*appKey*/, int64_t /*reportPolicy*/,
                                                        const std::string& channel, int64_t /*interval*/) {
  // A build without the setting starts the library with an empty key instead of failing.
  UsageAnalytics::shared()->start(platform::BundleInfo::stringForKey(kAppKeySetting).value_or(""), kReportPolicy,
                                  channel);
}

void ZRStat::beginLogPage(const std::string& pageName) {
  if (shouldLog()) UsageAnalytics::shared()->beginLogPageView(pageName);
}

void ZRStat::endLogPage(const std::string& pageName) {
  if (shouldLog()) UsageAnalytics::shared()->endLogPageView(pageName);
}

void ZRStat::logCountEventID(const std::string& eventId) {
  if (shouldLog()) UsageAnalytics::shared()->event(eventId);
}

void ZRStat::logCountEventIDLabel(const std::string& eventId, const std::string& label) {
  if (shouldLog()) UsageAnalytics::shared()->event(eventId, label);
}

void ZRStat::logCountEventIDAttributes(const std::string& eventId,
                                       const std::map<std::string, std::string>& attributes) {
  if (shouldLog()) UsageAnalytics::shared()->eventWithAttributes(eventId, attributes);
}

void ZRStat::logCalculateEventIDNumber(const std::string& eventId, double number) {
  if (shouldLog()) UsageAnalytics::shared()->eventWithCount(eventId, countOf(number));
}

void ZRStat::logShareActionWithScene(const std::string& eventId, uint64_t scene) {
  const char* label = labelOfScene(scene);
  // A std::string must not be built from a null pointer, so scene 7, for example, passes an empty
  // label.
  logCountEventIDLabel(eventId, label ? label : "");
}

void ZRStat::logUserNumberKindID(const std::string& eventId) {
  // Without the suite there is no telling whether the event was already counted, so it is not
  // sent.
  auto suite = platform::Preferences::suite(kSuiteName);
  if (!suite.ok()) {
    platform::Console::write("ZRStat: " + suite.error().message);
    return;
  }
  platform::Preferences& flags = *suite.value();
  // The event identifier itself is the preference key, so each identifier is counted
  // independently.
  if (flags.boolForKey(eventId)) return;
  // The event goes out before the flag is set: a stop between the two may count it twice, but
  // never loses it.
  UsageAnalytics::shared()->event(eventId);
  // Written at once, so a later launch does not count it again; should the
  // write fail, the flag holds for this launch and the console says so.
  if (!flags.setObjectForKey(true, eventId)) {
    platform::Console::write("ZRStat: the once-per-installation flag of " + eventId + " was not written");
  }
}

bool ZRStat::shouldLog() { return true; }

int64_t ZRStat::rvUploadPolicy(int64_t policy) { return policy >= 1 && policy <= 3 ? policy : 0; }
