/*
 * Draws a ring from two stroked layers and animates it either with a single layer animation or
 * with a timer that moves the stroke in small steps. For the timed run, startAnimation() arms the
 * source, tick() counts the time left on the source's queue, and step() and finish() change the
 * layers on the main queue. The two sides share only the Timing block, whose atomics let the main
 * thread set and read values while ticks run. The total time has to be set before the start,
 * because it is zero by default and the first tick would then end the run.
 */
#include "screens/training/KVCircleProgress.h"

#include <cmath>
#include <numbers>

#include "platform/Dispatch.h"
#include "platform/DispatchTimerSource.h"
#include "platform/ui/Animation.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::Color;

namespace {

// The tint a new ring's stroke has before its progress colour replaces it.
constexpr Color kSystemBlue{0, 122.0 / 255, 1, 1};

}  // namespace

KVCircleProgress::KVCircleProgress(const platform::ui::Rect& frame) : View(frame) {
  progressColor_ = kSystemBlue;
  setBackgroundColor(Color::clear());
  trackLayer_->setStrokeColor(trackTintColor_);
  trackLayer_->setFillColor(Color::clear());
  trackLayer_->setFrame(bounds());
  trackLayer_->setStrokeStart(0);
  trackLayer_->setStrokeEnd(1);
  progressLayer_->setStrokeColor(progressColor_);
  progressLayer_->setFillColor(Color::clear());
  progressLayer_->setFrame(bounds());
  progressLayer_->setLineCap(platform::graphics::LineCap::round);
  progressLayer_->setStrokeStart(0);
  // This call also builds the track's path, and setType() below builds the progress path, so both
  // layers are drawable once the constructor returns.
  setProgressWidth(2);
  layer()->addSublayer(trackLayer_);
  layer()->addSublayer(progressLayer_);
  setType(0);
  setProgressColor(UIColorExtension::colorWithHEXStrAlpha(kDefaultProgressHex, 1));
}

KVCircleProgress::~KVCircleProgress() = default;

void KVCircleProgress::setType(uint64_t type) {
  type_ = type;
  // Type 0 starts with nothing drawn; the other types start with the whole ring, which step() then
  // takes away from its start.
  progressLayer_->setStrokeEnd(type == 0 ? 0 : 1);
  buildProgressPath();
}

void KVCircleProgress::setProgressColor(const Color& color) {
  progressColor_ = color;
  progressLayer_->setStrokeColor(color);
}

void KVCircleProgress::setTrackTintColor(const Color& color) {
  trackTintColor_ = color;
  trackLayer_->setStrokeColor(color);
}

void KVCircleProgress::setProgressWidth(double width) {
  progressWidth_ = width;
  progressLayer_->setLineWidth(width);
  trackLayer_->setLineWidth(width);
  buildTrackPath();
}

void KVCircleProgress::setTotalTime(double seconds) {
  timing_->total = seconds;
  timing_->residual = seconds;
}

void KVCircleProgress::buildTrackPath() {
  trackPath_ = platform::graphics::Path::ellipseInRect(
      platform::ui::Rect::make(0, 0, bounds().size.width, bounds().size.height));
  trackLayer_->setPath(trackPath_);
}

void KVCircleProgress::buildProgressPath() {
  const double w = bounds().size.width, h = bounds().size.height;
  constexpr double pi = std::numbers::pi;
  platform::graphics::Path path;
  if (type_ == 0) {
    // Both arcs make one full turn from the top, since -pi/2 and 3pi/2 are the same point, so a
    // stroke position of 0.25 is a quarter of the ring. The radius comes from the width alone, so
    // the arc follows the track's ellipse only in a square view.
    path.addArc({w / 2, h / 2}, w / 2, -pi / 2, 3 * pi / 2, true);
  } else {
    path.addArc({w / 2, h / 2}, w / 2, 3 * pi / 2, -pi / 2, false);
  }
  progressPath_ = path;
  progressLayer_->setPath(std::move(path));
}

void KVCircleProgress::setProgressAnimated(double progress, bool animated) {
  progress_ = progress;
  progressLayer_->setStrokeEnd(progress);
  if (animated) startAnimationWithDurationTime(1);
}

void KVCircleProgress::startAnimationWithDurationTime(int64_t duration) {
  progress_ = 1;
  progressLayer_->setStrokeEnd(1);
  addDecreaseAnimationFromValueToValueDurationTime(1, 0, duration);
}

