/*
 * Draws a gradient progress ring that can run past a full turn, with a shadowed head and a dot at
 * its tip, and a wave that expands from its edge; a second view strokes the faint full ring.
 * setProgressAnimated keeps the goal in progress_, while realTimeProgress_ is the value drawn and
 * sent to subscribers. A display link moves the drawn value towards the goal and asks for a redraw
 * each frame. Both views need create(), as their constructors do not attach the shape layers.
 */
#include "screens/home/KVStatusBigCircleView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/LayerValue.h"
#include "ui/style/KVAppColor.h"

using platform::graphics::Path;
using platform::ui::Color;
using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::ShapeLayer;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTop = -kPi / 2;
// The gradient's arcs overlap their neighbours so no seam shows between them.
constexpr double kArcOverlap = 0.001;
constexpr double kHeadShadowOffset = 1.5;
constexpr double kHeadShadowAlpha = 0.4;
constexpr double kHeadShadowBlur = 1;
constexpr double kDotAlpha = 0.32;
constexpr double kWaveAlpha = 0.16;
constexpr double kWaveScale = 1.2;

Path arc(const Point& centre, double radius, double from, double to) {
  Path path;
  path.addArc(centre, radius, from, to, true);
  return path;
}

}  // namespace

KVStatusBigCircleView::KVStatusBigCircleView(const Rect& frame)
    : View({frame.origin, {frame.size.width, frame.size.width}}), trackPointLayer_(ShapeLayer::create()) {
  const Color begin = KVAppColor::kvProgressGradientStartColor();
  const Color end = KVAppColor::kvProgressGradientStopColor();
  beginR_ = begin.red, beginG_ = begin.green, beginB_ = begin.blue;
  endR_ = end.red, endG_ = end.green, endB_ = end.blue;
  setBackgroundColor(Color::clear());
  trackPointLayer_->setFillColor(Color::black().withAlpha(kDotAlpha));
}

std::shared_ptr<KVStatusBigCircleView> KVStatusBigCircleView::create(const Rect& frame) {
  auto view = std::make_shared<KVStatusBigCircleView>(frame);
  view->layer()->addSublayer(view->trackPointLayer_);
  return view;
}

// The height is replaced by the width, as in the constructor, because drawRect takes the centre
// and radius from the width alone: 200 × 300 becomes 200 × 200.
void KVStatusBigCircleView::setFrame(const Rect& frame) {
  View::setFrame({frame.origin, {frame.size.width, frame.size.width}});
}

void KVStatusBigCircleView::layoutSubviews() {
  View::layoutSubviews();
  // The ring's geometry is derived from the bounds, so a new size needs a new drawing.
  setNeedsDisplay();
}

// Updates the drawn value and its subscribers together; asking for a redraw is left to the
// callers.
void KVStatusBigCircleView::setRealTimeProgress(double value) {
  realTimeProgress_ = value;
  realTimeProgressSubject_.sendNext(value);
}

void KVStatusBigCircleView::setProgressAnimated(double progress, bool animated) {
  // A goal of 0 makes the page's progress infinite or NaN: such a value shows
  // as no progress.
  double value = std::isfinite(progress) ? progress : 0;
  // NaN would pass through std::max unchanged because it compares false, so the finite check has
  // to come first.
  value = std::max(value, kMinimumProgress);
  // Compares with the goal, not the drawn value, so repeating a goal during a move does not
  // restart it. It also keeps the distance, and with it the duration that frameFired divides by,
  // from being 0.
  if (value == progress_) return;
  animationDuration_ = std::min(std::abs(progress_ - value) / kMoveSpeed, kMaximumDuration);
  if (!animated) {
    stopDisplayLink();
    progress_ = value;
    setRealTimeProgress(value);
    setNeedsDisplay();
    return;
  }
  animationStartTime_ = platform::ui::currentMediaTime();
  // The old goal is the starting point, so it has to be read here and for the duration before
  // progress_ is overwritten.
  animationFromValue_ = progress_;
  animationToValue_ = value;
  progress_ = value;
  setRealTimeProgress(value);
  // A link that is already running is kept: its next frame picks up the new start time and end
  // values.
  if (!displayLink_) {
    auto weak = weakSelfAs<KVStatusBigCircleView>();
    displayLink_ = platform::ui::DisplayLink::create(weak, [weak](platform::ui::DisplayLink& link) {
      if (auto self = weak.lock()) self->frameFired(link);
    });
  }
}

