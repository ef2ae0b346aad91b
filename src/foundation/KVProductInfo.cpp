/*
 * Keeps three preference values in memory behind one mutex and writes changes to the user id and
 * the login flag through to the preferences. The first defaultProductInfo call loads them.
 * startLoginFetchData and endLoginFetchData bracket a login fetch, so a flag found set while
 * loading means the fetch was cut short.
 */
#include "foundation/KVProductInfo.h"

#include <nlohmann/json.hpp>

#include "base/SharedInstance.h"
#include "foundation/FileHelper.h"
#include "platform/Preferences.h"

namespace {
constexpr const char* kUserIdKey = "userid";
constexpr const char* kMigrationKey = "dataMigrationVersion";
constexpr const char* kLoginFetchKey = "isLoginFetchData";
}  // namespace

// Returns the object without loading it, so resetForTesting can clear it without reading the
// preferences.
KVProductInfo& KVProductInfo::instance() {
  static KVProductInfo* info = base::withResetHook(new KVProductInfo, &KVProductInfo::resetForTesting);
  return *info;
}

KVProductInfo& KVProductInfo::defaultProductInfo() {
  KVProductInfo& info = instance();
  info.ensureLoaded();
  return info;
}

void KVProductInfo::resetForTesting() {
  KVProductInfo& info = instance();
  std::lock_guard lock(info.mutex_);
  info.loaded_ = false;
  info.isLoginFetchData_ = false;
  info.userid_.clear();
  info.migrationVer_ = 0;
}

void KVProductInfo::ensureLoaded() {
  {
    // The inner scope releases the lock before load takes the same non-recursive mutex.
    std::lock_guard lock(mutex_);
    if (loaded_) return;
  }
  load();
}

void KVProductInfo::load() {
  platform::Preferences& prefs = platform::Preferences::standard();
  bool fetchUnfinished;
  {
    std::lock_guard lock(mutex_);
    userid_ = prefs.stringForKey(kUserIdKey).value_or("");
    migrationVer_ = prefs.integerForKey(kMigrationKey);
    isLoginFetchData_ = prefs.boolForKey(kLoginFetchKey);
    loaded_ = true;
    // Copied so that the decision below needs no lock; updateUserId and endLoginFetchData lock
    // mutex_ themselves.
    fetchUnfinished = isLoginFetchData_;
  }
  prefs.synchronize();
  if (fetchUnfinished) {
    // The id goes first: if the process ends between the two calls, the flag is still set and the
    // next load repeats the cleanup.
    updateUserId("");
    endLoginFetchData();
  }
}

void KVProductInfo::updateUserId(const std::string& userId) {
  platform::Preferences& prefs = platform::Preferences::standard();
  // Held across both writes, so concurrent updates reach memory and preferences in the same order.
  std::lock_guard lock(mutex_);
  userid_ = userId;
  prefs.setObjectForKey(userid_, kUserIdKey);
  prefs.synchronize();
}

std::string KVProductInfo::getUserId() const {
  std::lock_guard lock(mutex_);
  return userid_;
}

void KVProductInfo::startLoginFetchData() {
  platform::Preferences& prefs = platform::Preferences::standard();
  std::lock_guard lock(mutex_);
  isLoginFetchData_ = true;
  prefs.setObjectForKey(1, kLoginFetchKey);
  prefs.synchronize();
}

void KVProductInfo::endLoginFetchData() {
  platform::Preferences& prefs = platform::Preferences::standard();
  std::lock_guard lock(mutex_);
  isLoginFetchData_ = false;
  prefs.setObjectForKey(0, kLoginFetchKey);
  prefs.synchronize();
}

bool KVProductInfo::isLoginFetchData() const {
  std::lock_guard lock(mutex_);
  return isLoginFetchData_;
}

int64_t KVProductInfo::migrationVer() const {
  std::lock_guard lock(mutex_);
  return migrationVer_;
}

bool KVProductInfo::hasExsitUserSqliteFile() const {
  return FileHelper::fileExist(NSStringKVPath::stringOfDocumentPathWithFileName("user.sqlite"));
}
