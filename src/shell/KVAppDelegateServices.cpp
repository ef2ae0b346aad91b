/*
 * Keeps the installed services in one process-wide slot that starts out empty. The slot is
 * allocated once and never deleted, so calls made during static destruction still find it.
 */
#include "shell/KVAppDelegateServices.h"

#include <utility>

#include "base/SharedInstance.h"

namespace {

base::SharedInstance<KVAppDelegateServices>& slot() {
  static auto* made = new base::SharedInstance<KVAppDelegateServices>(nullptr);
  return *made;
}

}  // namespace

KVAppDelegateServices::~KVAppDelegateServices() = default;

std::shared_ptr<KVAppDelegateServices> KVAppDelegateServices::shared() { return slot().get(); }

void KVAppDelegateServices::install(std::shared_ptr<KVAppDelegateServices> services) {
  slot().set(std::move(services));
}
