#include "platform/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/MainQueueIdle.h"
#include "platform/detail/World.h"

namespace platform {

namespace detail {

enum class QueueKind {
  kMain,
  kThread,   // a serial queue on a thread of its own
  kDrained,  // a serial queue run by the main thread (single-threaded dispatch)
  kPool,     // the global pool, run by the main thread (single-threaded dispatch)
};

struct QueueItem {
  std::function<void()> fn;
  uint64_t order = 0;  // when it became runnable, across every queue
};

// The state of one serial queue; shared by the queue object and its thread so a
// thread left running by a self-destroying queue still has it.
struct QueueCore {
  QueueCore(std::string l, QueueKind k) : label(std::move(l)), kind(k) {}

  const std::string label;
  const QueueKind kind;
  std::thread thread;  // touched only by the owning DispatchQueue

  // Guarded by the world lock:
  std::deque<QueueItem> work;
  std::map<std::pair<double, uint64_t>, std::function<void()>> timers;  // (due, order set)
  uint64_t nextTimer = 0;
  Waiter* parked = nullptr;  // the runner, while it waits for work
  bool stopping = false;
  bool exited = false;
  Waiter* exitWaiter = nullptr;  // the destructor, while it waits for the thread
  bool stopRequested = false;    // main queue: stopMainLoop was called
  // Single-threaded dispatch: closures of this queue on the main thread's
  // stack. The main queue counts its own thread's code as one, except while
  // the main thread pumps.
  int depth = 0;
};

}  // namespace detail

namespace {

using detail::QueueCore;
using detail::QueueKind;
using detail::Waiter;
using detail::World;

const std::string kGlobalLabel = "global";
const std::string kMainLabel = "main";
constexpr int kPoolThreads = 4;

thread_local const QueueCore* tlsQueue = nullptr;
thread_local const std::string* tlsLabel = nullptr;

// Guarded by the world lock.
uint64_t gNextOrder = 0;

// Single-threaded dispatch: set once, on the main thread, before any queue.
std::atomic<bool> gDrained{false};
std::atomic<bool> gQueueMade{false};

bool drained() { return gDrained.load(std::memory_order_acquire); }

// Caller holds the world lock.
void enqueue(QueueCore& core, std::function<void()> fn) { core.work.push_back({std::move(fn), gNextOrder++}); }

// Caller holds the world lock: the thread that runs `core` has new work.
void wakeRunner(World& world, QueueCore& core) {
  if (drained() && core.kind != QueueKind::kThread) {
    world.wakeIdleMain();
  } else if (core.parked != nullptr) {
    world.wake(*core.parked);
  }
}

[[noreturn]] void refuse(const std::string& what) {
  Console::write(what);
  std::abort();
}

// Caller holds the world lock.
void moveDueTimers(QueueCore& core) {
  if (core.timers.empty()) return;
  double now = Clock::current().monotonicSeconds();
  while (!core.timers.empty() && core.timers.begin()->first.first <= now) {
    enqueue(core, std::move(core.timers.begin()->second));
    core.timers.erase(core.timers.begin());
  }
}

double dueOf(const QueueCore& core) {
  return core.timers.empty() ? detail::kNoDeadline : core.timers.begin()->first.first;
}

// Runs the front closure outside the lock; it and whatever it captured are
// destroyed before the lock is taken again.
void runFront(QueueCore& core, std::unique_lock<std::mutex>& lk) {
  std::function<void()> fn = std::move(core.work.front().fn);
  core.work.pop_front();
  lk.unlock();
  fn();
  fn = nullptr;
  lk.lock();
}

void runQueueThread(std::shared_ptr<QueueCore> core) {
  World& world = World::instance();
  world.enterParticipant();
  tlsQueue = core.get();
  tlsLabel = &core->label;
  std::unique_lock<std::mutex> lk(world.mutex());
  while (!core->stopping) {
    moveDueTimers(*core);
    if (!core->work.empty()) {
      runFront(*core, lk);
      continue;
    }
    Waiter w;
    core->parked = &w;
    world.park(lk, w, dueOf(*core));
    core->parked = nullptr;
  }
  auto dropped = std::move(core->work);
  auto droppedTimers = std::move(core->timers);
  core->work.clear();
  core->timers.clear();
  lk.unlock();
  dropped.clear();
  droppedTimers.clear();
  lk.lock();
  core->exited = true;
  if (core->exitWaiter != nullptr) world.wake(*core->exitWaiter);
  lk.unlock();
  tlsQueue = nullptr;
  tlsLabel = nullptr;
  world.leaveParticipant();
}

std::shared_ptr<QueueCore>& mainCore() {
  static auto* core = new std::shared_ptr<QueueCore>(std::make_shared<QueueCore>("main", QueueKind::kMain));
  return *core;
}

std::shared_ptr<QueueCore>& drainedPoolCore() {
  static auto* core = new std::shared_ptr<QueueCore>(std::make_shared<QueueCore>("global", QueueKind::kPool));
  return *core;
}

// Single-threaded dispatch: every queue the main thread runs, and how.
class QueueDrain final : public detail::Drain {
 public:
  // Caller holds the world lock.
  void add(std::shared_ptr<QueueCore> core) { queues_.push_back(std::move(core)); }
  void remove(const QueueCore* core) {
    queues_.erase(std::remove_if(queues_.begin(), queues_.end(),
                                 [core](const std::shared_ptr<QueueCore>& q) { return q.get() == core; }),
                  queues_.end());
  }

