#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include "base/Error.h"
#include "base/Subscription.h"

namespace base {

// What a subscriber wants to hear. Any member may be empty.
template <typename T>
struct Observer {
  std::function<void(const T&)> next;
  std::function<void(const Error&)> error;
  std::function<void()> completed;
};

namespace detail {

// One subscriber's end of a subscription. It enforces the rules every
// subscriber can rely on: values only until the first error or completion,
// at most one of those, nothing after unsubscribing. Its recursive mutex is
// held while the observer runs, so an unsubscribe from another thread waits
// for a running callback, and a callback may unsubscribe itself.
template <typename T>
class Sink final : public SinkBase {
 public:
  explicit Sink(Observer<T> o) : obs_(std::move(o)) {}

  void sendNext(const T& v) {
    std::lock_guard lock(m_);
    if (done_ || !obs_.next) return;
    Depth d(*this);
    obs_.next(v);
  }
  void sendError(const Error& e) {
    end([&](const Observer<T>& o) {
      if (o.error) o.error(e);
    });
  }
  void sendCompleted() {
    end([](const Observer<T>& o) {
      if (o.completed) o.completed();
    });
  }

  void dispose() override {
    std::function<void()> cancel;
    {
      std::lock_guard lock(m_);
      done_ = true;
      cancel = std::exchange(cancel_, nullptr);
      if (depth_ == 0) obs_ = {};
    }
    if (cancel) cancel();
  }

  bool active() const override {
    std::lock_guard lock(m_);
    return !done_;
  }

  // How to detach from the source; run at once if this end is already over.
  void setUpstream(std::function<void()> cancel) {
    {
      std::lock_guard lock(m_);
      if (!done_) {
        cancel_ = std::move(cancel);
        return;
      }
    }
    if (cancel) cancel();
  }

 private:
  // Counts running callbacks: the observer's functions are released only
  // when none of them is on the stack.
  struct Depth {
    explicit Depth(Sink& s) : s_(s) { ++s_.depth_; }
    ~Depth() {
      if (--s_.depth_ == 0 && s_.done_) s_.obs_ = {};
    }
    Sink& s_;
  };

  template <typename F>
  void end(F deliver) {
    std::function<void()> cancel;
    {
      std::lock_guard lock(m_);
      if (done_) return;
      done_ = true;
      cancel = std::exchange(cancel_, nullptr);
      Observer<T> o = obs_;  // a copy: a callback of obs_ may be running now
      if (depth_ == 0) obs_ = {};
      Depth d(*this);
      deliver(o);
    }
    if (cancel) cancel();
  }

  mutable std::recursive_mutex m_;  // guards every field below
  Observer<T> obs_;
  std::function<void()> cancel_;
  bool done_ = false;
  int depth_ = 0;
};

}  // namespace detail

}  // namespace base
