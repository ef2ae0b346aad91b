/*
 * Draws a ring-shaped progress indicator: a full track in its own layer, an arc filled with a
 * gradient, and an optional knob at the arc's end. The setters store a value and ask for a redraw,
 * and drawRect works out the geometry again from the view's width and the current progress.
 * Animated changes move the progress a little on every display link tick, while the indeterminate
 * mode holds it at a fixed value and spins the whole layer.
 */
#include "ui/hud/KVMDCircularProgressView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Animation.h"
#include "platform/ui/LayerValue.h"
#include "ui/style/KVAppColor.h"
#include "ui/views/UIViewSnapshots.h"

using platform::graphics::Path;
using platform::ui::ShapeLayer;

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kGradientSquare = 60;
}  // namespace

// The height passed in is ignored: a frame 40 by 70 becomes 40 by 40. The drawing code relies on
// this square and uses the width for both axes; setFrame keeps it so.
KVMDCircularProgressView::KVMDCircularProgressView(const Rect& frame)
    : View({frame.origin, {frame.size.width, frame.size.width}}),
      progressGradientColors_{KVAppColor::kvProgressGradientStartColor(), KVAppColor::kvProgressGradientMiddleColor(),
                              KVAppColor::kvProgressGradientStopColor()},
      backgroundLayer_(ShapeLayer::create()),
      shadowLayer_(ShapeLayer::create()),
      trackPointLayer_(ShapeLayer::create()) {
  setBackgroundColor(Color::clear());
  backgroundLayer_->setFillColor(Color::clear());
  backgroundLayer_->setStrokeColor(trackTintColor_);
  backgroundLayer_->setLineCap(platform::graphics::LineCap::round);
  backgroundLayer_->setLineWidth(backgroundRingWidth_);
  shadowLayer_->setShadowRadius(2);
  shadowLayer_->setShadowOpacity(0.4);
  shadowLayer_->setShadowColor(Color::black());
  trackPointLayer_->setFillColor(Color::black().withAlpha(0.32));
}

// Views should be made here, because the constructor alone leaves the three layers outside the
// view's layer. The shadow goes in before the knob so that the knob lies above it.
std::shared_ptr<KVMDCircularProgressView> KVMDCircularProgressView::create(const Rect& frame) {
  auto view = std::make_shared<KVMDCircularProgressView>(frame);
  view->layer()->addSublayer(view->backgroundLayer_);
  view->layer()->addSublayer(view->shadowLayer_);
  view->layer()->addSublayer(view->trackPointLayer_);
  return view;
}

void KVMDCircularProgressView::setFrame(const Rect& frame) {
  View::setFrame({frame.origin, {frame.size.width, frame.size.width}});
}

void KVMDCircularProgressView::setProgressGradientColors(std::vector<Color> colors) {
  if (colors == progressGradientColors_) return;
  progressGradientColors_ = std::move(colors);
  setNeedsDisplay();
}

void KVMDCircularProgressView::setProgressGradientPoints(std::vector<Point> points) {
  if (points == progressGradientPoints_) return;
  progressGradientPoints_ = std::move(points);
  setNeedsDisplay();
}

void KVMDCircularProgressView::setTrackTintColor(const Color& color) {
  if (color == trackTintColor_) return;
  trackTintColor_ = color;
  backgroundLayer_->setStrokeColor(color);
  setNeedsDisplay();
}

// The redraw is needed as well as the new line width, since the radius of the track's path depends
// on it.
void KVMDCircularProgressView::setBackgroundRingWidth(double width) {
  backgroundRingWidth_ = width;
  backgroundLayer_->setLineWidth(width);
  setNeedsDisplay();
}

void KVMDCircularProgressView::setProgressRingWidth(double width) {
  progressRingWidth_ = width;
  setNeedsDisplay();
}

void KVMDCircularProgressView::setRoundedCorners(bool rounded) {
  roundedCorners_ = rounded;
  setNeedsDisplay();
}

void KVMDCircularProgressView::setShowTrackPoint(bool show) {
  showTrackPoint_ = show;
  setNeedsDisplay();
}

// Values that are not finite are ignored, and others are not clamped. The duration in seconds
// equals the distance, but is at least 1: from 0.2 to 0.8 takes 1 second, from 0 to 3 takes 3.
void KVMDCircularProgressView::setProgressAnimated(double progress, bool animated) {
  if (!std::isfinite(progress)) return;
  animationDuration_ = std::max(std::abs(progress_ - progress), 1.0);
  if (progress == progress_) return;
  if (!animated) {
    // A link left running would overwrite the new value at its next tick.
    stopDisplayLink();
    progress_ = progress;
    setNeedsDisplay();
    return;
  }
  // A change during an animation starts again from the value now on screen and reuses the running
  // link, so the arc does not jump.
  animationStartTime_ = platform::ui::currentMediaTime();
  animationFromValue_ = progress_;
  animationToValue_ = progress;
  if (!displayLink_) {
    auto weak = weakSelfAs<KVMDCircularProgressView>();
    displayLink_ = platform::ui::DisplayLink::create(weak, [weak](platform::ui::DisplayLink& link) {
      if (auto self = weak.lock()) self->animateProgress(link);
    });
  }
}

