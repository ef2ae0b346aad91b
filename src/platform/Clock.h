#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "base/Date.h"

namespace platform {

namespace detail {
class World;
}

// The source of every "now", sleep and timer. Code reads Clock::current(); the
// executable runs on a RealClock, tests install a VirtualClock.
//
// Threads of the "world" (the main thread, each DispatchQueue thread, the global
// pool's threads and threads from startParticipantThread) tell the clock when they
// are idle (waiting for work) or asleep (in sleepFor, waiting for a timer, or in
// a Semaphore/Event wait). On a virtual clock, time moves only when every
// participant is idle or asleep and no ExternalWork is in flight; it then jumps
// to the earliest deadline and wakes exactly what is due. The main thread counts
// as running except while it waits (runUntilIdle, runFor, a Semaphore, sleepFor).
//
// Thread safety: every member may be called from any thread.
class Clock {
 public:
  virtual ~Clock();

  // Wall time; may jump (a test or the user setting the date).
  virtual base::Date now() const = 0;
  // Seconds on a clock that never goes back; deadlines are measured on it.
  virtual double monotonicSeconds() const = 0;
  // Blocks the calling thread; counts as asleep. Zero or less returns at once.
  virtual void sleepFor(double seconds) = 0;

  // The installed clock: a RealClock unless a test installed another.
  static Clock& current();
  // Installs a clock for the whole process; nullptr restores the real clock.
  // Call it while no timer or timed wait is pending (test set-up): pending
  // deadlines are numbers on the old clock's monotonic scale.
  static void install(std::shared_ptr<Clock> clock);

 private:
  friend class detail::World;
  // True when time moves only when the world is quiescent.
  virtual bool isVirtual() const { return false; }
  // Called by the world, under its lock, to move a virtual clock to `monotonic`.
  virtual void jumpTo(double /*monotonic*/) {}
};

// The machine's clocks: system time and the steady clock.
class RealClock final : public Clock {
 public:
  base::Date now() const override;
  double monotonicSeconds() const override;
  void sleepFor(double seconds) override;
};

// A clock for tests: starts at a given date with monotonic time 0 and moves only
// when the world is quiescent (see Clock) or when the test moves it.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(base::Date start);
  ~VirtualClock() override;

  base::Date now() const override;
  double monotonicSeconds() const override;
  void sleepFor(double seconds) override;

  // Moves wall and monotonic time forward by `seconds` in one jump and wakes
  // everything due by then (each queue then runs its due timers in order). To
  // fire timers one instant at a time, pump with runFor instead.
  void advance(double seconds);
  // Sets the wall time only (the user changing the date): no timer fires.
  void setNow(base::Date date);

 private:
  bool isVirtual() const override { return true; }
  void jumpTo(double monotonic) override;

  struct State;
  std::unique_ptr<State> state_;
};

// While one exists, work outside the test's world is in flight (an HTTP request
// to the loopback server, a socket read, a simulated peripheral's pending
// answer): virtual time does not move, and runUntilIdle waits for it. Create it
// before handing the work off and destroy it once the answer has been posted to
// the world.
class ExternalWork {
 public:
  ExternalWork();
  ~ExternalWork();
  ExternalWork(const ExternalWork&) = delete;
  ExternalWork& operator=(const ExternalWork&) = delete;
};

// Starts a thread that is a participant of the world (e.g. a worker that is not
// a DispatchQueue): it counts as running from this call on, except while it waits
// through Semaphore, Event, Once or sleepFor, until `body` returns. Its waits must
// go through those primitives, or virtual time stops while it blocks.
std::thread startParticipantThread(std::function<void()> body);

}  // namespace platform
