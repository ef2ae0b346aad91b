/*
 * Shows progress with two layers: a full-size track and, above it, a bar as wide as the stored
 * fraction of the view. Progress, layout and frame changes all go through show, which works out
 * both from the bounds.
 */
#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/Console.h"
#include "platform/ui/detail/LayerMotion.h"

namespace platform::ui {

ProgressView::ProgressView(const Rect& frame) : View(frame), track_(Layer::create()), bar_(Layer::create()) {
  track_->name = "track";
  bar_->name = "bar";
  // The bar grows from its left edge.
  bar_->setAnchorPoint({0, 0});
  layer()->addSublayer(track_);
  layer()->addSublayer(bar_);
  show(0);
}

void ProgressView::setProgress(double progress, bool animated) {
  // Checked before the clamp, which cannot bring NaN into range.
  if (!std::isfinite(progress)) {
    Console::write("ProgressView: refused a progress that is not finite");
    return;
  }
  progress = std::clamp(progress, 0.0, 1.0);
  if (progress == progress_) return;
  progress_ = progress;
  show(animated ? kProgressDuration : 0);
}

void ProgressView::show(double duration) {
  const Size size = bounds().size;
  detail::moveLayer(*track_, "bounds", Rect::make(0, 0, size.width, size.height), 0);
  detail::moveLayer(*track_, "position", Point{size.width / 2, size.height / 2}, 0);
  detail::moveLayer(*track_, "backgroundColor", trackTintColor, 0);
  detail::moveLayer(*bar_, "backgroundColor", progressTintColor, 0);
  // Only this width takes the duration: progress 0.25 in a 200-point view gives 50.
  detail::moveLayer(*bar_, "bounds", Rect::make(0, 0, size.width * progress_, size.height), duration);
}

void ProgressView::layoutSubviews() {
  View::layoutSubviews();
  // A bar still animating is left alone, since show(0) asks for the end width with no duration.
  if (bar_->animationKeys().empty()) show(0);
}

}  // namespace platform::ui
