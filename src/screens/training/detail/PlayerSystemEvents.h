#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/NotificationCenter.h"

namespace screens::training::detail {

// What the system tells the workout player: the application active again or
// in the background, an audio interruption (its beginning and its end), and
// a change of the audio route with its reason. Each handler runs on the main
// thread, whichever thread the notice came on. Main thread only.
class PlayerSystemEvents {
 public:
  struct Handlers {
    std::function<void()> becameActive, enteredBackground, interrupted;
    std::function<void(unsigned reason)> routeChanged;
  };

  PlayerSystemEvents() = default;
  ~PlayerSystemEvents() { stop(); }
  PlayerSystemEvents(const PlayerSystemEvents&) = delete;
  PlayerSystemEvents& operator=(const PlayerSystemEvents&) = delete;

  void start(Handlers handlers);
  // No handler runs once this returns.
  void stop();

 private:
  std::vector<base::ObserverToken> applicationObservers_;
  uint64_t interruptionObserver_ = 0;
  uint64_t routeObserver_ = 0;
};

}  // namespace screens::training::detail
