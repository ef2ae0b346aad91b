/*
 * Keeps the process-wide list of reset hooks and runs them in reverse order of registration.
 */
#include "base/SharedInstance.h"

#include <vector>

namespace base {
namespace {

struct ResetHooks {
  std::mutex mutex;  // guards hooks
  std::vector<std::function<void()>> hooks;
};

ResetHooks& resetHooks() {
  static auto* hooks = new ResetHooks;
  return *hooks;
}

}  // namespace

void registerResetHook(std::function<void()> hook) {
  if (!hook) return;
  ResetHooks& r = resetHooks();
  std::lock_guard lock(r.mutex);
  r.hooks.push_back(std::move(hook));
}

void resetSharedInstances() {
  std::vector<std::function<void()>> hooks;
  {
    ResetHooks& r = resetHooks();
    std::lock_guard lock(r.mutex);
    // Copied, not moved, so the hooks stay for later resets and one may register another while the
    // loop runs.
    hooks = r.hooks;
  }
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) (*it)();
}

}  // namespace base
