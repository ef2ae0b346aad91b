/*
 * Picks the base URL for a request and supplies the client facts that go into its headers and
 * parameters. The hosts sit in one mutex-guarded table with an entry per environment; a getter
 * copies the current entry under the lock, and the login region then chooses between its CN and US
 * fields. Since strings are returned by value, a later switch of environment does not touch a URL
 * already handed out. Version, time, language and region are asked for again on each call, with
 * nothing cached here.
 */
#include "cloud/network/KVNetworkCommon.h"

#include <array>
#include <cstring>
#include <mutex>

#include <nlohmann/json.hpp>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/SharedInstance.h"
#include "platform/BundleInfo.h"
#include "platform/SystemInfo.h"
#include "foundation/KVAppCommon.h"
#include "platform/Clock.h"
#include "platform/Device.h"
#include "platform/Preferences.h"

namespace {

// One entry of the host table: four zero-terminated base URLs of 128 bytes,
// each ending in "/" so request paths are appended directly.
constexpr size_t kFieldSize = 128;
using HostField = std::array<char, kFieldSize>;

// The fields are filled by position in stagingEntry, liveEntry and setCustomUrls, so changing
// their order here means changing it there too.
struct HostEntry {
  HostField appCN{};
  HostField appUS{};
  HostField runCN{};
  HostField runUS{};
};

// Copies at most 127 bytes into a zeroed array, so the last byte stays zero as terminator. A
// longer URL would be cut without notice, which is why setCustomUrls checks the length first.
HostField field(const char* url) {
  HostField out{};
  std::strncpy(out.data(), url, kFieldSize - 1);
  return out;
}

// Deployment configuration: staging application hosts over HTTPS with the
// test run hosts over plain HTTP; live hosts over HTTPS.
HostEntry stagingEntry() {
  return HostEntry{field("https://api-staging.korva.example/"), field("https://api-staging-us.korva.example/"),
                   field("http://run-test.korva.example/"), field("http://run-test-us.korva.example/")};
}

HostEntry liveEntry() {
  return HostEntry{field("https://api.korva.example/"), field("https://api-us.korva.example/"),
                   field("https://run.korva.example/"), field("https://run-us.korva.example/")};
}

// The environment value is used directly as the index into entries: 0 staging, 1 live, 2 custom.
struct HostTable {
  std::mutex mutex;  // guards environment and entries
  int64_t environment = KVApiEnvironmentLive;
  std::array<HostEntry, 3> entries{stagingEntry(), liveEntry(), liveEntry()};
};

// Built once, on the first call, even when threads race for it. resetForTesting calls table()
// itself, so it must not run before this initialiser has finished.
HostTable& table() {
  static auto* hosts = base::withResetHook(new HostTable, &KVNetworkCommon::resetForTesting);
  return *hosts;
}

std::string text(const HostField& f) { return std::string(f.data(), strnlen(f.data(), kFieldSize)); }

// Returns a copy, so callers work on the four hosts without holding the lock. The index stays in
// range because setEnv refuses values outside 0 to 2.
HostEntry currentEntry() {
  HostTable& hosts = table();
  std::lock_guard lock(hosts.mutex);
  return hosts.entries[static_cast<size_t>(hosts.environment)];
}

// Any region but 2, including the 0 of a missing preference, counts as CN.
bool isUSRegion() { return KVNetworkCommon::currentLoginRegion() == 2; }

}  // namespace

std::string KVNetworkCommon::appServerHost() {
  HostEntry entry = currentEntry();
  return text(isUSRegion() ? entry.appUS : entry.appCN);
}

std::string KVNetworkCommon::appRunServerHost() {
  HostEntry entry = currentEntry();
  return text(isUSRegion() ? entry.runUS : entry.runCN);
}

