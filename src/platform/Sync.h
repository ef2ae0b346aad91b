#pragma once

#include <deque>
#include <functional>

namespace platform {

namespace detail {
struct Waiter;
}

// Blocking primitives that know the clock: a thread waiting in them counts as
// idle (or asleep, with a time-out) so virtual time can move. Use these, not
// std::condition_variable, for any wait inside the world. They may be used from
// any thread; they must outlive every thread waiting on them.

// A counting semaphore.
class Semaphore {
 public:
  explicit Semaphore(long initial = 0);
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Wakes the longest waiter, or banks the signal for the next wait.
  void signal();
  void wait();
  // False when `seconds` of clock time pass first (the signal is not consumed).
  bool waitFor(double seconds);

 private:
  bool waitUntil(double deadline);

  long count_;                           // guarded by the world lock
  std::deque<detail::Waiter*> waiters_;  // guarded by the world lock; FIFO
};

// A flag that stays set until reset; every waiter wakes when it is set.
class Event {
 public:
  Event();
  ~Event();
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void set();
  void reset();
  bool isSet() const;
  void wait();
  // False when `seconds` of clock time pass before the event is set.
  bool waitFor(double seconds);

 private:
  bool waitUntil(double deadline);

  bool set_ = false;                     // guarded by the world lock
  std::deque<detail::Waiter*> waiters_;  // guarded by the world lock
};

// Runs a function once per object; concurrent callers wait (as idle) until it has
// run. If it throws, the object stays unused and the next caller tries again.
class Once {
 public:
  Once();
  ~Once();
  Once(const Once&) = delete;
  Once& operator=(const Once&) = delete;

  void call(const std::function<void()>& fn);

 private:
  enum class State { kNotRun, kRunning, kDone };
  State state_ = State::kNotRun;         // guarded by the world lock
  std::deque<detail::Waiter*> waiters_;  // guarded by the world lock
};

}  // namespace platform
