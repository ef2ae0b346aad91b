/*
 * Builds a three-point check mark and animates its stroke, passing the end on to a weakly held
 * delegate. The constructor keeps the path apart from the layer, so the path has to be set on
 * pathLayer() before startAnimation() shows anything.
 */
#include "screens/home/KVPathAnimationView.h"

#include "platform/ui/LayerValue.h"

KVPathAnimationView::KVPathAnimationView(const Rect& frame)
    : View(frame), pathLayer_(platform::ui::ShapeLayer::create()) {
  // At a width of 24, s is 0.5 and the mark starts at (6.75, 12.25); at width 0 the three points
  // coincide.
  const double s = bounds().size.width / kDesignGrid;
  bezierPath_.moveTo({13.5 * s, 24.5 * s});
  bezierPath_.lineTo({22.5 * s, 32.5 * s});
  bezierPath_.lineTo({35.5 * s, 17.5 * s});
  pathLayer_->setStrokeColor(pathStrokeColor_);
  pathLayer_->setFillColor(std::nullopt);
  pathLayer_->setBackgroundColor(platform::ui::Color::clear());
  pathLayer_->setLineWidth(1);
  pathLayer_->setStrokeStart(0);
  pathLayer_->setStrokeEnd(0);
}

std::shared_ptr<KVPathAnimationView> KVPathAnimationView::create(const Rect& frame) {
  auto view = std::make_shared<KVPathAnimationView>(frame);
  view->layer()->addSublayer(view->pathLayer_);
  return view;
}

void KVPathAnimationView::startAnimation() {
  auto stroke = platform::ui::BasicAnimation::withKeyPath("strokeEnd");
  stroke->fromValue = 0.0;
  stroke->toValue = 1.0;
  stroke->duration = animationDuration_;
  stroke->repeatCount = 1;
  stroke->fillMode = platform::ui::FillMode::forwards;
  // The layer's own strokeEnd stays 0, so removing the finished animation would make the mark
  // vanish.
  stroke->removedOnCompletion = false;
  stroke->delegate = selfAs<KVPathAnimationView>();
  pathLayer_->addAnimation(stroke, kStrokeAnimationKey);
}

void KVPathAnimationView::animationDidStop(platform::ui::Animation& animation, bool finished) {
  if (auto told = delegate()) told->pathAnimationViewAnimationDidStopFinished(*this, animation, finished);
}
