#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class DispatchQueue;

// A timer whose handler runs on a queue: a serial DispatchQueue, or the
// global pool. It is made suspended; setTimer says when it first fires
// (0: now) and how often after that, and resume() lets it run. Firings come
// at start + k × interval on the clock, one handler call at a time: the next
// firing is set up once the handler returned, and one that fell behind
// skips the firings it missed. While suspended it does not fire; a firing
// that fell due meanwhile comes once, at the resume.
//
// resume() is balanced against suspend() (the source starts with one
// suspension): a resume that finds the source running is refused with a
// console line, where the platform would crash. cancel() is for good: no
// handler call starts after it, and the one running is not interrupted.
// Destroying the source cancels it, so a source never outlives its owner
// and nothing of it is left pending on a queue.
//
// Every member may be called from any thread.
class DispatchTimerSource : public std::enable_shared_from_this<DispatchTimerSource> {
 public:
  // On `queue`, or on the global pool when it is null.
  static std::shared_ptr<DispatchTimerSource> create(std::shared_ptr<DispatchQueue> queue);
  ~DispatchTimerSource();
  DispatchTimerSource(const DispatchTimerSource&) = delete;
  DispatchTimerSource& operator=(const DispatchTimerSource&) = delete;

  // The first firing `start` seconds from now (0 or less: now), then every
  // `interval` seconds; an interval that is not positive and finite fires
  // once. The leeway is taken and unused: firings come at their instants.
  // Replaces an earlier timer, also while running.
  void setTimer(double start, double interval, double leeway);
  void setEventHandler(std::function<void()> handler);

  void resume();
  void suspend();
  void cancel();
  bool isSuspended() const;
  bool isCancelled() const;

  // Private to create().
  explicit DispatchTimerSource(std::shared_ptr<DispatchQueue> queue);

 private:
  // With the mutex held: puts the next firing on the queue, if any is due.
  void scheduleLocked();
  void fire(uint64_t generation);

  const std::shared_ptr<DispatchQueue> queue_;
  mutable std::mutex mutex_;  // guards the members below
  std::function<void()> handler_;
  bool timerSet_ = false;
  double anchor_ = 0;  // monotonic seconds of the first firing
  double interval_ = 0;
  int64_t steps_ = 0;  // the next firing is anchor_ + steps_ × interval_
  int suspensions_ = 1;
  bool cancelled_ = false;
  bool handlerRunning_ = false;
  uint64_t generation_ = 0;  // bumped whenever the pending firing is replaced
};

}  // namespace platform
