/*
 * Supplies the values that identify app, device and service environment in push requests. Most are
 * read afresh on each call from the bundle or the platform. The resource id is made once and kept
 * in the push store, while the address of the long connection lives in memory behind a mutex and
 * returns to its defaults on reset.
 */
#include "push/RvPushSDKCoreParam.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "foundation/KVAppCommon.h"
#include "platform/BundleInfo.h"
#include "platform/Device.h"
#include "platform/DeviceIdentifier.h"
#include "platform/SystemInfo.h"
#include "push/RvPushSDKPreferenceUtil.h"

namespace {

// A key missing from the bundle reads as an empty text, so callers see no error for an incomplete
// configuration.
std::string plistText(const std::string& key) { return platform::BundleInfo::stringForKey(key).value_or(""); }

char randomDigit() {
  unsigned char byte = 0;
  // Rejection keeps the digits uniform: 250 is the largest multiple of 10 below 256.
  do {
    if (::getrandom(&byte, 1, 0) != 1) byte = 0;
  } while (byte >= 250);
  // A byte of 137 gives '7'; a byte of 253 does not get here but is drawn again.
  return static_cast<char>('0' + byte % 10);
}

}  // namespace

std::string RvPushSDKCoreParam::getSDKVersion() { return "2.0.150610"; }

// Letter case is ignored, so "Online" counts as "online"; any other value, or none, means "debug".
// syncSDKFlag stores this result and clears the push ids when it changes.
std::string RvPushSDKCoreParam::getServiceURLFlag() {
  std::string run = plistText("RvSDKRun");
  std::transform(run.begin(), run.end(), run.begin(), [](unsigned char c) { return std::tolower(c); });
  return run == "online" ? "online" : "debug";
}

bool RvPushSDKCoreParam::isDistribution() { return getServiceURLFlag() == "online"; }

std::string RvPushSDKCoreParam::getAppID() { return plistText("RvSDKAppID"); }
std::string RvPushSDKCoreParam::getAppToken() { return plistText("RvSDKAppKey"); }
std::string RvPushSDKCoreParam::getAppSecretIOS() { return plistText("RvSDKAppSecretIOS"); }
std::string RvPushSDKCoreParam::getAppSecretANDROID() { return plistText("RvSDKAppSecretANDROID"); }
std::string RvPushSDKCoreParam::getAppPackageName() { return plistText("CFBundleIdentifier"); }
std::string RvPushSDKCoreParam::getAppVersion() { return KVAppCommon::appBuildVersion(); }
std::string RvPushSDKCoreParam::getDeviceID() { return platform::DeviceIdentifier::persistentIdentifier(); }
// Returns the same identifier as getDeviceID.
std::string RvPushSDKCoreParam::getDeviceIMEI() { return platform::DeviceIdentifier::persistentIdentifier(); }
std::string RvPushSDKCoreParam::getDeviceModel() { return platform::Device::model(); }
std::string RvPushSDKCoreParam::getDevicePlatform() { return "ios" + platform::Device::systemVersion(); }

std::string RvPushSDKCoreParam::getSystemLanguage() {
  std::vector<std::string> languages = platform::preferredLanguages();
  return languages.empty() ? std::string() : languages.front();
}

std::string RvPushSDKCoreParam::getResourceID() {
  // Concurrent first reads must not make two ids.
  static std::mutex* mutex = new std::mutex;
  // Held across reading, making and storing, so a second caller waits and then finds the stored
  // id. The result is "ip" and six digits, such as "ip048213".
  std::lock_guard lock(*mutex);
  if (auto stored = RvPushSDKPreferenceUtil::getStringWithKey(kRvPushResourceIdKey)) return *stored;
  std::string made = "ip";
  for (int i = 0; i < 6; ++i) made.push_back(randomDigit());
  RvPushSDKPreferenceUtil::setKeyStringValue(kRvPushResourceIdKey, made);
  return made;
}

namespace {

constexpr const char* kDefaultXMPPDomain = "xmpp.rvpush.ravoni.com";
constexpr uint16_t kDefaultXMPPPort = 5222;

struct ConnectionSettings {
  std::mutex mutex;  // guards domain and port
  std::string domain = kDefaultXMPPDomain;
  uint16_t port = kDefaultXMPPPort;
};

// Allocated once and not destroyed at exit, so late callers still find a valid mutex. The reset
// hook restores the values in place and keeps the object.
ConnectionSettings& connectionSettings() {
  static auto* settings = base::withResetHook(new ConnectionSettings, [] {
    ConnectionSettings& s = connectionSettings();
    std::lock_guard lock(s.mutex);
    s.domain = kDefaultXMPPDomain;
    s.port = kDefaultXMPPPort;
  });
  return *settings;
}

}  // namespace

std::string RvPushSDKCoreParam::getXMPPDomain() {
  ConnectionSettings& s = connectionSettings();
  std::lock_guard lock(s.mutex);
  return s.domain;
}

void RvPushSDKCoreParam::setXMPPDomain(std::string domain) {
  ConnectionSettings& s = connectionSettings();
  std::lock_guard lock(s.mutex);
  // An empty domain restores the default. A connection already started is unaffected, since
  // checkOrStartXMPP reads the domain when it starts one.
  s.domain = domain.empty() ? kDefaultXMPPDomain : std::move(domain);
}

uint16_t RvPushSDKCoreParam::getXMPPPort() {
  ConnectionSettings& s = connectionSettings();
  std::lock_guard lock(s.mutex);
  return s.port;
}

void RvPushSDKCoreParam::setXMPPPort(uint16_t port) {
  ConnectionSettings& s = connectionSettings();
  std::lock_guard lock(s.mutex);
  // Zero is no usable port and stands for the default, 5222.
  s.port = port == 0 ? kDefaultXMPPPort : port;
}
