/*
 * Holds the application's two version texts in one mutex-guarded object that starts with the
 * compiled-in values. Getters return copies made under the lock, so a later replacement cannot
 * change a text already handed out.
 */
#include "foundation/KVAppCommon.h"

#include <mutex>

#include "base/SharedInstance.h"

namespace {

struct Versions {
  std::mutex mutex;  // guards shortVersion and buildVersion
  std::string shortVersion = TARLIN_APP_SHORT_VERSION;
  std::string buildVersion = TARLIN_APP_BUILD_VERSION;
};

Versions& versions() {
  static auto* v = base::withResetHook(new Versions, &KVAppCommon::resetBundleVersions);
  return *v;
}

}  // namespace

std::string KVAppCommon::appShortVersion() {
  std::lock_guard lock(versions().mutex);
  return versions().shortVersion;
}

std::string KVAppCommon::appBuildVersion() {
  std::lock_guard lock(versions().mutex);
  return versions().buildVersion;
}

void KVAppCommon::setBundleVersions(const std::string& shortVersion, const std::string& buildVersion) {
  std::lock_guard lock(versions().mutex);
  versions().shortVersion = shortVersion;
  versions().buildVersion = buildVersion;
}

// Goes through the setter, which takes the lock; the mutex is not recursive, so a caller must not
// already hold it.
void KVAppCommon::resetBundleVersions() { setBundleVersions(TARLIN_APP_SHORT_VERSION, TARLIN_APP_BUILD_VERSION); }
