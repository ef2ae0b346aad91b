/*
 * Masks a view with a black disc and animates that mask, so the view shows only where the disc has
 * arrived and faded in. Four parts run together as one group. The group is kept after it ends, so
 * its last values go on shaping the mask.
 */
#include "screens/run/KVRunningModeAmination.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

using platform::ui::BasicAnimation;
using platform::ui::FillMode;
using platform::ui::Transform3D;

namespace {

std::shared_ptr<BasicAnimation> part(const char* keyPath, double from, double to, double begin, double duration) {
  auto animation = BasicAnimation::withKeyPath(keyPath);
  animation->fromValue = from;
  animation->toValue = to;
  animation->beginTime = begin;
  animation->duration = duration;
  // The group's values stay in force until the owner removes the mask.
  animation->fillMode = FillMode::forwards;
  return animation;
}

}  // namespace

void KVRunningModeAmination::changeRunningModeWithAnimationByViewFromTop(platform::ui::View& view, bool fromTop) {
  const double w = view.bounds().size.width;
  const double h = view.bounds().size.height;
  auto disc = platform::ui::Layer::create();
  disc->setBounds(platform::ui::Rect::make(0, 0, 100, 100));
  disc->setCornerRadius(50);
  disc->setBackgroundColor(platform::ui::Color::black());
  disc->setPosition({w / 2, h / 2});
  // The fade waits for the second half, and a forwards fill has no effect before its begin time,
  // so this value holds for the first 0.15 s: 0 on the way in, 1 on the way out.
  disc->setOpacity(fromTop ? 0 : 1);
  if (fromTop) {
    disc->setTransform(Transform3D::scaling(10, 10, 1));
    view.setHidden(false);
  } else {
    disc->setTransform(Transform3D::translation(w / 2 + 50, -(h / 2 + 50), 0));
  }
  view.layer()->setMask(disc);
  // The far end of the path puts the disc's centre one radius outside the corner. In a 375 by 667
  // view the offsets are -237.5 and -383.5, which leads to (-50, -50).
  const double dx = -(w / 2 + 50);
  const double dy = -(h / 2 + 50);
  auto group = platform::ui::AnimationGroup::make();
  group->duration = kDuration;
  group->repeatCount = 1;
  group->removedOnCompletion = false;
  group->fillMode = FillMode::forwards;
  if (fromTop) {
    group->animations = {
        part("transform.scale", 1, 10, 0, kDuration), part("transform.translation.y", dy, 0, 0, kDuration),
        part("transform.translation.x", dx, 0, 0, kDuration), part("opacity", 0, 1, kDuration / 2, kDuration / 2)};
  } else {
    group->animations = {
        part("transform.scale", 10, 1, 0, kDuration), part("transform.translation.y", 0, dy, 0, kDuration),
        part("transform.translation.x", 0, dx, 0, kDuration), part("opacity", 1, 0, kDuration / 2, kDuration / 2)};
  }
  disc->addAnimation(group, kKey);
}
