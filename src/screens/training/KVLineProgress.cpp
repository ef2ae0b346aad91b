/*
 * Draws a horizontal bar as two stroked layers that share one path, and moves the upper stroke's
 * end either to a given value or step by step from a timer. The source is made on the first start,
 * and its ticks hop to the main queue, where fillStep moves the stroke. filling_ records whether
 * the source is resumed, which keeps resume and suspend paired.
 */
#include "screens/training/KVLineProgress.h"

#include <algorithm>

#include "platform/Dispatch.h"
#include "platform/DispatchTimerSource.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Screen.h"
#include "ui/style/UIColorExtension.h"

using platform::ui::Color;

KVLineProgress::KVLineProgress(const platform::ui::Rect& frame) : View(frame) {
  const auto screen = platform::ui::Screen::main().bounds().size;
  // The longer side makes the path reach across in either orientation. Stroke ends are fractions
  // of this length, not of the frame's width.
  const double length = std::max(screen.width, screen.height);
  platform::graphics::Path line;
  // With the initial width of 5 the line lies at y 2.5 and its stroke covers 0 to 5. The path is
  // not rebuilt when a width changes, so a new width grows about this same line.
  line.moveTo({0, progressWidth_ / 2});
  line.lineTo({length, progressWidth_ / 2});
  trackColor_ = Color::white().withAlpha(0.6);
  lineTrackLayer_->setPath(line);
  lineTrackLayer_->setLineWidth(trackWidth_);
  lineTrackLayer_->setFillColor(std::nullopt);
  lineTrackLayer_->setStrokeColor(trackColor_);
  progressColor_ = UIColorExtension::colorWithHEXStrAlpha("FA5D25", 1);
  lineProgressLayer_->setPath(line);
  lineProgressLayer_->setLineWidth(progressWidth_);
  lineProgressLayer_->setFillColor(std::nullopt);
  lineProgressLayer_->setStrokeColor(progressColor_);
  lineProgressLayer_->setStrokeEnd(0);
  layer()->addSublayer(lineTrackLayer_);
  layer()->addSublayer(lineProgressLayer_);
}

KVLineProgress::~KVLineProgress() = default;

void KVLineProgress::setProgressAnimated(double progress, bool animated) {
  lineProgressLayer_->setStrokeEnd(progress);
  if (animated) {
    auto animation = platform::ui::BasicAnimation::withKeyPath("strokeEnd");
    animation->duration = 1;
    animation->timingFunction = platform::ui::TimingFunction::easeInEaseOut();
    animation->fromValue = static_cast<double>(static_cast<float>(progress_));
    animation->toValue = static_cast<double>(static_cast<float>(progress));
    animation->autoreverses = false;
    lineProgressLayer_->addAnimation(animation, kAnimationKey);
  }
  // Stored last, because the animation above starts from the old value.
  progress_ = progress;
}

void KVLineProgress::setTrackColor(const Color& color) {
  trackColor_ = color;
  lineTrackLayer_->setStrokeColor(color);
}

void KVLineProgress::setProgressColor(const Color& color) {
  progressColor_ = color;
  lineProgressLayer_->setStrokeColor(color);
}

void KVLineProgress::setTrackWidth(double width) {
  trackWidth_ = width;
  lineTrackLayer_->setLineWidth(width);
}

void KVLineProgress::setProgressWidth(double width) {
  progressWidth_ = width;
  lineProgressLayer_->setLineWidth(width);
}

void KVLineProgress::startAnimation() {
  if (!timer_) timer_ = platform::DispatchTimerSource::create(nullptr);
  if (timer_->isCancelled()) return;
  std::weak_ptr<KVLineProgress> weak = weakSelfAs<KVLineProgress>();
  timer_->setTimer(0, kFillInterval, 0);
  // The layer belongs to the main thread: each tick makes its step there.
  timer_->setEventHandler([weak] {
    platform::mainQueue().async([weak] {
      if (auto self = weak.lock()) self->fillStep();
    });
  });
  if (!filling_) {
    filling_ = true;
    timer_->resume();
  }
}

void KVLineProgress::stopAnimation() {
  if (timer_) timer_->cancel();
  filling_ = false;
}

void KVLineProgress::pauseAnimation() {
  if (!timer_ || !filling_) return;
  filling_ = false;
  timer_->suspend();
}

void KVLineProgress::fillStep() {
  // A tick may already wait on the main queue when the source is cancelled; it is dropped here.
  if (!timer_ || timer_->isCancelled()) return;
  if (lineProgressLayer_->strokeEnd() >= 1) stopAnimation();
  // With totalTime_ 60 a step is 0.1 / 60, about 0.0017, so some 600 ticks fill the bar.
  // totalTime_ starts at 0 and must be positive before the fill starts.
  lineProgressLayer_->setStrokeEnd(lineProgressLayer_->strokeEnd() + kFillInterval / totalTime_);
}
