/*
 * Holds one process-wide atomic flag that decides whether diagnostic text reaches the platform
 * console.
 */
#include "cloud/account/KVIDDebugManager.h"

#include <atomic>

#include "base/SharedInstance.h"
#include "platform/Console.h"

namespace {
std::atomic<bool> debugEnabled{false};
}

KVIDDebugManager& KVIDDebugManager::sharedInstance() {
  static KVIDDebugManager instance;
  return instance;
}

void KVIDDebugManager::enableDebug(bool enable) {
  // A function-local static is initialised once, so the reset hook is registered at the first call
  // only, however often the switch changes.
  static const bool hooked = (base::registerResetHook([] { debugEnabled = false; }), true);
  (void)hooked;
  debugEnabled = enable;
}

bool KVIDDebugManager::enableDebug() { return debugEnabled; }

void KVIDDebugManager::log(std::string_view text) {
  if (debugEnabled) platform::Console::write(text);
}

bool KVIDDebugManager::listening() { return debugEnabled && platform::Console::takesLines(); }