void KVMDCircularProgressView::animateProgress(platform::ui::DisplayLink& link) {
  // Progress follows from elapsed time, not from the number of ticks, so dropped frames do not
  // slow it. Going from 0.2 to 0.8 in 1 second, the tick at 0.5 gives 0.2 + 0.5 * 0.6 = 0.5. The
  // last tick stores the target itself, free of rounding.
  const double t = (link.timestamp() - animationStartTime_) / animationDuration_;
  if (t >= 1) {
    stopDisplayLink();
    progress_ = animationToValue_;
  } else {
    progress_ = animationFromValue_ + t * (animationToValue_ - animationFromValue_);
  }
  setNeedsDisplay();
}

void KVMDCircularProgressView::stopDisplayLink() {
  if (!displayLink_) return;
  displayLink_->invalidate();
  displayLink_ = nullptr;
}

void KVMDCircularProgressView::setIndeterminate(bool indeterminate) {
  indeterminate_ = indeterminate;
  if (!indeterminate) {
    layer()->removeAnimationForKey(kIndeterminateAnimationKey);
    return;
  }
  // The arc needs a fixed length to be seen turning. Turning the mode off stops the spin but
  // leaves the progress at this value until the caller sets another.
  setProgressAnimated(kIndeterminateProgress, false);
  layer()->removeAnimationForKey(kIndeterminateAnimationKey);
  layer()->setTransform({});
  auto turn = platform::ui::BasicAnimation::withKeyPath("transform.rotation.z");
  turn->toValue = static_cast<double>(static_cast<float>(2 * kPi));
  turn->duration = kTurnDuration;
  turn->repeatCount = platform::ui::Animation::kForever;
  layer()->addAnimation(turn, kIndeterminateAnimationKey);
}

void KVMDCircularProgressView::layoutSubviews() {
  View::layoutSubviews();
  backgroundLayer_->setFrame(bounds());
  setNeedsDisplay();
}

// Starts at the top, at minus a quarter turn, so a progress of 0.25 ends at angle 0 on the right.
// The radius is reduced by half the ring's width to keep the stroke's outer edge inside the view.
Path KVMDCircularProgressView::progressArc() const {
  const double w = bounds().size.width;
  Path arc;
  arc.addArc({w / 2, w / 2}, (w - progressRingWidth_) / 2, -kPi / 2, progress_ * 2 * kPi - kPi / 2, true);
  return arc;
}

void KVMDCircularProgressView::drawRect(platform::graphics::GraphicsContext& context, const Rect&) {
  const double w = bounds().size.width;
  const Point centre{w / 2, w / 2};
  Path track;
  track.addArc(centre, (w - backgroundRingWidth_) / 2, -kPi / 2, 3 * kPi / 2, true);
  backgroundLayer_->setPath(track);

  const Path arc = progressArc();
  context.saveGState();
  // Width and cap must be set before the clip, because the clip is the outline the stroke would
  // have. The gradient then shows only inside the arc, and restoring the state lifts the clip.
  context.setLineWidth(progressRingWidth_);
  context.setLineCap(roundedCorners_ ? platform::graphics::LineCap::round : platform::graphics::LineCap::butt);
  context.clipToStrokedPath(arc);
  platform::graphics::Gradient gradient;
  gradient.colors = progressGradientColors_;
  gradient.locations = {0, 0.5, 1};
  // Gradient points are given for a square of 60 and scaled to the real width: (30, 60) in a view
  // 120 wide becomes (60, 120).
  const auto scaled = [w](const Point& p) { return Point{p.x * w / kGradientSquare, p.y * w / kGradientSquare}; };
  const Point start = progressGradientPoints_.size() > 0 ? scaled(progressGradientPoints_[0]) : Point{};
  const Point end = progressGradientPoints_.size() > 1 ? scaled(progressGradientPoints_[1]) : start;
  context.drawLinearGradient(gradient, start, end, true, true);
  context.restoreGState();

  if (!showTrackPoint_) return;
  const double angle = progress_ * 2 * kPi - kPi / 2;
  const double radius = (w - progressRingWidth_) / 2;
  // The centre of the arc's end. In a view 60 wide with a ring 4 wide, the radius is 28, and a
  // progress of 0.25 puts it at (58, 30).
  const Point e{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
  trackPointLayer_->setHidden(true);
  shadowLayer_->setHidden(true);
  Path knob;
  knob.addArc(e, progressRingWidth_ / 2 - 3, 0, 2 * kPi, true);
  knob.closeSubpath();
  trackPointLayer_->setPath(knob);
  Path half;
  // This is the half disc on the leading side of the arc's end, from its angle on through half a
  // turn.
  half.addArc(e, progressRingWidth_ / 2, angle - 2 * kPi, angle - kPi, true);
  half.closeSubpath();
  shadowLayer_->setPath(half);
  // Reads the last drawing of this view, never this one: no recursion.
  shadowLayer_->setFillColor(UIViewColorOfPoint::colorOfPoint(*this, e));
  // Moves the shadow 3 points along the direction of travel: at a progress of 0.25 the angle is 0
  // and the offset is (0, 3), straight down.
  shadowLayer_->setShadowOffset({-3 * std::sin(angle), 3 * std::cos(angle)});
  trackPointLayer_->setHidden(false);
  shadowLayer_->setHidden(false);
}
