/*
 * Holds the watch flag as text in memory and mirrors it in the current user's preference suite.
 * load() fills the copy, updateWatchHasBind() changes memory first and then the suite, and readers
 * see memory only. The mutex covers the copy, not the suite access.
 */
#include "banddata/bandconfig/KVWatchInfo.h"

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "foundation/KVUserInfo.h"
#include "platform/Preferences.h"

namespace {

constexpr const char* kBindedWatchKey = "hasBindedWatch";

base::SharedInstance<KVWatchInfo>& sharedSlot() {
  static auto* slot = new base::SharedInstance<KVWatchInfo>([] {
    auto info = std::make_shared<KVWatchInfo>();
    info->load();
    return info;
  });
  return *slot;
}

}  // namespace

std::shared_ptr<KVWatchInfo> KVWatchInfo::defaultWatchInfo() { return sharedSlot().get(); }

void KVWatchInfo::reloadFromFile() { sharedSlot().remake(); }

void KVWatchInfo::resetForTesting() { sharedSlot().reset(); }

std::string KVWatchInfo::storeFileName() const { return "WatchInfoConfigStore"; }

platform::Preferences* KVWatchInfo::getUserDefaults() const {
  return suiteForUser(KVUserInfo::defaultUserInfo()->getUserId());
}

void KVWatchInfo::load() {
  platform::Preferences* suite = getUserDefaults();
  // Without a suite the flag loads as if no value were stored.
  std::optional<std::string> stored = suite != nullptr ? suite->stringForKey(kBindedWatchKey) : std::nullopt;
  std::lock_guard lock(mutex_);
  bindedWatch_ = checkStringNull(stored);
}

void KVWatchInfo::updateWatchHasBind(bool bound) {
  std::string value = bound ? "1" : "0";
  {
    std::lock_guard lock(mutex_);
    bindedWatch_ = value;
  }
  saveInfoWithKeyValue(kBindedWatchKey, value);
}

bool KVWatchInfo::hasBindedWatch() const {
  std::lock_guard lock(mutex_);
  // Only "1" counts, so a flag never stored reads as not bound.
  return bindedWatch_ == "1";
}

// The suite keeps its value, so a later load() for the same user brings the stored flag back.
void KVWatchInfo::clear() {
  std::lock_guard lock(mutex_);
  bindedWatch_ = "0";
}

std::string KVWatchInfo::bindedWatch() const {
  std::lock_guard lock(mutex_);
  return bindedWatch_;
}
