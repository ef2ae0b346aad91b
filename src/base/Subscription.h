#pragma once

#include <functional>
#include <memory>

namespace base {

// Runs a job somewhere else: a platform dispatch queue plugs in here, e.g.
// [q](std::function<void()> job) { q->async(std::move(job)); }.
using Executor = std::function<void(std::function<void()>)>;
// Runs a job after a delay in seconds, on the platform clock.
using DelayedExecutor = std::function<void(double, std::function<void()>)>;

namespace detail {
class SinkBase {
 public:
  virtual ~SinkBase() = default;
  virtual void dispose() = 0;
  virtual bool active() const = 0;
};
}  // namespace detail

// The handle of one subscription. Unsubscribing (or destroying the handle)
// stops every later delivery: once unsubscribe() returns, the observer's
// callbacks neither run nor are running on another thread. A callback may
// unsubscribe its own subscription. Do not unsubscribe while holding a lock
// that the observer's callbacks take.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::shared_ptr<detail::SinkBase> sink) : sink_(std::move(sink)) {}
  ~Subscription() { unsubscribe(); }
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      unsubscribe();
      sink_ = std::move(other.sink_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void unsubscribe() {
    if (auto s = std::move(sink_)) s->dispose();
  }
  // False once unsubscribed or once the signal has ended (error or completion).
  bool isActive() const { return sink_ && sink_->active(); }

 private:
  std::shared_ptr<detail::SinkBase> sink_;
};

}  // namespace base
