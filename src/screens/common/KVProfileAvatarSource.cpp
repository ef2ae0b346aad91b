/*
 * Keeps the avatar source in one process-wide holder that starts out null and is never deleted, so
 * it stays usable during static destruction.
 */
#include "screens/common/KVProfileAvatarSource.h"

#include "base/SharedInstance.h"

namespace {

base::SharedInstance<KVProfileAvatarSource>& slot() {
  static auto* made = new base::SharedInstance<KVProfileAvatarSource>(nullptr);
  return *made;
}

}  // namespace

std::shared_ptr<KVProfileAvatarSource> KVProfileAvatarSource::current() { return slot().get(); }

void KVProfileAvatarSource::setCurrent(std::shared_ptr<KVProfileAvatarSource> source) { slot().set(std::move(source)); }