// Interpolates linearly by time: from 0.2 to 0.6, half the duration gives 0.4. The last frame sets
// the goal itself, so a late frame cannot overshoot it.
void KVStatusBigCircleView::frameFired(platform::ui::DisplayLink& link) {
  const double t = (link.timestamp() - animationStartTime_) / animationDuration_;
  if (t >= 1) {
    stopDisplayLink();
    setRealTimeProgress(animationToValue_);
  } else {
    setRealTimeProgress(animationFromValue_ + t * (animationToValue_ - animationFromValue_));
  }
  setNeedsDisplay();
}

void KVStatusBigCircleView::stopDisplayLink() {
  if (!displayLink_) return;
  displayLink_->invalidate();
  displayLink_ = nullptr;
}

void KVStatusBigCircleView::drawRect(platform::graphics::GraphicsContext& context, const Rect&) {
  const double p = realTimeProgress_;
  const double w = bounds().size.width;
  const Point centre{w / 2, w / 2};
  // Radius of the stroke's middle line, which puts its outer edge on the bounds: a width of 200
  // with a ring of 10 gives 95.
  const double r = (w - kProgressRingWidth) / 2;
  const double endAngle = 2 * kPi * p + kTop;
  const double sweep = 2 * kPi * p;
  const bool lastTurnOnly = sweep > 2 * kPi;
  // Past one turn only the last full turn is painted. For p = 1.25 the end angle is 2π and
  // painting starts at 0, so the gradient ends at the head instead of overlapping itself.
  const double first = lastTurnOnly ? endAngle - 2 * kPi : kTop;
  // A full turn is 80 steps of π/40, so this step and kGradientArcs have to be changed together.
  const double step = lastTurnOnly ? static_cast<float>(kPi / 40) : static_cast<float>(sweep / kGradientArcs);
  // Below an eighth of a turn, p under 0.125, the arc is stroked once in the start colour.
  const bool plain = sweep < kPi / 4;
  const Color begin{beginR_, beginG_, beginB_, 1};
  const Color end{endR_, endG_, endB_, 1};

  context.setLineWidth(kProgressRingWidth);
  context.setLineCap(platform::graphics::LineCap::round);
  if (plain) {
    context.setStrokeColor(begin);
    context.strokePath(arc(centre, r, kTop, endAngle));
  } else {
    for (int i = 0; i < kGradientArcs; ++i) {
      // f stays below 1, so the pure end colour first appears in the head stroked below.
      const double f = static_cast<double>(i) / kGradientArcs;
      context.setStrokeColor(
          {beginR_ + f * (endR_ - beginR_), beginG_ + f * (endG_ - beginG_), beginB_ + f * (endB_ - beginB_), 1});
      context.strokePath(arc(centre, r, first + i * step, first + (i + 1) * step + kArcOverlap));
    }
  }
  // Strokes the last step again, over the gradient, so that its shadow falls on the ring
  // underneath. The offset is at right angles to the radius: at p = 0.25 the end angle is 0 and
  // the offset (0, 1.5). Saving and restoring the state confines the shadow to this stroke.
  if (endAngle != kTop) {
    context.saveGState();
    context.setStrokeColor(plain ? begin : end);
    context.setShadow(
        platform::graphics::Shadow{{-kHeadShadowOffset * std::sin(endAngle), kHeadShadowOffset * std::cos(endAngle)},
                                   kHeadShadowBlur,
                                   Color::black().withAlpha(kHeadShadowAlpha)});
    context.strokePath(arc(centre, r, endAngle - step, endAngle));
    context.restoreGState();
  }
  // The dot is a separate layer, so it is moved to the tip at every drawing to follow the ring.
  const Point tip{centre.x + r * std::cos(endAngle), centre.y + r * std::sin(endAngle)};
  trackPointLayer_->setPath(arc(tip, kDotRadius, 0, 2 * kPi));
}

