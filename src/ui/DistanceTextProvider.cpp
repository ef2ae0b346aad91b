/*
 * Keeps one process-wide provider of distance texts behind a mutex. Registering replaces it, and a
 * lookup hands out a shared pointer that stays valid after a later replacement.
 */
#include "ui/DistanceTextProvider.h"

#include <mutex>

#include "platform/Console.h"

namespace ui {

namespace {

// Allocated once and not freed, so calls during static destruction still find it.
std::mutex& providerMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::shared_ptr<const DistanceTextProvider>& slot() {
  static auto* provider = new std::shared_ptr<const DistanceTextProvider>;
  return *provider;
}

}  // namespace

void registerDistanceTextProvider(std::shared_ptr<const DistanceTextProvider> provider) {
  std::lock_guard lock(providerMutex());
  slot() = std::move(provider);
}

std::shared_ptr<const DistanceTextProvider> registeredDistanceTextProvider() {
  std::lock_guard lock(providerMutex());
  if (!slot()) {
    // Guarded by the lock held here, so the notice is written once per process.
    static bool told = false;
    if (!told) platform::Console::write("no distance text provider is registered: distances show in metres");
    told = true;
  }
  return slot();
}

}  // namespace ui
