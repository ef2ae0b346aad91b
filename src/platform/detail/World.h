#pragma once

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <set>

namespace platform::detail {

inline constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

// One thread blocked in the world. Lives on the blocked thread's stack.
struct Waiter {
  std::condition_variable cv;
  double deadline = kNoDeadline;  // on the installed clock's monotonic scale
  uint64_t seq = 0;               // orders waiters with equal deadlines
  bool participant = false;
  bool woken = false;
  bool timedOut = false;
  // Single-threaded dispatch: the main thread's own wait for work (a pump or a
  // drained wait's quiet spell), which blocks as a plain park does.
  bool idle = false;
  bool drained = false;  // a wait the main thread spends running queued work
};

// What the main thread runs while it waits, in single-threaded dispatch.
class Drain {
 public:
  virtual ~Drain() = default;
  // Runs one runnable closure, the lock released meanwhile; false when none is.
  virtual bool runOne(std::unique_lock<std::mutex>& lk) = 0;
  // The earliest timer still pending on any queue.
  virtual double nextDue() const = 0;
};

// True on the thread that started the process, whatever queue's work it runs.
bool onMainThread();

// The bookkeeping behind the virtual clock: which participants run, which
// waiters have deadlines, how much external work is in flight. One lock guards
// it and the state of every primitive built on it (queues, semaphores, events),
// so that waking a thread and counting it as running happen at once.
class World {
 public:
  static World& instance();

  std::mutex& mutex() { return mutex_; }

  // Members marked "without the lock" take it themselves; all others expect
  // the caller to hold mutex().
  // Blocks until wake() or the deadline; false on time-out (the deadline had
  // already passed included). A participant counts as not running meanwhile.
  // In single-threaded dispatch the main thread does not block: it runs queued
  // work (and moves a virtual clock) until woken or timed out.
  bool park(std::unique_lock<std::mutex>& lk, Waiter& w, double deadline = kNoDeadline);
  // Marks `w` running and wakes it; false if it was already woken.
  bool wake(Waiter& w, bool timedOut = false);

  // Counts a thread that is about to start as a running participant; the
  // thread then calls enterParticipant() and, when done, leaveParticipant().
  void addParticipant();  // without the lock
  void addParticipantLocked();
  void enterParticipant();  // on the new thread; no lock needed
  void leaveParticipant();  // without the lock
  bool isParticipant() const;

  void beginExternal();  // without the lock
  void endExternal();    // without the lock

  // While the main thread is parked in the hold waiter, a quiescent world wakes
  // it instead of moving virtual time (runUntilIdle).
  void setHoldWaiter(Waiter* w) { holdWaiter_ = w; }
  // True when the caller is the only running participant, nothing external
  // is in flight and, on a virtual clock, no waiter is due by now (due ones
  // wake one at a time: they still have their turn to come).
  bool onlyCallerRunning() const;

  // Single-threaded dispatch: set once, before any queue exists.
  void setDrain(Drain* drain) { drain_ = drain; }
  bool draining() const { return drain_ != nullptr; }
  // Work was posted from any thread: the main thread, if it waits for work,
  // looks again.
  void wakeIdleMain() {
    if (idleMain_ != nullptr) wake(*idleMain_);
  }
  void setIdleMain(Waiter* w) { idleMain_ = w; }

  // Moves an installed virtual clock to `monotonic` and wakes what is due.
  void advanceTo(double monotonic);
  bool hasTimedWaiters() const { return !timed_.empty(); }
  // The installed clock stopped being virtual: every waiter with a deadline
  // looks at it again and starts counting on the real clock.
  void recheckDeadlines();

 private:
  World() = default;
  // Called whenever the running count or external count may have reached zero.
  void settle();
  void wakeDue(double now);
  bool parkDraining(std::unique_lock<std::mutex>& lk, Waiter& w, double deadline);

  struct ByDeadline {
    bool operator()(const Waiter* a, const Waiter* b) const {
      return a->deadline != b->deadline ? a->deadline < b->deadline : a->seq < b->seq;
    }
  };

  std::mutex mutex_;
  int running_ = 1;  // participants not waiting; the main thread counts from the start
  int external_ = 0;
  uint64_t nextSeq_ = 0;
  std::set<Waiter*, ByDeadline> timed_;
  Waiter* holdWaiter_ = nullptr;
  Drain* drain_ = nullptr;
  Waiter* idleMain_ = nullptr;
};

// Parks the calling thread for `seconds` of the current clock's time as the
// world's participant: what every clock's sleepFor does.
void sleepOnWorld(double seconds);

}  // namespace platform::detail
