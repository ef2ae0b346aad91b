/*
 * Slides a full-screen view vertically over another one, up for a push and down for a pop. Both
 * classes set the starting frame and the stacking first, then animate only the frame. Every path
 * calls completeTransition, at once when a needed view is missing and otherwise from the
 * animation's completion, so the transition is not left open.
 */
#include "ui/navigation/KVViewControllerTransitioning.h"

#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

using platform::ui::Rect;
using platform::ui::TransitionContext;
using platform::ui::View;

void KVViewControllerTransitioningPushByPresentStyle::animateTransition(
    const std::shared_ptr<TransitionContext>& context) {
  const auto size = platform::ui::Screen::main().bounds().size;
  auto to = context->viewForKey(TransitionContext::Key::to);
  auto container = context->containerView();
  if (!to || !container) return context->completeTransition(true);
  // Starts one full screen height down: on a screen 800 high the top edge travels from 800 to 0.
  to->setFrame(Rect::make(0, size.height, size.width, size.height));
  container->addSubview(to);
  View::animate(
      transitionDuration(*context), [&] { to->setFrame(Rect::make(0, 0, size.width, size.height)); },
      [context](bool) { context->completeTransition(true); });
}

void KVViewControllerTransitioningPopByDismissStyle::animateTransition(
    const std::shared_ptr<TransitionContext>& context) {
  const auto size = platform::ui::Screen::main().bounds().size;
  auto from = context->viewForKey(TransitionContext::Key::from);
  auto to = context->viewForKey(TransitionContext::Key::to);
  auto container = context->containerView();
  if (!from || !to || !container) return context->completeTransition(!context->transitionWasCancelled());
  from->setFrame(Rect::make(0, 0, size.width, size.height));
  container->insertSubviewBelow(to, from);
  // Cancellation is asked about when the slide ends, not when it starts, so a cancel made
  // meanwhile is still reported.
  View::animate(
      transitionDuration(*context), [&] { from->setFrame(Rect::make(0, size.height, size.width, size.height)); },
      [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}
