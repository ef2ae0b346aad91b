#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

namespace platform::ui {

// Calls back on the main queue at every screen frame: the instants that are
// whole multiples of 1/60 s of the clock's monotonic time (every n-th one
// with frameInterval n). On a virtual clock runFor moves through the frames;
// runUntilIdle never does.
//
// The main loop holds a running link strongly until it is invalidated or paused; the
// link holds its target weakly and invalidates itself at the first frame
// after the target is gone, so it never keeps a widget alive. Main thread only.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
 public:
  static constexpr double kFrameDuration = 1.0 / 60.0;
  using Callback = std::function<void(DisplayLink&)>;

  // Starts at once: the first call comes at the next frame instant.
  static std::shared_ptr<DisplayLink> create(std::weak_ptr<void> target, Callback callback, int frameInterval = 1);

  // The frame instant of the current call (media time).
  double timestamp() const { return timestamp_; }
  double duration() const { return kFrameDuration * frameInterval_; }
  bool isPaused() const { return paused_; }
  // A paused link keeps its place but is not called, and it waits for no
  // frame meanwhile, so the main queue can go idle under it; resumed, it is
  // called again from the next of its frame instants.
  void setPaused(bool paused);
  bool isValid() const { return valid_; }
  void invalidate();

  // Private to create().
  DisplayLink(std::weak_ptr<void> target, Callback callback, int frameInterval);

 private:
  void schedule(int64_t frame);
  void fire(int64_t frame);

  std::weak_ptr<void> target_;
  Callback callback_;
  int frameInterval_;
  double timestamp_ = 0;
  bool paused_ = false;
  bool valid_ = true;
  bool frameAwaited_ = false;  // a frame is on the main queue
  int64_t placeFrame_ = 0;     // the frame last due, the link's place on the frame grid
};

// A timer on the main queue: fires `interval` seconds after it was added to
// the main run loop and, when repeating, at every further multiple of the
// interval from then (no drift); a repeating timer that fell behind skips the
// firings it missed. Held by the main loop while it is scheduled and valid
// (until invalidated, or after its one firing); the target is weak, and a
// timer whose target is gone invalidates itself. Main thread only.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;
  // A fire date that never comes.
  static constexpr double kDistantFuture = std::numeric_limits<double>::infinity();

  // An interval that is not positive counts as 0.1 ms, as the platform does.
  // Made and added to the main run loop at once.
  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, std::weak_ptr<void> target, Callback callback);
  // Made but not scheduled: it fires only once added to the main run loop.
  static std::shared_ptr<Timer> timerWithTimeInterval(double interval, bool repeats, std::weak_ptr<void> target,
                                                      Callback callback);

  // Schedules the timer: its first firing comes `interval` after now, or at
  // the fire date set before. An invalid timer or one scheduled already:
  // nothing.
  void addToMainRunLoop();
  bool isScheduled() const { return scheduled_; }
  // Calls the callback now, whether scheduled or not, without changing when
  // it fires next; a timer that does not repeat is invalidated by it. An
  // invalid timer, or one whose target is gone (which invalidates it): nothing.
  void fire();
  // The next firing, in media time (currentMediaTime): now or earlier fires
  // at the next turn of the main loop, kDistantFuture never until it is set
  // again; a repeating timer goes on every interval from that date. A date
  // that is not a number is refused with a console line.
  void setFireDate(double mediaTime);
  double fireDate() const;

  double interval() const { return interval_; }
  bool isValid() const { return valid_; }
  void invalidate();

  // Private to the makers.
  Timer(double interval, bool repeats, std::weak_ptr<void> target, Callback callback);

 private:
  void schedule();
  void fireScheduled(uint64_t generation);
  double due() const { return anchor_ + static_cast<double>(steps_) * interval_; }

  double interval_;
  bool repeats_;
  std::weak_ptr<void> target_;
  Callback callback_;
  // The next firing is anchor_ + steps_ × interval_: counting from one
  // anchor keeps a repeating timer on its multiples.
  double anchor_ = 0;
  int64_t steps_ = 1;
  bool dateSet_ = false;
  bool scheduled_ = false;
  bool valid_ = true;
  uint64_t generation_ = 0;  // bumped whenever the pending firing is replaced
};

}  // namespace platform::ui
