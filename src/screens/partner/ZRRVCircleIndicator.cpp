/*
 * Shows an image that turns until it is stopped. The public start and stop both pass through
 * onMainThread, which runs the private method at once on the main thread and otherwise queues it.
 * A call from another thread therefore returns before isAnimating() changes.
 */
#include "screens/partner/ZRRVCircleIndicator.h"

#include <numbers>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "screens/partner/ZRRVResource.h"

std::shared_ptr<ZRRVCircleIndicator> ZRRVCircleIndicator::initWithFrame(const platform::ui::Rect& frame) {
  return initWithFrameImageName(frame, kDefaultImageName);
}

std::shared_ptr<ZRRVCircleIndicator> ZRRVCircleIndicator::initWithFrameImageName(const platform::ui::Rect& frame,
                                                                                 const std::string& imageName) {
  auto indicator = std::make_shared<ZRRVCircleIndicator>(frame);
  indicator->setBackgroundColor(platform::ui::Color::clear());
  indicator->imageView = platform::ui::ImageView::create(indicator->bounds());
  indicator->imageView->setImage(ZRRVResource::imageNamed(imageName));
  indicator->addSubview(indicator->imageView);
  return indicator;
}

void ZRRVCircleIndicator::layoutSubviews() {
  View::layoutSubviews();
  // The image view is set only after construction, so it can still be null here.
  if (imageView) imageView->setFrame(bounds());
}

void ZRRVCircleIndicator::onMainThread(void (ZRRVCircleIndicator::*work)()) {
  if (platform::isMainThread()) {
    (this->*work)();
    return;
  }
  platform::Console::write("current animation is not running on main thread!!");
  std::weak_ptr<ZRRVCircleIndicator> weak = weakSelfAs<ZRRVCircleIndicator>();
  // The weak pointer lets an indicator released before its turn go without any work.
  platform::mainQueue().async([weak, work] {
    if (auto self = weak.lock()) ((*self).*work)();
  });
}

void ZRRVCircleIndicator::startAnimation() { onMainThread(&ZRRVCircleIndicator::start); }
void ZRRVCircleIndicator::stopAnimation() { onMainThread(&ZRRVCircleIndicator::stop); }

void ZRRVCircleIndicator::start() {
  setHidden(false);
  isAnimating_ = true;
  // Clearing first makes a second start begin again at angle 0 with one spin.
  layer()->removeAllAnimations();
  auto spin = platform::ui::BasicAnimation::withKeyPath("transform.rotation.z");
  spin->fromValue = 0.0;
  // A full turn ends at the angle where it began, so repeats join without a jump; 2 to the 31st
  // turns of one second last about 68 years.
  spin->toValue = 2 * std::numbers::pi;
  spin->duration = kTurnSeconds;
  spin->repeatCount = kRepeatCount;
  layer()->addAnimation(spin, kAnimationKey);
}

void ZRRVCircleIndicator::stop() {
  setHidden(true);
  isAnimating_ = false;
  layer()->removeAllAnimations();
}
