/*
 * Carries one transition between two controllers from its setup to a single completion call.
 * runTransition() wraps the setup in a context and either gives it to the animator or puts the
 * views at their final frames itself; both paths are meant to end in completeTransition(), which
 * runs onComplete. The toBelow argument of runTransition() applies only to the path without
 * animation, as FrameTransitionAnimator carries its own toBelow_, so the two need to agree.
 */
#include "platform/ui/AnimatedTransitioning.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

TransitionContext::TransitionContext(Setup setup) : setup_(std::move(setup)) {}

std::shared_ptr<ViewController> TransitionContext::viewControllerForKey(Key key) const {
  return key == Key::from ? setup_.from : setup_.to;
}

std::shared_ptr<View> TransitionContext::viewForKey(Key key) const {
  const auto& controller = key == Key::from ? setup_.from : setup_.to;
  return controller ? controller->view() : nullptr;
}

Rect TransitionContext::initialFrameForViewController(const ViewController& controller) const {
  // Controllers are matched by address. Once the transition has completed the setup is empty, so
  // even its own controllers get the empty rectangle.
  if (&controller == setup_.from.get()) return setup_.fromInitial;
  if (&controller == setup_.to.get()) return setup_.toInitial;
  return {};
}

Rect TransitionContext::finalFrameForViewController(const ViewController& controller) const {
  if (&controller == setup_.from.get()) return setup_.fromFinal;
  if (&controller == setup_.to.get()) return setup_.toFinal;
  return {};
}

void TransitionContext::updateInteractiveTransition(double percentComplete) {
  percent_ = std::clamp(percentComplete, 0.0, 1.0);
}

// Finishing also revokes an earlier cancel. Neither finish nor cancel ends the transition; they
// set the flag that FrameTransitionAnimator reads when its animation is over.
void TransitionContext::finishInteractiveTransition() {
  percent_ = 1;
  cancelled_ = false;
}

void TransitionContext::cancelInteractiveTransition() { cancelled_ = true; }

void TransitionContext::completeTransition(bool didComplete) {
  if (completed_) {
    Console::write("TransitionContext: completeTransition called again; ignored");
    return;
  }
  // Set before the callback runs, so a nested call from the owner is caught by the check above.
  completed_ = true;
  // Let go of the controllers and views before telling the owner, so that an
  // animator holding on to this context keeps none of them alive.
  Setup done = std::move(setup_);
  // A fresh setup clears everything, and the two flags are put back so that isAnimated() and
  // isInteractive() keep their answers after completion.
  setup_ = Setup{};
  setup_.animated = done.animated;
  setup_.interactive = done.interactive;
  if (done.onComplete) done.onComplete(didComplete);
}

namespace {

void addToView(const std::shared_ptr<View>& container, const std::shared_ptr<View>& to,
               const std::shared_ptr<View>& from, bool toBelow) {
  if (!container || !to) return;
  // A view already in the container is not added again: it is raised to the front, or left where
  // it stands when toBelow is set.
  if (to->superview() == container) {
    if (!toBelow) container->bringSubviewToFront(to);
  } else if (toBelow && from && from->superview() == container) {
    container->insertSubviewBelow(to, from);
  } else {
    container->addSubview(to);
  }
}

}  // namespace

void FrameTransitionAnimator::animateTransition(const std::shared_ptr<TransitionContext>& context) {
  auto container = context->containerView();
  auto fromController = context->viewControllerForKey(TransitionContext::Key::from);
  auto toController = context->viewControllerForKey(TransitionContext::Key::to);
  auto from = context->viewForKey(TransitionContext::Key::from);
  auto to = context->viewForKey(TransitionContext::Key::to);
  const Rect fromFinal = fromController ? context->finalFrameForViewController(*fromController) : Rect{};
  const Rect toFinal = toController ? context->finalFrameForViewController(*toController) : Rect{};
  // The starting frames are set outside the animation block, so the views jump there and only the
  // move to the final frames is animated.
  if (from && fromController) from->setFrame(context->initialFrameForViewController(*fromController));
  if (to && toController) to->setFrame(context->initialFrameForViewController(*toController));
  addToView(container, to, from, toBelow_);
  View::animate(
      duration_,
      [&] {
        if (to) to->setFrame(toFinal);
        if (from) from->setFrame(fromFinal);
      },
      [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}

std::shared_ptr<TransitionContext> runTransition(const std::shared_ptr<AnimatedTransitioning>& animator,
                                                 TransitionContext::Setup setup, bool toBelow) {
  const bool animate = setup.animated && animator;
  if (animate) {
    auto owner = std::move(setup.onComplete);
    // The animator is held until the end and told after the owner.
    setup.onComplete = [owner, animator](bool completed) {
      if (owner) owner(completed);
      animator->animationEnded(completed);
    };
  }
  auto context = std::make_shared<TransitionContext>(std::move(setup));
  if (animate) {
    animator->animateTransition(context);
    return context;
  }
  auto fromController = context->viewControllerForKey(TransitionContext::Key::from);
  auto toController = context->viewControllerForKey(TransitionContext::Key::to);
  auto from = context->viewForKey(TransitionContext::Key::from);
  auto to = context->viewForKey(TransitionContext::Key::to);
  if (to && toController) to->setFrame(context->finalFrameForViewController(*toController));
  if (from && fromController) from->setFrame(context->finalFrameForViewController(*fromController));
  addToView(context->containerView(), to, from, toBelow);
  // onComplete runs inside this call, so the caller gets back a context that is already completed
  // and holds no controllers.
  context->completeTransition(true);
  return context;
}

}  // namespace platform::ui
