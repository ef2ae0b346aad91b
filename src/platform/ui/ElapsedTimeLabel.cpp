#include "platform/ui/ElapsedTimeLabel.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "platform/ui/DisplayLink.h"
#include "platform/ui/LayerValue.h"

namespace platform::ui {
namespace {

// Clock seconds far from zero leave a tick a few ulps short of the second it
// was armed for; within this much it is on that second, or it would show the
// one before and re-arm itself at the same instant for ever.
constexpr double kSlack = 1e-6;

double wholeSeconds(double seconds) { return std::floor(seconds + kSlack); }

}  // namespace

ElapsedTimeLabel::ElapsedTimeLabel(const Rect& frame) : Label(frame) { show(); }

ElapsedTimeLabel::~ElapsedTimeLabel() {
  if (tick_) tick_->invalidate();
}

std::string ElapsedTimeLabel::textForSeconds(double seconds) {
  const auto whole = std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(wholeSeconds(seconds)) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

double ElapsedTimeLabel::elapsed() const { return running_ ? counted_ + (currentMediaTime() - startedAt_) : counted_; }

void ElapsedTimeLabel::start() {
  if (running_) return;
  running_ = true;
  startedAt_ = currentMediaTime();
  scheduleTick();
}

void ElapsedTimeLabel::pause() {
  if (!running_) return;
  counted_ = elapsed();
  running_ = false;
  if (tick_) tick_->invalidate();
  tick_.reset();
  show();
}

void ElapsedTimeLabel::reset() {
  counted_ = 0;
  startedAt_ = currentMediaTime();
  if (running_) scheduleTick();
  show();
}

void ElapsedTimeLabel::show() { setText(textForSeconds(elapsed())); }

void ElapsedTimeLabel::scheduleTick() {
  if (tick_) tick_->invalidate();
  const double counted = elapsed();
  const double untilNext = wholeSeconds(counted) + 1 - counted;
  std::weak_ptr<ElapsedTimeLabel> weak = weakSelfAs<ElapsedTimeLabel>();
  tick_ = Timer::scheduled(untilNext, false, weak, [weak](Timer&) {
    auto self = weak.lock();
    if (!self || !self->running_) return;
    self->show();
    self->scheduleTick();
  });
}

}  // namespace platform::ui
