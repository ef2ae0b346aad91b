/*
 * Draws a spinner of two opposite arcs whose length swings between 10 and 160 degrees.
 * startAnimating() starts two independent movements: a display link that calls step() to change
 * the arcs and ask for a redraw, and a layer animation that turns the whole view. The angles
 * survive stopAnimating(), so a restart goes on from the last arcs.
 */
#include "ui/hud/ZRActivityIndicatorGradientCircleView.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Animation.h"

namespace {

double radians(int32_t degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

ZRActivityIndicatorGradientCircleView::ZRActivityIndicatorGradientCircleView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::clear());
}

std::shared_ptr<ZRActivityIndicatorGradientCircleView> ZRActivityIndicatorGradientCircleView::create(
    const Rect& frame) {
  return std::make_shared<ZRActivityIndicatorGradientCircleView>(frame);
}

ZRActivityIndicatorGradientCircleView::~ZRActivityIndicatorGradientCircleView() {
  if (displayLink_) displayLink_->invalidate();
}

void ZRActivityIndicatorGradientCircleView::setTintColor(const Color& color) {
  tintColor_ = color;
  setNeedsDisplay();
}

void ZRActivityIndicatorGradientCircleView::startAnimating() {
  if (animating_) return;
  animating_ = true;
  // The callback holds the view weakly, so a running spinner can still be released; the destructor
  // then ends the link.
  auto weak = weakSelfAs<ZRActivityIndicatorGradientCircleView>();
  displayLink_ = platform::ui::DisplayLink::create(
      weak,
      [weak](platform::ui::DisplayLink&) {
        if (auto self = weak.lock()) self->step();
      },
      kFrameInterval);
  auto rotation = platform::ui::BasicAnimation::withKeyPath("transform.rotation.z");
  rotation->fromValue = 0.0;
  rotation->toValue = 2 * std::numbers::pi;
  rotation->duration = 1;
  // The platform's endless count: 2^63 as a float.
  rotation->repeatCount = static_cast<double>(static_cast<float>(9223372036854775808.0));
  rotation->removedOnCompletion = false;
  layer()->addAnimation(rotation, kRotationAnimationKey);
}

void ZRActivityIndicatorGradientCircleView::stopAnimating() {
  animating_ = false;
  layer()->removeAllAnimations();
  if (displayLink_) displayLink_->invalidate();
  displayLink_.reset();
}

// From 0 and 10 degrees, five steps take the end to 160 and five more take the start to 150, which
// leaves 10 again. The turning points are found by equality, so 160 - 10 must stay a multiple of
// the step.
void ZRActivityIndicatorGradientCircleView::step() {
  if (!needRollback) {
    rightSicircleEndAngle += kStepDegrees;
    if (rightSicircleEndAngle - rightSicircleStartAngle == kLongestArc) needRollback = true;
  } else {
    rightSicircleStartAngle += kStepDegrees;
    if (rightSicircleEndAngle - rightSicircleStartAngle == kShortestArc) needRollback = false;
  }
  // Drawn modulo 360 anyway; kept small so a spinner left on for months never overflows.
  if (rightSicircleStartAngle >= 360) {
    // Both angles lose the same amount, so the length compared above is unchanged.
    rightSicircleStartAngle -= 360;
    rightSicircleEndAngle -= 360;
  }
  setNeedsDisplay();
}

void ZRActivityIndicatorGradientCircleView::drawRect(platform::graphics::GraphicsContext& context, const Rect& rect) {
  // Every display starts from an empty drawing, so there is nothing to clear
  // (a clear here would punch through to the window below).
  (void)rect;
  context.setLineCap(platform::graphics::LineCap::round);
  context.setLineWidth(1);
  context.setStrokeColor(tintColor_);
  const Rect box = bounds();
  const platform::graphics::Point centre{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
  // A width of 40 gives a radius of 19 and, with the line one point wide, an outer edge at 19.5,
  // inside the bounds.
  const double radius = box.size.width / 2 - 1;
  // Clockwise on screen, as the platform's flipped context draws flag 0.
  for (int32_t offset : {0, 180}) {
    platform::graphics::Path arc;
    // Angles 240 and 400 give one arc from 240 to 40 and the other from 60 to 220, both 160
    // degrees long.
    arc.addArc(centre, radius, radians((rightSicircleStartAngle + offset) % 360),
               radians((rightSicircleEndAngle + offset) % 360), true);
    context.strokePath(arc);
  }
}