void KVStatusBigCircleView::startWaveAnimation() {
  const Rect box = bounds();
  // Built once from the bounds of the first call and then reused, so the view needs its final size
  // before that.
  if (!waveLayer_) {
    waveLayer_ = ShapeLayer::create();
    waveLayer_->setBounds({{0, 0}, box.size});
    waveLayer_->setPath(Path::roundedRect({{0, 0}, box.size}, box.size.width / 2 + 1));
    waveLayer_->setFillColor(std::nullopt);
    waveLayer_->setStrokeColor(Color::white().withAlpha(kWaveAlpha));
    waveLayer_->setAnchorPoint({0.5, 0.5});
    waveLayer_->setPosition({box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
    layer()->addSublayer(waveLayer_);
  }
  // The finished group stays on the layer, so a further start does nothing until endWaveAnimation
  // removes it.
  if (waveLayer_->animationForKey(kWaveAnimationKey)) return;
  auto scale = platform::ui::BasicAnimation::withKeyPath("transform.scale.xy");
  scale->fromValue = 1.0;
  scale->toValue = kWaveScale;
  scale->duration = kWaveCycle;
  scale->repeatCount = kWaveCycles;
  // Opaque at the start of each cycle, transparent at its end.
  auto fade = platform::ui::KeyframeAnimation::withKeyPath("opacity");
  fade->values = {1.0, 0.0, 0.0};
  fade->keyTimes = {0, 1, 1};
  fade->duration = kWaveCycle;
  fade->repeatCount = kWaveCycles;
  auto group = platform::ui::AnimationGroup::make();
  group->animations = {scale, fade};
  // The group spans all the cycles; with the length of one cycle it would cut its animations off
  // after the first.
  group->duration = kWaveCycle * kWaveCycles;
  group->fillMode = platform::ui::FillMode::forwards;
  group->removedOnCompletion = false;
  group->delegate = selfAs<KVStatusBigCircleView>();
  waveLayer_->addAnimation(group, kWaveAnimationKey);
}

// Removing the key allows a new start. The layer is kept but hidden, and animationDidStart shows
// it again.
void KVStatusBigCircleView::endWaveAnimation() {
  if (!waveLayer_) return;
  waveLayer_->removeAnimationForKey(kWaveAnimationKey);
  waveLayer_->setHidden(true);
}

void KVStatusBigCircleView::animationDidStart(platform::ui::Animation&) {
  if (waveLayer_) waveLayer_->setHidden(false);
}

// The wave keeps its last state until it is ended.
void KVStatusBigCircleView::animationDidStop(platform::ui::Animation&, bool) {}

KVStatusBigCircleBackground::KVStatusBigCircleBackground(const Rect& frame)
    : View(frame), backgroundLayer_(ShapeLayer::create()) {
  setBackgroundColor(Color::clear());
  backgroundLayer_->setFillColor(std::nullopt);
  backgroundLayer_->setStrokeColor(Color::white().withAlpha(0.05));
  backgroundLayer_->setLineWidth(kRingWidth);
  backgroundLayer_->setLineCap(platform::graphics::LineCap::round);
}

std::shared_ptr<KVStatusBigCircleBackground> KVStatusBigCircleBackground::create(const Rect& frame) {
  auto view = std::make_shared<KVStatusBigCircleBackground>(frame);
  view->layer()->addSublayer(view->backgroundLayer_);
  return view;
}

// Paints nothing into the context; it uses the drawing pass to fit the shape layer to the current
// size. Half the line width lies outside the path, hence the radius reduced by kRingWidth / 2.
void KVStatusBigCircleBackground::drawRect(platform::graphics::GraphicsContext&, const Rect& rect) {
  backgroundLayer_->setFrame(rect);
  const double w = bounds().size.width;
  backgroundLayer_->setPath(arc({w / 2, w / 2}, (w - kRingWidth) / 2, kTop, kTop + 2 * kPi));
}
