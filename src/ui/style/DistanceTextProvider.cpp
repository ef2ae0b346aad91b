/*
 * Keeps one process-wide provider that start-up code sets and screens read, and reports its
 * absence once.
 */
#include "ui/style/DistanceTextProvider.h"

#include <atomic>

#include "base/SharedInstance.h"
#include "platform/Console.h"

namespace ui {

namespace {

// Nothing is made on demand: the slot holds what start-up registered.
base::SharedInstance<const DistanceTextProvider>& slot() {
  // Allocated once and never deleted, so the slot stays usable while other statics are destroyed
  // at exit.
  static auto* provider = new base::SharedInstance<const DistanceTextProvider>(
      [] { return std::shared_ptr<const DistanceTextProvider>(); });
  return *provider;
}

}  // namespace

void registerDistanceTextProvider(std::shared_ptr<const DistanceTextProvider> provider) {
  slot().set(std::move(provider));
}

std::shared_ptr<const DistanceTextProvider> registeredDistanceTextProvider() {
  std::shared_ptr<const DistanceTextProvider> provider = slot().current();
  if (!provider) {
    static std::atomic<bool> told{false};
    // exchange returns the old value, so even with several threads only the first caller writes.
    // The flag is never cleared, so removing a provider later brings no second line.
    if (!told.exchange(true)) {
      platform::Console::write("no distance text provider is registered: distances show in metres");
    }
  }
  return provider;
}

}  // namespace ui
