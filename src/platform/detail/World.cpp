#include "platform/detail/World.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace platform {

namespace {
// The thread that starts the process carries the process's id; asked per
// thread, so that other files' static initialisers may ask before this one's.
thread_local const bool tlsMainThread = ::syscall(SYS_gettid) == ::getpid();
thread_local bool tlsParticipant = false;
constexpr double kLongestRealWait = 3600;
}  // namespace

namespace detail {

bool onMainThread() { return tlsMainThread; }

World& World::instance() {
  // Never destroyed: threads still parked at process exit keep using it.
  static World* world = new World;
  return *world;
}

bool World::park(std::unique_lock<std::mutex>& lk, Waiter& w, double deadline) {
  if (drain_ != nullptr && !w.idle && onMainThread()) return parkDraining(lk, w, deadline);
  w.woken = false;
  w.timedOut = false;
  w.deadline = deadline;
  w.participant = isParticipant();
  if (deadline != kNoDeadline && deadline <= Clock::current().monotonicSeconds()) return false;
  w.seq = nextSeq_++;
  if (deadline != kNoDeadline) timed_.insert(&w);
  if (w.participant) --running_;
  settle();
  while (!w.woken) {
    Clock& clock = Clock::current();
    if (w.deadline == kNoDeadline || clock.isVirtual()) {
      w.cv.wait(lk);
      continue;
    }
    // A timer set for "never" lies beyond what the standard clocks can count in
    // nanoseconds: wait at most an hour at a time and look again.
    const double left = std::min(w.deadline - clock.monotonicSeconds(), kLongestRealWait);
    if (left > 0) w.cv.wait_for(lk, std::chrono::duration<double>(left));
    if (!w.woken && clock.monotonicSeconds() >= w.deadline) wake(w, true);
  }
  return !w.timedOut;
}

// The waiter is never listed among the timed ones: the main thread's quiet
// spells carry its deadline, and whoever wakes it wakes the main thread.
bool World::parkDraining(std::unique_lock<std::mutex>& lk, Waiter& w, double deadline) {
  w.woken = false;
  w.timedOut = false;
  w.deadline = kNoDeadline;
  w.participant = false;
  w.drained = true;
  while (!w.woken) {
    if (drain_->runOne(lk)) continue;
    if (w.woken) break;
    if (deadline != kNoDeadline && Clock::current().monotonicSeconds() >= deadline) {
      w.woken = true;
      w.timedOut = true;
      break;
    }
    const double until = std::min(deadline, drain_->nextDue());
    Clock& clock = Clock::current();
    // Alone on a virtual clock with nothing else due first: time moves at once,
    // as settling would move it, without listing a waiter (polling loops sleep
    // often).
    if (until != kNoDeadline && clock.isVirtual() && running_ == 1 && external_ == 0 &&
        (timed_.empty() || (*timed_.begin())->deadline > until)) {
      clock.jumpTo(until);
      continue;
    }
    // Only this thread runs and nothing outside or asleep can post: the wait
    // could only end by work waiting lower on this thread's stack.
    if (until == kNoDeadline && running_ == 1 && external_ == 0 && timed_.empty()) {
      const std::string label = DispatchQueue::currentLabel();
      lk.unlock();
      Console::write("a wait on \"" + label +
                     "\" that nothing left can end: in single-threaded dispatch a wait ends only by work "
                     "not waiting lower on the main thread's stack");
      std::abort();
    }
    Waiter quiet;
    quiet.idle = true;
    idleMain_ = &quiet;
    park(lk, quiet, until);
    idleMain_ = nullptr;
  }
  w.drained = false;
  return !w.timedOut;
}

bool World::wake(Waiter& w, bool timedOut) {
  if (w.woken) return false;
  w.woken = true;
  w.timedOut = timedOut;
  if (w.drained) {
    wakeIdleMain();
    return true;
  }
  if (w.deadline != kNoDeadline) timed_.erase(&w);
  if (w.participant) ++running_;
  w.cv.notify_one();
  return true;
}

void World::addParticipant() {
  std::lock_guard<std::mutex> lock(mutex_);
  addParticipantLocked();
}

void World::addParticipantLocked() { ++running_; }

void World::enterParticipant() { tlsParticipant = true; }

void World::leaveParticipant() {
  std::lock_guard<std::mutex> lock(mutex_);
  tlsParticipant = false;
  --running_;
  settle();
}

bool World::isParticipant() const { return tlsParticipant || onMainThread(); }

void World::beginExternal() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++external_;
}

void World::endExternal() {
  std::lock_guard<std::mutex> lock(mutex_);
  --external_;
  settle();
}

void World::advanceTo(double monotonic) {
  Clock& clock = Clock::current();
  if (clock.isVirtual() && monotonic > clock.monotonicSeconds()) clock.jumpTo(monotonic);
  wakeDue(clock.monotonicSeconds());
}

bool World::onlyCallerRunning() const {
  if (running_ != 1 || external_ != 0) return false;
  const Clock& clock = Clock::current();
  return !clock.isVirtual() || timed_.empty() || (*timed_.begin())->deadline > clock.monotonicSeconds();
}

void World::recheckDeadlines() {
  for (Waiter* w : timed_) w->cv.notify_one();
}

void World::settle() {
  if (running_ > 0 || external_ > 0) return;
  Clock& clock = Clock::current();
  const bool moves = clock.isVirtual();
  // One participant at a time, in deadline and arrival order: work due at
  // the same instant on several threads then runs in the same order on every
  // run, and what it makes of each other is the same. The next one wakes once
  // the world is quiet again; what is due by now runs before a held
  // runUntilIdle returns.
  while (moves && !timed_.empty()) {
    Waiter& first = **timed_.begin();
    if (first.deadline > clock.monotonicSeconds()) {
      if (holdWaiter_ != nullptr) break;
      clock.jumpTo(first.deadline);
    }
    const bool participant = first.participant;
    wake(first, true);
    if (participant) return;
  }
  if (holdWaiter_ != nullptr) wake(*holdWaiter_);
}

void World::wakeDue(double now) {
  while (!timed_.empty() && (*timed_.begin())->deadline <= now) wake(**timed_.begin(), true);
}

}  // namespace detail
}  // namespace platform
