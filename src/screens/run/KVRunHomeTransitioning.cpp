/*
 * Runs the two directions of a custom screen transition and reports to its context when the circle
 * animation has stopped. Presenting adds the new view hidden, grows a coloured circle over the old
 * one and reveals the new view by a timer; dismissing shrinks the leaving view into the same
 * rectangle. The animation object is a temporary that its running group keeps alive, and the
 * completion closure keeps the context alive as long.
 */
#include "screens/run/KVRunHomeTransitioning.h"

#include "platform/Dispatch.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "screens/run/KVRunHomeTransitionAnimation.h"

using platform::ui::TransitionContext;

double KVRunHomeTransitioning::transitionDuration(const TransitionContext&) const { return duration; }

void KVRunHomeTransitioning::animateTransition(const std::shared_ptr<TransitionContext>& context) {
  if (type == 1) {
    dismissTransition(context);
  } else if (type == 0) {
    presentTransition(context);
  }
}

void KVRunHomeTransitioning::presentTransition(const std::shared_ptr<TransitionContext>& context) {
  auto to = context->viewControllerForKey(TransitionContext::Key::to);
  auto from = context->viewControllerForKey(TransitionContext::Key::from);
  // With a controller missing there is nothing to animate, but the context must still be completed
  // or the transition would never end.
  if (!to || !from) return context->completeTransition(true);
  const std::shared_ptr<platform::ui::View>& shown = to->view();
  const platform::ui::Rect screen = platform::ui::Screen::main().bounds();
  shown->setFrame(platform::ui::Rect::make(0, 0, screen.size.width, screen.size.height));
  // Hidden before it enters the container, otherwise it would cover the growing circle from the
  // first frame.
  shown->setHidden(true);
  if (auto container = context->containerView()) container->addSubview(shown);
  std::weak_ptr<platform::ui::View> weakShown = shown;
  // At this moment the circle has reached its full size and starts to fade, so the view appears
  // from behind it. The weak pointer keeps the timer from prolonging the view's life.
  platform::mainQueue().after(duration, [weakShown] {
    if (auto view = weakShown.lock()) showView(*view);
  });
  KVRunHomeTransitionAnimation::create()->circleLayerEnlargeAnimationFromViewWithStartFrameColorDurationCompletion(
      *from->view(), rect, kCircleColor, duration, [context] {
        // The context may have been completed by another route before the group stops, and it must
        // be completed only once.
        if (!context->isCompleted()) context->completeTransition(true);
      });
}

void KVRunHomeTransitioning::dismissTransition(const std::shared_ptr<TransitionContext>& context) {
  auto from = context->viewControllerForKey(TransitionContext::Key::from);
  if (!from) return context->completeTransition(true);
  KVRunHomeTransitionAnimation::create()->circleLayerShrinkAnimationWithViewToFrameDurationCompletion(
      *from->view(), rect, duration, [context] {
        if (!context->isCompleted()) context->completeTransition(true);
      });
}

void KVRunHomeTransitioning::showView(platform::ui::View& view) { view.setHidden(false); }