std::string KVNetworkCommon::getApiRequestUrl() { return text(currentEntry().appCN); }
std::string KVNetworkCommon::getApiUSRequestUrl() { return text(currentEntry().appUS); }
std::string KVNetworkCommon::getApiRunRequestUrl() { return text(currentEntry().runCN); }
std::string KVNetworkCommon::getApiUSRunRequestUrl() { return text(currentEntry().runUS); }

std::vector<std::string> KVNetworkCommon::liveEntryUrls() {
  HostTable& hosts = table();
  std::lock_guard lock(hosts.mutex);
  const HostEntry& live = hosts.entries[KVApiEnvironmentLive];
  return {text(live.appCN), text(live.appUS), text(live.runCN), text(live.runUS)};
}

int64_t KVNetworkCommon::getEnv() {
  HostTable& hosts = table();
  std::lock_guard lock(hosts.mutex);
  return hosts.environment;
}

void KVNetworkCommon::setEnv(int64_t environment) {
  // Keeps the array index valid: setEnv(3) returns here and the previous environment stays in
  // force.
  if (environment < KVApiEnvironmentStaging || environment > KVApiEnvironmentCustom) return;
  HostTable& hosts = table();
  std::lock_guard lock(hosts.mutex);
  hosts.environment = environment;
}

bool KVNetworkCommon::setCustomUrls(const std::vector<std::string>& urls) {
  if (urls.size() != 4) return false;
  for (const std::string& url : urls) {
    // 127 bytes pass and 128 do not, as the terminator needs the last place. An embedded zero byte
    // would end the copy early and store a shortened URL.
    if (url.size() >= kFieldSize || url.find('\0') != std::string::npos) return false;
  }
  // The entry is complete before the lock is taken, so a reader sees either all four old hosts or
  // all four new ones.
  HostEntry entry{field(urls[0].c_str()), field(urls[1].c_str()), field(urls[2].c_str()), field(urls[3].c_str())};
  HostTable& hosts = table();
  std::lock_guard lock(hosts.mutex);
  hosts.entries[KVApiEnvironmentCustom] = entry;
  return true;
}

int64_t KVNetworkCommon::currentLoginRegion() {
  return platform::Preferences::standard().integerForKey("KVIDLoginRegion");
}

std::string KVNetworkCommon::appShortVersion() { return KVAppCommon::appShortVersion(); }

std::string KVNetworkCommon::appPlistKVVersionCode() {
  base::json code = platform::BundleInfo::valueForKey("KVVersionCode");
  // A value that is neither text nor number, such as a boolean, is treated like a missing one and
  // falls through to the build version.
  if (code.is_string()) return code.get<std::string>();
  if (code.is_number()) return base::stringWithFormat("%@", code);
  return KVAppCommon::appBuildVersion();
}

std::string KVNetworkCommon::appSystemVersion() { return platform::Device::systemVersion(); }

std::string KVNetworkCommon::currentTimeMillisString() {
  // Rounds to the nearest millisecond: 1.2346 s becomes 1234.6 and then "1235".
  return base::stringWithFormat("%.0f", platform::Clock::current().now().timeIntervalSince1970() * 1000.0);
}

std::string KVNetworkCommon::currentTimeSecondsString() {
  // The cast drops the fraction instead of rounding, so 1.9 s gives "1".
  return base::stringWithFormat("%ld", static_cast<long>(platform::Clock::current().now().timeIntervalSince1970()));
}

std::string KVNetworkCommon::curTimeZone() { return base::Calendar::defaultTimeZone(); }

std::string KVNetworkCommon::appLanguageStr() { return base::localized("app_language", "Localizable"); }

std::string KVNetworkCommon::currentCountryCode() { return platform::localeRegion(); }

bool KVNetworkCommon::isPadIdiom() { return !platform::kPhoneIdiom; }

void KVNetworkCommon::resetForTesting() {
  HostTable& hosts = table();
  std::lock_guard lock(hosts.mutex);
  hosts.environment = KVApiEnvironmentLive;
  hosts.entries = {stagingEntry(), liveEntry(), liveEntry()};
}
