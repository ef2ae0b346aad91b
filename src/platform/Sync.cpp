/*
 * Implements a semaphore, an event and a run-once guard on top of World's single mutex and its
 * park and wake calls. A blocking call puts a Waiter from its own stack on the object's list and
 * parks; the waking side takes it off the list under the same mutex. A waiter that times out
 * removes itself, so no list keeps a pointer to a stack frame that has ended.
 */
#include "platform/Sync.h"

#include <algorithm>
#include <mutex>

#include "platform/Clock.h"
#include "platform/detail/World.h"

namespace platform {

namespace {

using detail::Waiter;
using detail::World;

// A negative time-out counts as zero: at clock time 10, waiting -3 seconds gives the deadline 10.
double deadlineAfter(double seconds) { return Clock::current().monotonicSeconds() + std::max(seconds, 0.0); }

// Finding nothing is normal: signal may already have popped a waiter that had timed out.
void forget(std::deque<Waiter*>& waiters, Waiter* w) {
  auto it = std::find(waiters.begin(), waiters.end(), w);
  if (it != waiters.end()) waiters.erase(it);
}

void wakeAll(World& world, std::deque<Waiter*>& waiters) {
  for (Waiter* w : waiters) world.wake(*w);
  waiters.clear();
}

}  // namespace

Semaphore::Semaphore(long initial) : count_(initial) {}
Semaphore::~Semaphore() = default;

void Semaphore::signal() {
  World& world = World::instance();
  std::lock_guard<std::mutex> lock(world.mutex());
  // A waiter that timed out may still be listed; it no longer takes a signal.
  while (!waiters_.empty()) {
    Waiter* w = waiters_.front();
    waiters_.pop_front();
    // The signal goes straight to the woken waiter without passing through count_, so a thread
    // arriving in between cannot take it.
    if (world.wake(*w)) return;
  }
  ++count_;
}

void Semaphore::wait() { waitUntil(detail::kNoDeadline); }

bool Semaphore::waitFor(double seconds) { return waitUntil(deadlineAfter(seconds)); }

bool Semaphore::waitUntil(double deadline) {
  World& world = World::instance();
  std::unique_lock<std::mutex> lk(world.mutex());
  // A banked signal is taken at once, even if the deadline has already passed.
  if (count_ > 0) {
    --count_;
    return true;
  }
  Waiter w;
  waiters_.push_back(&w);
  bool signalled = world.park(lk, w, deadline);
  // Must happen before w goes out of scope. After a successful wake, signal has already removed
  // it.
  if (!signalled) forget(waiters_, &w);
  return signalled;
}

Event::Event() = default;
Event::~Event() = default;

void Event::set() {
  World& world = World::instance();
  std::lock_guard<std::mutex> lock(world.mutex());
  set_ = true;
  wakeAll(world, waiters_);
}

void Event::reset() {
  std::lock_guard<std::mutex> lock(World::instance().mutex());
  // Threads already woken by set() still return true, since waitUntil answers with the result of
  // park and does not read the flag again.
  set_ = false;
}

bool Event::isSet() const {
  std::lock_guard<std::mutex> lock(World::instance().mutex());
  return set_;
}

void Event::wait() { waitUntil(detail::kNoDeadline); }

bool Event::waitFor(double seconds) { return waitUntil(deadlineAfter(seconds)); }

bool Event::waitUntil(double deadline) {
  World& world = World::instance();
  std::unique_lock<std::mutex> lk(world.mutex());
  if (set_) return true;
  Waiter w;
  waiters_.push_back(&w);
  bool woken = world.park(lk, w, deadline);
  if (!woken) forget(waiters_, &w);
  return woken;
}

Once::Once() = default;
Once::~Once() = default;

void Once::call(const std::function<void()>& fn) {
  World& world = World::instance();
  std::unique_lock<std::mutex> lk(world.mutex());
  // The state is tested again after waking: after a success the caller returns below, while after
  // a throw the first one to get the lock runs fn and the rest park again.
  while (state_ == State::kRunning) {
    Waiter w;
    waiters_.push_back(&w);
    world.park(lk, w);
  }
  if (state_ == State::kDone) return;
  state_ = State::kRunning;
  // fn runs without the world lock so that it can use these primitives itself. It must not call
  // the same Once, which would wait for itself.
  lk.unlock();
  try {
    fn();
  } catch (...) {
    // The lock is taken again before the state changes, and waiters are woken so that one of them
    // can retry; the exception goes to this caller only.
    lk.lock();
    state_ = State::kNotRun;
    wakeAll(world, waiters_);
    throw;
  }
  lk.lock();
  state_ = State::kDone;
  wakeAll(world, waiters_);
}

}  // namespace platform