void KVCircleProgress::startAnimationWithProgressDurationTime(double progress, int64_t duration) {
  progress_ = progress;
  progressLayer_->setStrokeEnd(progress);
  addDecreaseAnimationFromValueToValueDurationTime(progress, 0, duration);
}

void KVCircleProgress::addDecreaseAnimationFromValueToValueDurationTime(double fromValue, double toValue,
                                                                        int64_t duration) {
  auto animation = platform::ui::BasicAnimation::withKeyPath("strokeEnd");
  animation->duration = static_cast<double>(duration);
  animation->timingFunction = platform::ui::TimingFunction::easeInEaseOut();
  // Going through float rounds the value to single precision: 0.1 reaches the animation as about
  // 0.10000000149.
  animation->fromValue = static_cast<double>(static_cast<float>(fromValue));
  animation->toValue = static_cast<double>(static_cast<float>(toValue));
  animation->autoreverses = false;
  progressLayer_->addAnimation(animation, kAnimationKey);
}

void KVCircleProgress::startAnimation() {
  if (!source_) source_ = platform::DispatchTimerSource::create(nullptr);
  // The source is made once and not replaced, so after finish() has been reached a further start
  // stops here.
  if (!automatically_ || source_->isCancelled()) return;
  std::weak_ptr<KVCircleProgress> view = weakSelfAs<KVCircleProgress>();
  std::weak_ptr<platform::DispatchTimerSource> source = source_;
  // The timer takes its period here, so a later setProgressInterval() does not change its pace
  // until the next start.
  source_->setTimer(0, timing_->interval, 0);
  // The handler owns the timing but holds the view and the source weakly: a strong source would
  // keep itself alive through its own handler, and a strong view could be released off the main
  // thread.
  source_->setEventHandler([timing = timing_, view, source] { tick(*timing, view, source); });
  // ticking_ keeps resumes and suspends strictly alternating, because a source counts its
  // suspensions and must not be resumed twice.
  if (!ticking_) {
    ticking_ = true;
    source_->resume();
  }
}

void KVCircleProgress::pauseAnimation() {
  if (!automatically_ || !source_ || !ticking_) return;
  ticking_ = false;
  source_->suspend();
}

void KVCircleProgress::resumeAnimation() {
  if (!automatically_ || !source_ || ticking_ || source_->isCancelled()) return;
  ticking_ = true;
  source_->resume();
}

void KVCircleProgress::tick(Timing& timing, const std::weak_ptr<KVCircleProgress>& view,
                            const std::weak_ptr<platform::DispatchTimerSource>& source) {
  const double interval = timing.interval;
  // The time left is a sum of intervals taken away: rounding must not add a
  // step (3 s of 0.1 s steps are 30).
  if (timing.residual > interval * 1e-6) {
    // One step's share of the ring: 0.1 s of 3 s is 1/30, so 30 steps cover it all. A total of
    // zero does not get this far, since the time left is then zero too.
    const double by = interval / timing.total;
    platform::mainQueue().async([view, by] {
      if (auto self = view.lock()) self->step(by);
    });
    timing.residual = timing.residual - interval;
    return;
  }
  // Cancelling stops further ticks at once, while finish() is queued behind the steps already
  // posted and so runs after the last of them.
  if (auto ended = source.lock()) ended->cancel();
  platform::mainQueue().async([view] {
    if (auto self = view.lock()) self->finish();
  });
}

void KVCircleProgress::step(double by) {
  // Only the layer moves; progress_ keeps the value last set, so progress() does not follow the
  // timed run.
  if (type_ == 0) {
    progressLayer_->setStrokeEnd(progressLayer_->strokeEnd() + by);
  } else {
    progressLayer_->setStrokeStart(progressLayer_->strokeStart() + by);
  }
  if (auto told = delegate.lock()) told->circleProgressDidProgress(*this);
}

void KVCircleProgress::finish() {
  ticking_ = false;
  // Sets the exact end value, as 30 additions of 1/30 may miss 1 by a rounding error.
  progressLayer_->setStrokeEnd(type_ == 0 ? 1 : 0);
  if (auto told = delegate.lock()) told->circleProgressDidFinishedProgress(*this);
}
