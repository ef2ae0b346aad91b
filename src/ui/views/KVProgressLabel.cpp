/*
 * Counts the shown number towards a new value, one display-link frame at a time. An animated
 * change records the start time and both end values, and each frame derives the current number
 * from them, so late frames don't slow the count. A plain change ends a running count and writes
 * the number directly.
 */
#include "ui/views/KVProgressLabel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/LayerValue.h"

void KVProgressLabel::setProgressAnimated(int64_t progress, bool animated) {
  if (progress == progress_) return;
  if (!animated) {
    stopDisplayLink();
    progress_ = progress;
    setText(std::to_string(progress));
    return;
  }
  animationStartTime_ = platform::ui::currentMediaTime();
  animationFromValue_ = static_cast<double>(progress_);
  animationToValue_ = static_cast<double>(progress);
  // A running link is kept, so a change made mid-count goes on from the number reached, with a
  // fresh start time. The weak reference keeps the link from owning the label.
  if (!displayLink_) {
    auto weak = weakSelfAs<KVProgressLabel>();
    displayLink_ = platform::ui::DisplayLink::create(weak, [weak](platform::ui::DisplayLink& link) {
      if (auto self = weak.lock()) self->animateProgress(link);
    });
  }
}

void KVProgressLabel::animateProgress(platform::ui::DisplayLink& link) {
  // Without a positive duration the change is over at once (no 0/0).
  const double t = animationDuration_ > 0 ? (link.timestamp() - animationStartTime_) / animationDuration_ : 1.0;
  // Written as a negation so that a NaN also ends the count.
  if (!(t < 1)) {
    stopDisplayLink();
    progress_ = static_cast<int64_t>(animationToValue_);
  } else {
    // Fractions are cut towards zero: from 0 to 10 at t = 0.37 gives 3.7, hence 3.
    progress_ = static_cast<int64_t>(std::trunc(animationFromValue_ + t * (animationToValue_ - animationFromValue_)));
  }
  show();
}

void KVProgressLabel::show() {
  const auto end = static_cast<int64_t>(animationToValue_);
  const int64_t shown = isReverse_ ? std::max(progress_, end) : std::min(progress_, end);
  setText(std::to_string(shown));
}

void KVProgressLabel::stopDisplayLink() {
  if (!displayLink_) return;
  displayLink_->invalidate();
  displayLink_ = nullptr;
}
