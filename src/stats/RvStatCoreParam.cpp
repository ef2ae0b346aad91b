/*
 * Answers questions about the application, device and network by asking the platform at each call,
 * so a change such as a lost connection shows in the next answer. Bundle texts go through
 * plistText and system values through getSysCTL, which both turn a missing value into "". The
 * channel is the one piece of state here, and its accessors share a single mutex.
 */
#include "stats/RvStatCoreParam.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>
#include <vector>

#include "base/SharedInstance.h"
#include "foundation/KVAppCommon.h"
#include "platform/BundleInfo.h"
#include "platform/DeviceIdentifier.h"
#include "platform/Reachability.h"
#include "platform/SystemFacts.h"
#include "platform/SystemInfo.h"
#include "platform/Telephony.h"

namespace {

constexpr std::string_view kRadioPrefix = "CTRadioAccessTechnology";

struct ChannelState {
  std::mutex mutex;  // guards channel: written at start-up, read on the upload queue
  std::optional<std::string> channel;
};

void resetChannel();

// The state is allocated once and never freed, so a thread still running at exit can use it.
ChannelState& channelState() {
  static auto* state = base::withResetHook(new ChannelState, &resetChannel);
  return *state;
}

// Calls channelState() itself, so it must not run while that function's static is still being
// initialised.
void resetChannel() {
  std::lock_guard lock(channelState().mutex);
  channelState().channel.reset();
}

std::string plistText(const std::string& key) { return platform::BundleInfo::stringForKey(key).value_or(""); }

// The leading decimal number of a version text, as the system reads "10.3.3"
// (10.3); 0 when the text does not start with one.
double versionNumber(const std::string& version) {
  double value = 0;
  const char* begin = version.data();
  const char* end = begin + version.size();
  while (begin != end && *begin == ' ') ++begin;
  // from_chars ignores the locale, so a dot is the decimal sign everywhere. When nothing parses it
  // leaves value untouched, which is where the 0 comes from.
  std::from_chars(begin, end, value, std::chars_format::fixed);
  return value;
}

}  // namespace

void RvStatCoreParam::setChannel(std::optional<std::string> channel) {
  std::lock_guard lock(channelState().mutex);
  channelState().channel = std::move(channel);
}

// Returns a copy made under the lock, so a later setChannel cannot change the text a caller holds.
std::optional<std::string> RvStatCoreParam::getChannel() {
  std::lock_guard lock(channelState().mutex);
  return channelState().channel;
}

std::string RvStatCoreParam::getServiceURLFlag() {
  std::string run = plistText("RvSDKRun");
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char above 127 may be.
  std::transform(run.begin(), run.end(), run.begin(), [](unsigned char c) { return std::tolower(c); });
  return run == "online" ? "online" : "debug";
}

bool RvStatCoreParam::isDistribution() { return getServiceURLFlag() == "online"; }

std::string RvStatCoreParam::getSDKVersion() { return "2.1.150812"; }

std::string RvStatCoreParam::getDevicePlatform() { return "ios" + platform::SystemFacts::shared()->systemVersion(); }

std::string RvStatCoreParam::getDeviceID() { return platform::DeviceIdentifier::persistentIdentifier(); }

std::string RvStatCoreParam::getDeviceIMEI() { return getDeviceID(); }

std::string RvStatCoreParam::getDeviceModel() { return getSysCTL("hw.machine"); }

std::string RvStatCoreParam::getSysCTL(const std::string& name) {
  return platform::SystemFacts::shared()->valueForName(name).value_or("");
}

std::string RvStatCoreParam::getProcessName() {
  return platform::SystemFacts::shared()->parentProcessName().value_or("unknown");
}

std::string RvStatCoreParam::getAppPackageName() { return plistText("CFBundleIdentifier"); }
std::string RvStatCoreParam::getAppID() { return plistText("RvSDKAppID"); }
std::string RvStatCoreParam::getAppToken() { return plistText("RvSDKAppKey"); }
std::string RvStatCoreParam::getAppVersion() { return KVAppCommon::appBuildVersion(); }

std::string RvStatCoreParam::getNetType() {
  const int status = platform::Reachability::sharedManager().currentNetworkStatus();
  if (status == platform::Reachability::kStatusReachableViaWiFi) return "WIFI";
  if (status != platform::Reachability::kStatusReachableViaWWAN) return "NULL";
  // A version text that does not parse counts as 0 and so also gives "MOBILE".
  if (versionNumber(platform::SystemFacts::shared()->systemVersion()) < 7) return "MOBILE";
  std::string technology = platform::Telephony::shared()->currentRadioAccessTechnology().value_or("");
  // The prefix has 23 characters, so "CTRadioAccessTechnologyLTE" with 26 passes and leaves "LTE".
  // The bare prefix, or a text without it, gives "NULL" rather than an empty or uncut name.
  if (technology.size() <= kRadioPrefix.size() || !technology.starts_with(kRadioPrefix)) return "NULL";
  return technology.substr(kRadioPrefix.size());
}

std::string RvStatCoreParam::getSystemLanguage() {
  std::vector<std::string> languages = platform::preferredLanguages();
  return languages.empty() ? std::string() : languages.front();
}

std::string RvStatCoreParam::getOperate() {
  std::optional<platform::CellularProvider> carrier = platform::Telephony::shared()->subscriberCellularProvider();
  if (!carrier) return {};
  return carrier->mobileCountryCode + carrier->mobileNetworkCode;
}
