#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::ui {

// Calls back on the main queue at every screen frame: the instants that are
// whole multiples of 1/60 s of the clock's monotonic time (every n-th one
// with frameInterval n). On a virtual clock runFor moves through the frames;
// runUntilIdle never does.
//
// The main loop holds a running link strongly until it is invalidated; the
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
  // A paused link keeps its place but is not called.
  void setPaused(bool paused) { paused_ = paused; }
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
};

// A timer on the main queue: fires `interval` seconds after it was made and,
// when repeating, at every further multiple of the interval from then (no
// drift). Held by the main loop until invalidated (or after its one firing);
// the target is weak, and a timer whose target is gone invalidates itself.
// Main thread only.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  // An interval that is not positive counts as 0.1 ms, as the platform does.
  static std::shared_ptr<Timer> scheduled(double interval, bool repeats, std::weak_ptr<void> target,
                                          Callback callback);

  double interval() const { return interval_; }
  bool isValid() const { return valid_; }
  void invalidate();

  // Private to scheduled().
  Timer(double interval, bool repeats, std::weak_ptr<void> target, Callback callback);

 private:
  void schedule();

  double interval_;
  bool repeats_;
  std::weak_ptr<void> target_;
  Callback callback_;
  double start_ = 0;
  int64_t fired_ = 0;
  bool valid_ = true;
};

}  // namespace platform::ui
