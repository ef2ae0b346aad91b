/*
 * Animates a layer by giving it an oval mask whose path moves between a small frame and one large
 * enough to cover the view, while the mask's opacity drops. Growing uses an extra coloured layer
 * above the view; shrinking masks the view's own layer. Both paths meet in one helper, which makes
 * this object the delegate of the animation group, and the stop callback then removes the extra
 * layer and runs the stored completion. One object holds one completion and one layer, so use a
 * new object for each circle animation. The fades at the end use no such state.
 */
#include "screens/run/KVRunHomeTransitionAnimation.h"

#include <cmath>

#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

using platform::graphics::Path;
using platform::ui::AnimationGroup;
using platform::ui::BasicAnimation;
using platform::ui::FillMode;
using platform::ui::Rect;

platform::ui::Rect KVRunHomeTransitionAnimation::coveringFrame(const platform::ui::Size& view, const Rect& small) {
  // For a small frame inside the view, this is the greatest distance its centre can have from a
  // corner, so the origin is not needed. With a 320 x 420 view and a 40 x 40 frame, r = hypot(300,
  // 400) = 500 and the result is 1040 x 1040.
  const double r = std::hypot(view.width - small.size.width / 2, view.height - small.size.height / 2);
  return Rect::make(small.origin.x - r, small.origin.y - r, small.size.width + 2 * r, small.size.height + 2 * r);
}

void KVRunHomeTransitionAnimation::circleLayerEnlargeAnimationFromViewWithStartFrameColorDurationCompletion(
    platform::ui::View& view, const Rect& startFrame, const platform::ui::Color& color, double duration,
    std::function<void()> completion) {
  completionBlock = std::move(completion);
  const Rect large = coveringFrame(view.bounds().size, startFrame);
  auto layer = platform::ui::Layer::create();
  layer->setBackgroundColor(color);
  layer->setFrame(view.frame());
  view.layer()->addSublayer(layer);
  enlargedLayer_ = layer;
  // With a duration of 0.4 the oval grows from 0 to 0.4, the fade runs from 0.4 to 0.6, and the
  // group ends at 0.6.
  cutToMovingOval(*layer, startFrame, large, duration, duration, duration * 1.5, kEnlargeKey);
}

void KVRunHomeTransitionAnimation::circleLayerShrinkAnimationWithViewToFrameDurationCompletion(
    platform::ui::View& view, const Rect& toFrame, double duration, std::function<void()> completion) {
  const Rect large = coveringFrame(view.bounds().size, toFrame);
  completionBlock = std::move(completion);
  // With a duration of 0.4 the fade runs from 0.2 to 0.4 and ends together with the oval and the
  // group.
  cutToMovingOval(*view.layer(), large, toFrame, duration, duration / 2, duration, kShrinkKey);
}

void KVRunHomeTransitionAnimation::cutToMovingOval(platform::ui::Layer& layer, const Rect& from, const Rect& to,
                                                   double duration, double fadeBegin, double length, const char* key) {
  auto mask = platform::ui::ShapeLayer::create();
  mask->setPath(Path::ellipseInRect(from));
  layer.setMask(mask);
  // The path animation has no forward fill, so once it ends the mask shows this value. While
  // enlarging, the group outlasts it by half the duration, and without this line the oval would
  // jump back to its start.
  mask->setPath(Path::ellipseInRect(to));

  auto path = BasicAnimation::withKeyPath("path");
  path->fromValue = Path::ellipseInRect(from);
  path->toValue = Path::ellipseInRect(to);
  path->duration = duration;
  // Fading the mask fades all that it lets through, so the layer's own opacity stays untouched.
  auto fade = BasicAnimation::withKeyPath("opacity");
  fade->fromValue = 1.0;
  fade->toValue = 0.1;
  fade->beginTime = fadeBegin;
  fade->duration = duration / 2;
  fade->fillMode = FillMode::forwards;
  auto group = AnimationGroup::make();
  group->animations = {path, fade};
  // shared_from_this needs an object already owned by a shared_ptr, which create() provides; one
  // on the stack would throw here.
  group->delegate = shared_from_this();
  group->duration = length;
  group->repeatCount = 1;
  group->removedOnCompletion = false;
  group->fillMode = FillMode::forwards;
  mask->addAnimation(group, key);
}

void KVRunHomeTransitionAnimation::animationDidStop(platform::ui::Animation&, bool) {
  // Moving the pointer out empties the field, so a later stop finds no layer. After a shrink it is
  // null from the start and only the completion runs.
  if (auto layer = std::move(enlargedLayer_)) layer->removeFromSuperlayer();
  // Called whether or not it finished, so an interrupted transition still ends.
  if (auto completion = std::move(completionBlock)) completion();
}

void KVRunHomeTransitionAnimation::fadeInAnimationWithViewDuration(platform::ui::View& view, double duration) {
  auto fade = BasicAnimation::withKeyPath("opacity");
  fade->fromValue = 0.0;
  fade->toValue = 1.0;
  fade->duration = duration;
  fade->fillMode = FillMode::forwards;
  view.layer()->addAnimation(fade, "opacity");
}

void KVRunHomeTransitionAnimation::fadeInAndMoveUpWithViewDuration(platform::ui::View& view, double duration) {
  fadeInAnimationWithViewDuration(view, duration);
  auto rise = BasicAnimation::withKeyPath("position.y");
  // The layer's position is the view's centre, so a label centred at y = 300 starts at 320 and
  // ends where its layout put it.
  rise->fromValue = view.center().y + 20;
  rise->toValue = view.center().y;
  rise->duration = duration;
  rise->fillMode = FillMode::forwards;
  rise->removedOnCompletion = false;
  view.layer()->addAnimation(rise, "position.y");
}
