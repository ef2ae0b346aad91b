#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/NotificationCenter.h"

namespace platform::media {
class PlayerItem;
}

namespace screens::training::detail {

// How loud the workout's prompts play: twice the system's output volume.
double promptVolume();
// The system's output volume, 0 to 1.
double outputVolume();

// Hears the end of one item, played by any player, on the main thread; one
// item at a time (observing another replaces it). Stops when destroyed.
// Main thread.
class ItemEndObserver {
 public:
  ItemEndObserver() = default;
  ~ItemEndObserver() { stop(); }
  ItemEndObserver(const ItemEndObserver&) = delete;
  ItemEndObserver& operator=(const ItemEndObserver&) = delete;

  void observe(const std::shared_ptr<platform::media::PlayerItem>& item, std::function<void()> ended);
  void stop();
  bool isObserving() const { return token_.has_value(); }

 private:
  std::optional<base::ObserverToken> token_;
};

}  // namespace screens::training::detail
