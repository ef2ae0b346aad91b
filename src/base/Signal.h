#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Error.h"
#include "base/Subscription.h"
#include "base/detail/Sink.h"

namespace base {

template <typename T>
class Signal;

namespace detail {
// Subscribes `up` with `o` and answers how to cancel that subscription.
template <typename T>
std::function<void()> subscribeUpstream(const Signal<T>& up, Observer<T> o) {
  auto sub = std::make_shared<Subscription>(up.subscribe(std::move(o)));
  return [sub] { sub->unsubscribe(); };
}

template <typename U>
std::function<void(const Error&)> forwardError(const std::shared_ptr<Sink<U>>& down) {
  return [down](const Error& e) { down->sendError(e); };
}

template <typename U>
std::function<void()> forwardCompleted(const std::shared_ptr<Sink<U>>& down) {
  return [down] { down->sendCompleted(); };
}
}  // namespace detail

// A stream of values that ends with at most one error or completion.
// Signals are cheap handles: copies share the source. The operators make
// new signals; each subscription of a derived signal subscribes its source,
// and unsubscribing it unsubscribes the source. A default Signal never sends.
template <typename T>
class Signal {
 public:
  using SinkPtr = std::shared_ptr<detail::Sink<T>>;
  // Connects a new subscriber's end to the source; answers how to detach it.
  using OnSubscribe = std::function<std::function<void()>(const SinkPtr&)>;

  Signal() = default;
  explicit Signal(OnSubscribe onSubscribe) : onSubscribe_(std::make_shared<OnSubscribe>(std::move(onSubscribe))) {}

  Subscription subscribe(Observer<T> o) const {
    auto sink = std::make_shared<detail::Sink<T>>(std::move(o));
    if (onSubscribe_) sink->setUpstream((*onSubscribe_)(sink));
    return Subscription(sink);
  }
  Subscription subscribeNext(std::function<void(const T&)> next) const { return subscribe({std::move(next), {}, {}}); }
  Subscription subscribeNextError(std::function<void(const T&)> next, std::function<void(const Error&)> error) const {
    return subscribe({std::move(next), std::move(error), {}});
  }
  Subscription subscribeNextCompleted(std::function<void(const T&)> next, std::function<void()> completed) const {
    return subscribe({std::move(next), {}, std::move(completed)});
  }
  Subscription subscribeNextErrorCompleted(std::function<void(const T&)> next, std::function<void(const Error&)> error,
                                           std::function<void()> completed) const {
    return subscribe({std::move(next), std::move(error), std::move(completed)});
  }
  Subscription subscribeError(std::function<void(const Error&)> error) const {
    return subscribe({{}, std::move(error), {}});
  }
  Subscription subscribeCompleted(std::function<void()> completed) const {
    return subscribe({{}, {}, std::move(completed)});
  }

  // Only the values for which `keep` answers true.
  Signal<T> filter(std::function<bool(const T&)> keep) const {
    Signal up = *this;
    return Signal<T>([up, keep](const SinkPtr& down) {
      return detail::subscribeUpstream(up, Observer<T>{[down, keep](const T& v) {
                                                         if (keep(v)) down->sendNext(v);
                                                       },
                                                       detail::forwardError(down), detail::forwardCompleted(down)});
    });
  }

  // Each value transformed by `f`.
  template <typename F>
  auto map(F f) const -> Signal<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    Signal up = *this;
    return Signal<U>([up, f](const std::shared_ptr<detail::Sink<U>>& down) {
      return detail::subscribeUpstream(up, Observer<T>{[down, f](const T& v) mutable { down->sendNext(f(v)); },
                                                       detail::forwardError(down), detail::forwardCompleted(down)});
    });
  }

  // A value is passed on only once `seconds` have gone by without a newer
  // one; the newer value replaces it. Completion passes a waiting value on
  // first; an error drops it. `after` runs the timers (the platform clock).
  Signal<T> throttle(double seconds, DelayedExecutor after) const {
    Signal up = *this;
    return Signal<T>([up, seconds, after](const SinkPtr& down) {
      struct State {
        std::mutex m;  // guards pending and generation
        std::optional<T> pending;
        uint64_t generation = 0;
      };
      auto st = std::make_shared<State>();
      std::weak_ptr<detail::Sink<T>> weak = down;
      Observer<T> o;
      o.next = [st, weak, seconds, after](const T& v) {
        uint64_t g;
        {
          std::lock_guard lock(st->m);
          st->pending = v;
          g = ++st->generation;
        }
        after(seconds, [st, weak, g] {
          std::optional<T> due;
          {
            std::lock_guard lock(st->m);
            if (g != st->generation || !st->pending) return;
            due = std::exchange(st->pending, std::nullopt);
          }
          if (auto d = weak.lock()) d->sendNext(*due);
        });
      };
      o.error = [st, down](const Error& e) {
        {
          std::lock_guard lock(st->m);
          st->pending.reset();
          ++st->generation;
        }
        down->sendError(e);
      };
      o.completed = [st, down] {
        std::optional<T> due;
        {
          std::lock_guard lock(st->m);
          due = std::exchange(st->pending, std::nullopt);
          ++st->generation;
        }
        if (due) down->sendNext(*due);
        down->sendCompleted();
      };
      return detail::subscribeUpstream(up, std::move(o));
    });
  }

  // Every event delivered through `executor` (e.g. the main queue), in order
  // when the executor is serial.
  Signal<T> deliverOn(Executor executor) const {
    Signal up = *this;
    return Signal<T>([up, executor](const SinkPtr& down) {
      Observer<T> o;
      o.next = [down, executor](const T& v) { executor([down, v] { down->sendNext(v); }); };
      o.error = [down, executor](const Error& e) { executor([down, e] { down->sendError(e); }); };
      o.completed = [down, executor] { executor([down] { down->sendCompleted(); }); };
      return detail::subscribeUpstream(up, std::move(o));
    });
  }

 private:
  std::shared_ptr<OnSubscribe> onSubscribe_;
};

}  // namespace base

// Subjects belong to the same vocabulary: one include gives both.
#include "base/Subject.h"  // IWYU pragma: export
