/*
 * Holds one process-wide callback slot that is filled and run through static methods, with an
 * empty slot making the run a no-op.
 */
#include "shell/KVBandBoundHooks.h"

#include "base/SharedInstance.h"

namespace {

std::function<void()>& rewrite() {
  static auto* hook = base::withResetHook(new std::function<void()>, [] { KVBandBoundHooks::setPhoneCallRewrite({}); });
  return *hook;
}

}  // namespace

void KVBandBoundHooks::setPhoneCallRewrite(std::function<void()> hook) { rewrite() = std::move(hook); }

bool KVBandBoundHooks::hasPhoneCallRewrite() { return static_cast<bool>(rewrite()); }

void KVBandBoundHooks::rewritePhoneCallSetting() {
  // Copying the hook out first lets it replace or clear the slot while it is still running.
  if (auto hook = rewrite()) hook();
}
