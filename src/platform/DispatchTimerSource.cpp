/*
 * Calls a handler at anchor + k × interval by keeping one live closure pending on a queue.
 * setTimer or the last resume schedules that closure, fire() calls the handler outside the lock,
 * and its end schedules the next firing. Pending closures are not removed when plans change: each
 * carries a generation number, and one whose number is out of date returns without effect.
 */
#include "platform/DispatchTimerSource.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace platform {

namespace {

double now() { return Clock::current().monotonicSeconds(); }

// Where sources on the global pool wait for their instants: the pool has no
// timers of its own. Made once and kept, like the pool.
DispatchQueue& poolTimers() {
  static auto* queue = new std::shared_ptr<DispatchQueue>(DispatchQueue::create("dispatch.timer-sources"));
  return **queue;
}

}  // namespace

std::shared_ptr<DispatchTimerSource> DispatchTimerSource::create(std::shared_ptr<DispatchQueue> queue) {
  return std::make_shared<DispatchTimerSource>(std::move(queue));
}

DispatchTimerSource::DispatchTimerSource(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}

DispatchTimerSource::~DispatchTimerSource() { cancel(); }

void DispatchTimerSource::setTimer(double start, double interval, double /*leeway*/) {
  std::lock_guard lock(mutex_);
  if (cancelled_) return;
  timerSet_ = true;
  anchor_ = now() + (std::isfinite(start) && start > 0 ? start : 0);
  interval_ = std::isfinite(interval) && interval > 0 ? interval : 0;
  steps_ = 0;
  // While the handler runs, the schedule at the end of fire() picks up the new anchor instead.
  if (!handlerRunning_) scheduleLocked();
}

void DispatchTimerSource::setEventHandler(std::function<void()> handler) {
  // Declared before the lock, so the old handler is destroyed after the unlock: its captures may
  // call back into this source, and the mutex is not recursive.
  std::function<void()> former;
  std::lock_guard lock(mutex_);
  if (cancelled_) return;
  former = std::exchange(handler_, std::move(handler));
}

void DispatchTimerSource::resume() {
  std::lock_guard lock(mutex_);
  if (cancelled_) return;
  if (suspensions_ == 0) {
    Console::write("DispatchTimerSource: a resume without a suspension is refused");
    return;
  }
  if (--suspensions_ == 0 && !handlerRunning_) scheduleLocked();
}

void DispatchTimerSource::suspend() {
  std::lock_guard lock(mutex_);
  if (cancelled_) return;
  ++suspensions_;
  // Makes the pending closure stale; anchor_ and steps_ stay, so resume() computes the same
  // instant again.
  ++generation_;
}

void DispatchTimerSource::cancel() {
  std::function<void()> dropped;  // released outside the lock
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  ++generation_;
  dropped = std::move(handler_);
  handler_ = nullptr;
}

bool DispatchTimerSource::isSuspended() const {
  std::lock_guard lock(mutex_);
  return suspensions_ > 0;
}

bool DispatchTimerSource::isCancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void DispatchTimerSource::scheduleLocked() {
  const uint64_t generation = ++generation_;
  if (cancelled_ || suspensions_ > 0 || !timerSet_) return;
  // Measured from the anchor, not from the last firing, so lateness never adds up.
  const double delay = anchor_ + static_cast<double>(steps_) * interval_ - now();
  std::weak_ptr<DispatchTimerSource> weak = weak_from_this();
  if (queue_) {
    queue_->after(delay, [weak, generation] {
      if (auto self = weak.lock()) self->fire(generation);
    });
    return;
  }
  poolTimers().after(delay, [weak, generation] {
    globalAsync([weak, generation] {
      if (auto self = weak.lock()) self->fire(generation);
    });
  });
}

void DispatchTimerSource::fire(uint64_t generation) {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_ || cancelled_ || suspensions_ > 0 || handlerRunning_) return;
    handlerRunning_ = true;
    handler = handler_;
    if (interval_ > 0) {
      // With anchor 10, interval 2 and steps_ 0, a firing at 15 passes 12 and 14 and stops at
      // steps_ 3, so the next is at 16.
      const double at = now();
      do {
        ++steps_;
      } while (anchor_ + static_cast<double>(steps_) * interval_ <= at);
    } else {
      // Cleared before the handler runs, so a setTimer made inside it survives.
      timerSet_ = false;  // fired its once
    }
  }
  if (handler) handler();
  handler = nullptr;
  std::lock_guard lock(mutex_);
  handlerRunning_ = false;
  scheduleLocked();
}

}  // namespace platform
