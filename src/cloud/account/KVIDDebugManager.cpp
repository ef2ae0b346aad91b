#include "cloud/account/KVIDDebugManager.h"

#include <atomic>

#include "platform/Console.h"

namespace {
std::atomic<bool> debugEnabled{false};
}

KVIDDebugManager& KVIDDebugManager::sharedInstance() {
  static KVIDDebugManager instance;
  return instance;
}

void KVIDDebugManager::enableDebug(bool enable) { debugEnabled = enable; }

bool KVIDDebugManager::enableDebug() { return debugEnabled; }

void KVIDDebugManager::log(std::string_view text) {
  if (debugEnabled) platform::Console::write(text);
}
