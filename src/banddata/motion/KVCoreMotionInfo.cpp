/*
 * Keeps, for each user, the minute from which the phone's steps are next to be fetched. One shared
 * instance sits in a slot together with the user id it was loaded for, and a changed id causes a
 * fresh load. The slot's mutex guards which store is current, while storeMutex() guards the minute
 * inside it.
 */
#include "banddata/motion/KVCoreMotionInfo.h"

#include <mutex>

#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"

namespace {

struct Slot {
  std::mutex mutex;  // guards store and userId
  std::shared_ptr<KVCoreMotionInfo> store;
  std::string userId;
};

Slot& slot() {
  static auto* made = base::withResetHook(new Slot, &KVCoreMotionInfo::resetForTesting);
  return *made;
}

base::Date motionStartOfToday() { return base::Calendar::startOfDay(platform::Clock::current().now()); }

}  // namespace

std::shared_ptr<KVCoreMotionInfo> KVCoreMotionInfo::defaultCMInfo() {
  Slot& s = slot();
  const std::string userId = getAppUserId();
  std::lock_guard lock(s.mutex);
  if (!s.store || s.userId != userId) {
    // Loaded under the lock, so concurrent callers get the same instance. Holders of the replaced
    // store keep it alive, and can tell from the differing pointer that the user changed.
    s.store = loadFromFile<KVCoreMotionInfo>();
    s.userId = userId;
  }
  return s.store;
}

void KVCoreMotionInfo::reloadFromFile() {
  Slot& s = slot();
  const std::string userId = getAppUserId();
  std::shared_ptr<KVCoreMotionInfo> loaded = loadFromFile<KVCoreMotionInfo>();
  std::lock_guard lock(s.mutex);
  // The file was read before locking, and the old store leaves in `loaded`, which is destroyed
  // after the lock is released.
  s.store.swap(loaded);
  s.userId = userId;
}

void KVCoreMotionInfo::resetForTesting() {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  s.store.reset();
  s.userId.clear();
}

std::string KVCoreMotionInfo::storeFileName() { return "CMCache"; }
std::string KVCoreMotionInfo::classStoreFileName() const { return storeFileName(); }

void KVCoreMotionInfo::clear() {}

void KVCoreMotionInfo::initWithCoder(const foundation::StoreCoder& coder) {
  KVBaseConfigStore::initWithCoder(coder);
  std::lock_guard lock(storeMutex());
  std::optional<double> seconds = coder.decodeDouble(kLastSyncTimeKey);
  // Fixes the day at loading time, so a store read without a minute does not jump ahead at
  // midnight.
  lastSyncTime_ = seconds ? base::Date{*seconds} : motionStartOfToday();
}

void KVCoreMotionInfo::encodeWithCoder(foundation::StoreCoder& coder) const {
  KVBaseConfigStore::encodeWithCoder(coder);
  std::lock_guard lock(storeMutex());
  coder.encodeDouble(lastSyncTime_.value_or(motionStartOfToday()).secondsSince1970, kLastSyncTimeKey);
}

base::Date KVCoreMotionInfo::getLastSyncTime() const {
  std::lock_guard lock(storeMutex());
  return lastSyncTime_.value_or(motionStartOfToday());
}

void KVCoreMotionInfo::updateCMLastSyncTime(std::optional<base::Date> date) {
  if (!date) return;
  {
    // The scope frees the mutex before the save, since encodeWithCoder takes it for itself.
    std::lock_guard lock(storeMutex());
    lastSyncTime_ = date;
  }
  // Without the user's folder (signed out) the minute lives in memory only.
  if (!saveToFile()) KVERR(base::stringWithFormat("%@ not saved", storeFileName()));
}
