/*
 * Runs frame callbacks and timers as delayed blocks on the main queue. Each pending block holds
 * its object strongly, while the target is held weakly and checked when the block runs. A display
 * link counts in whole frames of the media clock and a timer in whole steps from an anchor, so
 * late blocks do not add up to drift. Queued blocks are not withdrawn: a block that no longer
 * applies runs and finds that out from the object's state.
 */
#include "platform/ui/DisplayLink.h"

#include <algorithm>
#include <cmath>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/LayerValue.h"

namespace platform::ui {

std::shared_ptr<DisplayLink> DisplayLink::create(std::weak_ptr<void> target, Callback callback, int frameInterval) {
  auto link = std::make_shared<DisplayLink>(std::move(target), std::move(callback), frameInterval);
  // The first frame instant after now.
  const auto now = static_cast<int64_t>(std::floor(currentMediaTime() / kFrameDuration));
  // At 1.01 s the clock is in frame 60, so interval 1 starts at frame 61 and interval 2 at frame
  // 62.
  link->schedule(now + link->frameInterval_);
  return link;
}

DisplayLink::DisplayLink(std::weak_ptr<void> target, Callback callback, int frameInterval)
    : target_(std::move(target)), callback_(std::move(callback)), frameInterval_(std::max(frameInterval, 1)) {}

void DisplayLink::schedule(int64_t frame) {
  const double at = static_cast<double>(frame) * kFrameDuration;
  // The queue holds the link until it stops.
  std::shared_ptr<DisplayLink> self = shared_from_this();
  frameAwaited_ = true;
  mainQueue().after(at - currentMediaTime(), [self, frame] { self->fire(frame); });
}

void DisplayLink::fire(int64_t frame) {
  frameAwaited_ = false;
  if (!valid_) return;
  if (target_.expired()) {
    invalidate();
    return;
  }
  // Noted even when paused, since setPaused() counts on from this frame.
  placeFrame_ = frame;
  // A paused link stops asking for frames; resuming asks again.
  if (paused_) return;
  timestamp_ = static_cast<double>(frame) * kFrameDuration;
  // Counted from the frame due, not from the clock, so a late call does not shift the grid.
  schedule(frame + frameInterval_);
  if (callback_) callback_(*this);
}

void DisplayLink::setPaused(bool paused) {
  paused_ = paused;
  // A frame still on the queue carries the link on by itself; asking again here would start a
  // second chain of calls.
  if (paused_ || !valid_ || frameAwaited_) return;
  // The next of the link's own frames after now: it keeps its place.
  const auto now = static_cast<int64_t>(std::floor(currentMediaTime() / kFrameDuration));
  const int64_t behind = now - placeFrame_;
  // With place 100, interval 3 and now 104, behind is 4, so two intervals are added and the link
  // goes on at 106.
  schedule(placeFrame_ + (behind / frameInterval_ + 1) * frameInterval_);
}

void DisplayLink::invalidate() {
  valid_ = false;
  callback_ = nullptr;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::weak_ptr<void> target, Callback callback) {
  auto timer = timerWithTimeInterval(interval, repeats, std::move(target), std::move(callback));
  timer->addToMainRunLoop();
  return timer;
}

std::shared_ptr<Timer> Timer::timerWithTimeInterval(double interval, bool repeats, std::weak_ptr<void> target,
                                                    Callback callback) {
  return std::make_shared<Timer>(interval, repeats, std::move(target), std::move(callback));
}

Timer::Timer(double interval, bool repeats, std::weak_ptr<void> target, Callback callback)
    : interval_(std::isfinite(interval) && interval > 0 ? interval : 0.0001),
      repeats_(repeats),
      target_(std::move(target)),
      callback_(std::move(callback)) {}

void Timer::addToMainRunLoop() {
  if (!valid_ || scheduled_) return;
  scheduled_ = true;
  if (!dateSet_) {
    anchor_ = currentMediaTime();
    steps_ = 1;
  }
  schedule();
}

double Timer::fireDate() const {
  if (!dateSet_ && !scheduled_) return currentMediaTime() + interval_;
  return due();
}

void Timer::setFireDate(double mediaTime) {
  if (std::isnan(mediaTime)) {
    Console::write("Timer: a fire date that is not a number is refused");
    return;
  }
  anchor_ = mediaTime;
  // Zero steps make the date itself the first firing, where addToMainRunLoop() starts one interval
  // after its anchor.
  steps_ = 0;
  dateSet_ = true;
  if (scheduled_) schedule();
}

void Timer::schedule() {
  // Bumped before the early returns, so moving the date to kDistantFuture also cancels the firing
  // already queued.
  const uint64_t generation = ++generation_;
  if (!valid_ || !scheduled_) return;
  const double at = due();
  if (std::isinf(at)) return;
  // The main loop holds the timer until that firing.
  std::shared_ptr<Timer> self = shared_from_this();
  mainQueue().after(at - currentMediaTime(), [self, generation] { self->fireScheduled(generation); });
}

void Timer::fireScheduled(uint64_t generation) {
  if (generation != generation_ || !valid_) return;
  if (target_.expired()) {
    invalidate();
    return;
  }
  if (repeats_) {
    const double now = currentMediaTime();
    // With anchor 10, interval 1 and a firing due at 11 that runs at 13.5, the steps go from 1 to
    // 4: one call now, the next at 14.
    do {
      ++steps_;
    } while (due() <= now);
    schedule();
  }
  // Copied because invalidate() clears the member, here or from within the callback. The next
  // firing is already queued, so a date the callback sets replaces it.
  Callback callback = callback_;
  if (!repeats_) invalidate();
  if (callback) callback(*this);
}

void Timer::fire() {
  if (!valid_) return;
  if (target_.expired()) {
    invalidate();
    return;
  }
  // Held through the callback, which may drop the last other reference.
  std::shared_ptr<Timer> self = shared_from_this();
  Callback callback = callback_;
  if (!repeats_) invalidate();
  if (callback) callback(*this);
}

void Timer::invalidate() {
  valid_ = false;
  ++generation_;
  callback_ = nullptr;
}

}  // namespace platform::ui