  // Of the queues free to run (a serial one is not while a closure of it waits
  // lower on the stack), the closure that became runnable first.
  bool runOne(std::unique_lock<std::mutex>& lk) override {
    const std::shared_ptr<QueueCore>* first = nullptr;
    for (const std::shared_ptr<QueueCore>& core : queues_) {
      moveDueTimers(*core);
      if (core->work.empty() || (core->kind != QueueKind::kPool && core->depth > 0)) continue;
      if (first == nullptr || core->work.front().order < (*first)->work.front().order) first = &core;
    }
    if (first == nullptr) return false;
    // Held: the closure may drop the queue's last owner.
    std::shared_ptr<QueueCore> next = *first;
    std::function<void()> fn = std::move(next->work.front().fn);
    next->work.pop_front();
    ++next->depth;
    const QueueCore* outerQueue = std::exchange(tlsQueue, next.get());
    const std::string* outerLabel = std::exchange(tlsLabel, &next->label);
    lk.unlock();
    fn();
    fn = nullptr;
    lk.lock();
    tlsQueue = outerQueue;
    tlsLabel = outerLabel;
    --next->depth;
    return true;
  }

  double nextDue() const override {
    double due = detail::kNoDeadline;
    for (const std::shared_ptr<QueueCore>& core : queues_) due = std::min(due, dueOf(*core));
    return due;
  }

