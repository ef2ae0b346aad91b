#include "platform/ui/DisplayLink.h"

#include <algorithm>
#include <cmath>

#include "platform/Dispatch.h"
#include "platform/ui/LayerValue.h"

namespace platform::ui {

std::shared_ptr<DisplayLink> DisplayLink::create(std::weak_ptr<void> target, Callback callback, int frameInterval) {
  auto link = std::make_shared<DisplayLink>(std::move(target), std::move(callback), frameInterval);
  // The first frame instant after now.
  const auto now = static_cast<int64_t>(std::floor(currentMediaTime() / kFrameDuration));
  link->schedule(now + link->frameInterval_);
  return link;
}

DisplayLink::DisplayLink(std::weak_ptr<void> target, Callback callback, int frameInterval)
    : target_(std::move(target)), callback_(std::move(callback)), frameInterval_(std::max(frameInterval, 1)) {}

void DisplayLink::schedule(int64_t frame) {
  const double at = static_cast<double>(frame) * kFrameDuration;
  // The queue holds the link until it stops.
  std::shared_ptr<DisplayLink> self = shared_from_this();
  mainQueue().after(at - currentMediaTime(), [self, frame] { self->fire(frame); });
}

void DisplayLink::fire(int64_t frame) {
  if (!valid_) return;
  if (target_.expired()) {
    invalidate();
    return;
  }
  timestamp_ = static_cast<double>(frame) * kFrameDuration;
  schedule(frame + frameInterval_);
  if (!paused_ && callback_) callback_(*this);
}

void DisplayLink::invalidate() {
  valid_ = false;
  callback_ = nullptr;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::weak_ptr<void> target,
                                        Callback callback) {
  auto timer = std::make_shared<Timer>(interval, repeats, std::move(target), std::move(callback));
  timer->start_ = currentMediaTime();
  timer->schedule();
  return timer;
}

Timer::Timer(double interval, bool repeats, std::weak_ptr<void> target, Callback callback)
    : interval_(std::isfinite(interval) && interval > 0 ? interval : 0.0001),
      repeats_(repeats),
      target_(std::move(target)),
      callback_(std::move(callback)) {}

void Timer::schedule() {
  const double at = start_ + static_cast<double>(fired_ + 1) * interval_;
  std::shared_ptr<Timer> self = shared_from_this();
  mainQueue().after(at - currentMediaTime(), [self] {
    if (!self->valid_) return;
    if (self->target_.expired()) {
      self->invalidate();
      return;
    }
    ++self->fired_;
    if (self->repeats_) self->schedule();
    Callback callback = self->callback_;
    if (!self->repeats_) self->invalidate();
    if (callback) callback(*self);
  });
}

void Timer::invalidate() {
  valid_ = false;
  callback_ = nullptr;
}

}  // namespace platform::ui
