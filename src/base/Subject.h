#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/Signal.h"

namespace base {

// A signal its owner pushes values into. Copies share the same subscribers.
// After the first error or completion the subject sends nothing more, and a
// later subscriber hears that ending at once (so nobody waits for ever).
template <typename T>
class Subject : public Signal<T> {
 public:
  Subject() : Subject(std::make_shared<Core>()) {}

  void sendNext(const T& v) const {
    std::vector<std::shared_ptr<detail::Sink<T>>> sinks;
    {
      std::lock_guard lock(core_->m);
      if (core_->ended) return;
      for (auto& [id, s] : core_->sinks) sinks.push_back(s);
    }
    for (auto& s : sinks) s->sendNext(v);
  }
  void sendError(const Error& e) const { end(e); }
  void sendCompleted() const { end(std::nullopt); }

  Signal<T> asSignal() const { return *this; }

 private:
  struct Core {
    std::mutex m;  // guards every field below
    std::vector<std::pair<uint64_t, std::shared_ptr<detail::Sink<T>>>> sinks;
    uint64_t nextId = 0;
    bool ended = false;
    std::optional<Error> error;  // set when it ended with an error
  };

  static typename Signal<T>::OnSubscribe onSubscribe(const std::shared_ptr<Core>& core) {
    return [core](const std::shared_ptr<detail::Sink<T>>& sink) -> std::function<void()> {
      std::unique_lock lock(core->m);
      if (core->ended) {
        std::optional<Error> error = core->error;
        lock.unlock();
        if (error) {
          sink->sendError(*error);
        } else {
          sink->sendCompleted();
        }
        return nullptr;
      }
      uint64_t id = core->nextId++;
      core->sinks.emplace_back(id, sink);
      std::weak_ptr<Core> weak = core;
      return [weak, id] {
        if (auto c = weak.lock()) {
          std::lock_guard l(c->m);
          std::erase_if(c->sinks, [id](const auto& entry) { return entry.first == id; });
        }
      };
    };
  }

  explicit Subject(std::shared_ptr<Core> core) : Signal<T>(onSubscribe(core)), core_(std::move(core)) {}

  void end(std::optional<Error> error) const {
    std::vector<std::pair<uint64_t, std::shared_ptr<detail::Sink<T>>>> sinks;
    {
      std::lock_guard lock(core_->m);
      if (core_->ended) return;
      core_->ended = true;
      core_->error = error;
      sinks.swap(core_->sinks);
    }
    for (auto& [id, s] : sinks) {
      if (error) {
        s->sendError(*error);
      } else {
        s->sendCompleted();
      }
    }
  }

  std::shared_ptr<Core> core_;
};

}  // namespace base