 private:
  std::vector<std::shared_ptr<QueueCore>> queues_;
};

QueueDrain& queueDrain() {
  static auto* drain = new QueueDrain;
  return *drain;
}

enum class Pump { kUntilIdle, kUntilDeadline, kUntilStopped };

// Main thread only.
std::function<void()>& turnEndHook() {
  static auto* hook = new std::function<void()>;
  return *hook;
}

void pumpMain(Pump mode, double end) {
  if (!isMainThread()) refuse("the main queue can only be pumped on the main thread");
  World& world = World::instance();
  QueueCore& core = *mainCore();
  const bool draining = drained();
  std::unique_lock<std::mutex> lk(world.mutex());
  // While it pumps, the main thread's own code is not main-queue work in
  // progress: main-queue closures may run.
  if (draining) --core.depth;
  struct Restore {
    QueueCore& core;
    bool draining;
    ~Restore() {
      if (draining) ++core.depth;
    }
  } restore{core, draining};
  bool turnEnded = false;
  for (;;) {
    if (mode == Pump::kUntilStopped && core.stopRequested) {
      core.stopRequested = false;
      return;
    }
    if (draining) {
      if (queueDrain().runOne(lk)) {
        turnEnded = false;
        continue;
      }
    } else {
      moveDueTimers(core);
      if (!core.work.empty()) {
        runFront(core, lk);
        turnEnded = false;
        continue;
      }
    }
    if (!turnEnded) {
      turnEnded = true;
      if (std::function<void()> hook = turnEndHook()) {
        lk.unlock();
        hook();
        lk.lock();
        continue;
      }
    }
    if (mode == Pump::kUntilIdle && world.onlyCallerRunning()) return;
    double deadline = draining ? queueDrain().nextDue() : dueOf(core);
    if (mode == Pump::kUntilDeadline) {
      if (Clock::current().monotonicSeconds() >= end) return;
      deadline = std::min(deadline, end);
    }
    Waiter w;
    w.idle = true;
    if (draining) {
      world.setIdleMain(&w);
    } else {
      core.parked = &w;
    }
    if (mode == Pump::kUntilIdle) world.setHoldWaiter(&w);
    world.park(lk, w, deadline);
    if (mode == Pump::kUntilIdle) world.setHoldWaiter(nullptr);
    core.parked = nullptr;
    if (draining) world.setIdleMain(nullptr);
  }
}

// The global pool; never destroyed, its threads run until the process ends.
struct Pool {
  bool started = false;                    // guarded by the world lock
  std::deque<std::function<void()>> work;  // guarded by the world lock
  std::deque<Waiter*> idle;                // guarded by the world lock
  std::vector<std::thread> threads;
};

Pool& pool() {
  static auto* p = new Pool;
  return *p;
}

void runPoolThread() {
  World& world = World::instance();
  world.enterParticipant();
  tlsLabel = &kGlobalLabel;
  Pool& p = pool();
  std::unique_lock<std::mutex> lk(world.mutex());
  for (;;) {
    if (p.work.empty()) {
      Waiter w;
      p.idle.push_back(&w);
      world.park(lk, w);
      continue;
    }
    std::function<void()> fn = std::move(p.work.front());
    p.work.pop_front();
    lk.unlock();
    fn();
    fn = nullptr;
    lk.lock();
  }
}

}  // namespace

const std::shared_ptr<DispatchQueue>& LazyDispatchQueue::get() const {
  std::call_once(made_, [this] { queue_ = DispatchQueue::create(label_); });
  return queue_;
}

std::shared_ptr<DispatchQueue> DispatchQueue::create(std::string label) {
  gQueueMade.store(true, std::memory_order_release);
  if (drained()) {
    auto core = std::make_shared<QueueCore>(std::move(label), QueueKind::kDrained);
    std::lock_guard<std::mutex> lock(World::instance().mutex());
    queueDrain().add(core);
    return std::shared_ptr<DispatchQueue>(new DispatchQueue(core));
  }
  auto core = std::make_shared<QueueCore>(std::move(label), QueueKind::kThread);
  World::instance().addParticipant();
  core->thread = std::thread(runQueueThread, core);
  return std::shared_ptr<DispatchQueue>(new DispatchQueue(core));
}

DispatchQueue::DispatchQueue(std::shared_ptr<QueueCore> core) : core_(std::move(core)) {}

DispatchQueue::~DispatchQueue() {
  if (core_->kind == QueueKind::kThread || core_->kind == QueueKind::kDrained) stop();
}

void DispatchQueue::stop() {
  World& world = World::instance();
  std::unique_lock<std::mutex> lk(world.mutex());
  core_->stopping = true;
  if (core_->kind == QueueKind::kDrained) {
    // No thread to wait for: a closure of it still on the stack finishes on
    // its own, and what is pending is dropped outside the lock.
    queueDrain().remove(core_.get());
    auto dropped = std::move(core_->work);
    auto droppedTimers = std::move(core_->timers);
    core_->work.clear();
    core_->timers.clear();
    lk.unlock();
    return;
  }
  if (core_->parked != nullptr) world.wake(*core_->parked);
  if (tlsQueue == core_.get()) {
    // Destroyed by its own closure: the thread ends after that closure returns.
    lk.unlock();
    core_->thread.detach();
    return;
  }
  while (!core_->exited) {
    Waiter w;
    core_->exitWaiter = &w;
    world.park(lk, w);
    core_->exitWaiter = nullptr;
  }
  lk.unlock();
  core_->thread.join();
}

void DispatchQueue::async(std::function<void()> work) {
  if (!work) return;
  World& world = World::instance();
  std::unique_lock<std::mutex> lk(world.mutex());
  if (core_->stopping) {
    lk.unlock();
    return;  // `work` is dropped outside the lock
  }
  enqueue(*core_, std::move(work));
  wakeRunner(world, *core_);
}

void DispatchQueue::barrierAsync(std::function<void()> work) { async(std::move(work)); }

void DispatchQueue::after(double seconds, std::function<void()> work) {
  if (!work) return;
  World& world = World::instance();
  std::unique_lock<std::mutex> lk(world.mutex());
  if (core_->stopping) {
    lk.unlock();
    return;
  }
  double due = Clock::current().monotonicSeconds() + std::max(seconds, 0.0);
  core_->timers.emplace(std::make_pair(due, core_->nextTimer++), std::move(work));
  // The runner waits for its earliest timer; an earlier one must wake it.
  if (drained() && core_->kind != QueueKind::kThread) {
    world.wakeIdleMain();
  } else if (core_->parked != nullptr && due < core_->parked->deadline) {
    world.wake(*core_->parked);
  }
}

void DispatchQueue::sync(const std::function<void()>& work) {
  if (isCurrent()) refuse("DispatchQueue::sync called on its own queue \"" + core_->label + "\": it would deadlock");
  World& world = World::instance();
  Waiter w;
  bool done = false;
  std::unique_lock<std::mutex> lk(world.mutex());
  enqueue(*core_, [&work, &w, &done, &world] {
    work();
    std::lock_guard<std::mutex> lock(world.mutex());
    done = true;
    world.wake(w);
  });
  wakeRunner(world, *core_);
  while (!done) world.park(lk, w);
}

const std::string& DispatchQueue::label() const { return core_->label; }

bool DispatchQueue::isCurrent() const {
  return core_->kind == QueueKind::kMain ? isMainThread() : tlsQueue == core_.get();
}

std::string DispatchQueue::currentLabel() {
  if (tlsLabel != nullptr) return *tlsLabel;
  return isMainThread() ? kMainLabel : std::string();
}

DispatchQueue& mainQueue() {
  static auto* queue = new DispatchQueue(mainCore());
  return *queue;
}

bool isMainThread() {
  // In single-threaded dispatch the main thread runs other queues' work too.
  return detail::onMainThread() && (tlsQueue == nullptr || tlsQueue == mainCore().get());
}

void useSingleThreadedDispatch() {
  if (!detail::onMainThread() || drained()) refuse("single-threaded dispatch is chosen once, on the main thread");
  World& world = World::instance();
  std::lock_guard<std::mutex> lock(world.mutex());
  if (gQueueMade.load(std::memory_order_acquire) || pool().started)
    refuse("single-threaded dispatch is chosen before any queue or pool work exists");
  QueueDrain& drain = queueDrain();
  drain.add(mainCore());
  drain.add(drainedPoolCore());
  mainCore()->depth = 1;
  world.setDrain(&drain);
  gDrained.store(true, std::memory_order_release);
}

bool singleThreadedDispatch() { return drained(); }

void runUntilIdle() { pumpMain(Pump::kUntilIdle, 0); }

void runFor(double seconds) {
  double end = Clock::current().monotonicSeconds() + std::max(seconds, 0.0);
  pumpMain(Pump::kUntilDeadline, end);
  pumpMain(Pump::kUntilIdle, 0);
}

void setMainLoopTurnEndHook(std::function<void()> hook) { turnEndHook() = std::move(hook); }

void runMainLoop() { pumpMain(Pump::kUntilStopped, 0); }

void stopMainLoop() {
  World& world = World::instance();
  std::lock_guard<std::mutex> lock(world.mutex());
  QueueCore& core = *mainCore();
  core.stopRequested = true;
  wakeRunner(world, core);
}

bool mainQueueIsIdle() {
  if (!isMainThread()) refuse("mainQueueIsIdle is asked on the main thread only");
  World& world = World::instance();
  std::lock_guard<std::mutex> lock(world.mutex());
  const QueueCore& core = *mainCore();
  if (!core.work.empty()) return false;
  if (!core.timers.empty() && core.timers.begin()->first.first <= Clock::current().monotonicSeconds()) return false;
  return world.onlyCallerRunning();
}

void globalAsync(std::function<void()> work) {
  if (!work) return;
  World& world = World::instance();
  if (drained()) {
    std::lock_guard<std::mutex> lock(world.mutex());
    enqueue(*drainedPoolCore(), std::move(work));
    world.wakeIdleMain();
    return;
  }
  Pool& p = pool();
  std::lock_guard<std::mutex> lock(world.mutex());
  if (!p.started) {
    p.started = true;
    for (int i = 0; i < kPoolThreads; ++i) {
      world.addParticipantLocked();
      p.threads.emplace_back(runPoolThread);
    }
  }
  p.work.push_back(std::move(work));
  while (!p.idle.empty()) {
    Waiter* w = p.idle.front();
    p.idle.pop_front();
    if (world.wake(*w)) break;
  }
}

}  // namespace platform
