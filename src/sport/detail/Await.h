#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "base/Error.h"
#include "platform/Sync.h"

class KVSportBaseRequest;

namespace sport::detail {

// Starts work that answers once through the callback it is handed (on any
// queue) and waits for that answer, idle for the clock. Never call it on the
// queue the answer comes on (the main queue for requests and handlers).
template <typename T>
T await(const std::function<void(std::function<void(T)>)>& start) {
  struct State {
    platform::Semaphore done;
    std::mutex mutex;  // guards value
    std::optional<T> value;
  };
  auto state = std::make_shared<State>();
  start([state](T value) {
    {
      std::lock_guard<std::mutex> lock(state->mutex);
      if (state->value) return;  // a second answer is ignored
      state->value.emplace(std::move(value));
    }
    state->done.signal();
  });
  state->done.wait();
  std::lock_guard<std::mutex> lock(state->mutex);
  return std::move(*state->value);
}

// Loads the request and waits until its completion has run on the main queue.
std::optional<base::Error> loadAndWait(const std::shared_ptr<KVSportBaseRequest>& request);

// The error of a blocking operation called on the main thread, which would
// wait for itself.
base::Error mainThreadRefusal(const char* operation);

}  // namespace sport::detail
