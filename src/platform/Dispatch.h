#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

namespace detail {
struct QueueCore;
}

// A named serial queue. A queue made with create() runs its work on its own
// thread, one closure at a time, in the order posted; mainQueue() is run by the
// main thread (runMainLoop in the executable, runUntilIdle/runFor in tests).
//
// Every member may be called from any thread. Destroying a queue stops its
// thread once the closure in progress returns (waiting for it, as idle) and drops
// the work and timers still pending. A closure that drops the last reference to
// its own queue is allowed: the thread then ends on its own.
class DispatchQueue {
 public:
  static std::shared_ptr<DispatchQueue> create(std::string label);
  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  void async(std::function<void()> work);
  // Runs `work` on the queue and returns after it; the caller counts as idle
  // meanwhile. Calling sync on the queue one is running on would deadlock: it
  // is refused with a console line and the process aborts.
  void sync(const std::function<void()>& work);
  // A serial queue runs everything in order, so a barrier is an async.
  void barrierAsync(std::function<void()> work);
  // Posts `work` after `seconds` of clock time; due timers join the queue in
  // order of due time, ties in the order they were set.
  void after(double seconds, std::function<void()> work);

  const std::string& label() const;
  bool isCurrent() const;
  // The label of the queue running the caller: "main" on the main thread, ""
  // on a thread that is no queue's.
  static std::string currentLabel();

 private:
  friend DispatchQueue& mainQueue();
  explicit DispatchQueue(std::shared_ptr<detail::QueueCore> core);
  void stop();

  std::shared_ptr<detail::QueueCore> core_;
};

// A serial queue made on its first use, so that an owner which may never post
// work (a screen's model that reads only stored data) starts no thread. Any
// thread may ask for it.
class LazyDispatchQueue {
 public:
  explicit LazyDispatchQueue(std::string label) : label_(std::move(label)) {}
  const std::shared_ptr<DispatchQueue>& get() const;

 private:
  std::string label_;
  mutable std::once_flag made_;
  mutable std::shared_ptr<DispatchQueue> queue_;
};

// The main queue: work posted to it runs on the main thread while the main thread
// pumps it.
DispatchQueue& mainQueue();
// True on the thread that started the process.
bool isMainThread();

// Test pumps; main thread only.
//
// runUntilIdle runs main-queue work (timers due now included) until the main
// queue has nothing runnable and every participant is idle or asleep with no
// ExternalWork in flight. It never moves a virtual clock: timers due later stay
// pending. On the real clock it returns as soon as the same holds.
void runUntilIdle();
// runFor pumps for `seconds` of clock time: on a virtual clock, time moves from
// deadline to deadline (each queue's timers fire at their instant, in order) up
// to now + seconds, then it settles as runUntilIdle does at that instant.
void runFor(double seconds);

// Runs on the main thread at the end of every turn of the main loop: after
// main-queue work ran and before the loop waits, moves time or returns from
// runUntilIdle and runFor. The UI's layout, display and animation passes use
// it. One hook per process; null removes it.
void setMainLoopTurnEndHook(std::function<void()> hook);

// The executable's run loop (main thread): runs main-queue work until
// stopMainLoop is called from any thread.
void runMainLoop();
void stopMainLoop();

// The global concurrent pool: a few participant threads for short jobs. Labels
// there read "global". Work still pending at process exit is dropped.
void globalAsync(std::function<void()> work);

// Single-threaded dispatch, for a process that runs one short input after
// another (a fuzz target) and wants neither thread hand-offs nor their
// interleavings: every queue made from then on and the global pool run their
// work on the main thread while it pumps (runUntilIdle, runFor, runMainLoop)
// or waits (sync, Semaphore, Event, Once, sleepFor). A wait on the main
// thread does not block: it runs whatever is runnable, in the order it became
// so, and on a virtual clock moves time to the next timer, until it is over.
// A serial queue still runs one closure at a time: while one of its closures
// waits lower on the stack its other work waits too, and main-queue work runs
// only while the main thread pumps. So a wait ends only by work that is not
// itself waiting lower on the stack; one that nothing left can end (a sync
// onto such a queue, a semaphore nothing pending signals) is refused with a
// console line and the process aborts. isMainThread() is true on the main
// thread except while it runs another queue's or the pool's work.
//
// Chosen once, on the main thread, before any queue or pool work exists;
// refused otherwise. Threads outside the world (transports, sockets) may
// still post: their work waits for the main thread's next pump or wait.
void useSingleThreadedDispatch();
bool singleThreadedDispatch();

}  // namespace platform
