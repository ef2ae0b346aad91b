#include "platform/Clock.h"

#include <atomic>
#include <cassert>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/detail/World.h"

namespace platform {

namespace {

std::atomic<Clock*> gCurrent{nullptr};

Clock& realClock() {
  static RealClock* clock = new RealClock;  // never destroyed: readers may outlive statics
  return *clock;
}

// Installed clocks stay alive for the process: Clock::current() hands out plain
// references that another thread may still hold when a new clock is installed.
std::vector<std::shared_ptr<Clock>>& installedClocks() {
  static auto* clocks = new std::vector<std::shared_ptr<Clock>>;
  return *clocks;
}

}  // namespace

void detail::sleepOnWorld(double seconds) {
  if (!(seconds > 0)) return;
  World& world = World::instance();
  std::unique_lock<std::mutex> lk(world.mutex());
  Waiter w;
  world.park(lk, w, Clock::current().monotonicSeconds() + seconds);
}

Clock::~Clock() = default;

Clock& Clock::current() {
  Clock* clock = gCurrent.load(std::memory_order_acquire);
  return clock != nullptr ? *clock : realClock();
}

void Clock::install(std::shared_ptr<Clock> clock) {
  detail::World& world = detail::World::instance();
  std::lock_guard<std::mutex> lock(world.mutex());
  assert(!world.hasTimedWaiters() && "install a clock while no deadline is pending");
  if (clock) installedClocks().push_back(clock);
  gCurrent.store(clock.get(), std::memory_order_release);
}

base::Date RealClock::now() const {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  return base::Date{std::chrono::duration<double>(since).count()};
}

double RealClock::monotonicSeconds() const {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}

void RealClock::sleepFor(double seconds) { detail::sleepOnWorld(seconds); }

// Wall time counts from the last instant it was set, so that right after
// setNow it reads exactly the date set, however long monotonic time has run.
struct VirtualClock::State {
  mutable std::mutex mutex;  // guards the fields below
  double monotonic = 0;
  double wallSet = 0;         // the wall time set ...
  double monotonicAtSet = 0;  // ... at this monotonic time
};

VirtualClock::VirtualClock(base::Date start) : state_(std::make_unique<State>()) {
  state_->wallSet = start.secondsSince1970;
}

VirtualClock::~VirtualClock() = default;

base::Date VirtualClock::now() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return base::Date{state_->wallSet + (state_->monotonic - state_->monotonicAtSet)};
}

double VirtualClock::monotonicSeconds() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->monotonic;
}

void VirtualClock::sleepFor(double seconds) { detail::sleepOnWorld(seconds); }

void VirtualClock::advance(double seconds) {
  if (!(seconds > 0)) return;
  detail::World& world = detail::World::instance();
  std::lock_guard<std::mutex> lock(world.mutex());
  double target = monotonicSeconds() + seconds;
  if (&Clock::current() == this) {
    world.advanceTo(target);
  } else {
    jumpTo(target);
  }
}

void VirtualClock::setNow(base::Date date) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->wallSet = date.secondsSince1970;
  state_->monotonicAtSet = state_->monotonic;
}

void VirtualClock::jumpTo(double monotonic) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (monotonic > state_->monotonic) state_->monotonic = monotonic;
}

ExternalWork::ExternalWork() { detail::World::instance().beginExternal(); }
ExternalWork::~ExternalWork() { detail::World::instance().endExternal(); }

std::thread startParticipantThread(std::function<void()> body) {
  detail::World& world = detail::World::instance();
  world.addParticipant();
  return std::thread([body = std::move(body)] {
    detail::World& w = detail::World::instance();
    w.enterParticipant();
    body();
    w.leaveParticipant();
  });
}

}  // namespace platform
