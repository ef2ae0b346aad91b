#include "platform/HandOverClock.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/detail/World.h"

namespace platform {

namespace {

const RealClock& machine() {
  static const RealClock* clock = new RealClock;  // never destroyed: readers may outlive statics
  return *clock;
}

}  // namespace

struct HandOverClock::State {
  std::atomic<bool> real{false};
  mutable std::mutex mutex;  // guards the virtual time below
  double monotonic = 0;
  double wallStart = 0;
  // Set once, before `real`: where virtual time stood at the hand-over, the
  // steady clock then, and how far virtual wall time ran ahead of the machine's.
  double monotonicAtHandOver = 0;
  double steadyAtHandOver = 0;
  double wallLead = 0;
  // The time skipped since the hand-over; under the world's lock, read by any thread.
  std::atomic<double> skipped{0};

  double virtualMonotonic() const {
    std::lock_guard<std::mutex> lock(mutex);
    return monotonic;
  }
};

HandOverClock::HandOverClock(base::Date start) : state_(std::make_unique<State>()) {
  state_->wallStart = start.secondsSince1970;
}

HandOverClock::~HandOverClock() = default;

base::Date HandOverClock::now() const {
  if (!state_->real.load(std::memory_order_acquire)) return base::Date{state_->wallStart + state_->virtualMonotonic()};
  return base::Date{machine().now().secondsSince1970 + state_->wallLead + state_->skipped.load()};
}

double HandOverClock::monotonicSeconds() const {
  if (!state_->real.load(std::memory_order_acquire)) return state_->virtualMonotonic();
  return state_->monotonicAtHandOver + (machine().monotonicSeconds() - state_->steadyAtHandOver) +
         state_->skipped.load();
}

void HandOverClock::sleepFor(double seconds) { detail::sleepOnWorld(seconds); }

void HandOverClock::handOver() {
  detail::World& world = detail::World::instance();
  std::lock_guard<std::mutex> lock(world.mutex());
  if (state_->real.load(std::memory_order_acquire)) return;
  const double monotonic = state_->virtualMonotonic();
  state_->monotonicAtHandOver = monotonic;
  state_->steadyAtHandOver = machine().monotonicSeconds();
  state_->wallLead = std::max(0.0, state_->wallStart + monotonic - machine().now().secondsSince1970);
  state_->real.store(true, std::memory_order_release);
  if (&Clock::current() == this) world.recheckDeadlines();
}

void HandOverClock::skipAhead(double seconds) {
  if (!(seconds > 0)) return;
  detail::World& world = detail::World::instance();
  std::lock_guard<std::mutex> lock(world.mutex());
  if (!state_->real.load(std::memory_order_acquire)) return;
  state_->skipped.store(state_->skipped.load() + seconds);
  // Each timed waiter looks at the clock again: the due ones wake.
  if (&Clock::current() == this) world.recheckDeadlines();
}

bool HandOverClock::handedOver() const { return state_->real.load(std::memory_order_acquire); }

bool HandOverClock::isVirtual() const { return !state_->real.load(std::memory_order_acquire); }

void HandOverClock::jumpTo(double monotonic) {
  if (state_->real.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (monotonic > state_->monotonic) state_->monotonic = monotonic;
}

}  // namespace platform
