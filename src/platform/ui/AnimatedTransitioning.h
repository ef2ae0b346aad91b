#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class View;
class ViewController;

// What an animator is given for one transition between two controllers: the
// container view the transition happens in, the "from" and "to"
// controllers and their views, where each view starts and ends, and the call
// that ends the transition. An interactive transition is also driven by its
// gesture (update, finish, cancel).
//
// The context holds the controllers and views only until the transition is
// completed: an animator that keeps the context keeps nothing alive.
class TransitionContext : public std::enable_shared_from_this<TransitionContext> {
 public:
  enum class Key { from, to };
  struct Setup {
    std::shared_ptr<View> container;
    std::shared_ptr<ViewController> from, to;
    Rect fromInitial, fromFinal, toInitial, toFinal;
    bool animated = true;
    bool interactive = false;
    // Runs once, with whether the transition completed (not cancelled).
    std::function<void(bool completed)> onComplete;
  };
  explicit TransitionContext(Setup setup);

  std::shared_ptr<View> containerView() const { return setup_.container; }
  std::shared_ptr<ViewController> viewControllerForKey(Key key) const;
  // The controller's view (null once completed).
  std::shared_ptr<View> viewForKey(Key key) const;
  // For the context's own controllers; the empty rectangle for any other.
  Rect initialFrameForViewController(const ViewController& controller) const;
  Rect finalFrameForViewController(const ViewController& controller) const;
  bool isAnimated() const { return setup_.animated; }
  bool isInteractive() const { return setup_.interactive; }

  // Interactive driving: the fraction done (0..1), then finish or cancel.
  void updateInteractiveTransition(double percentComplete);
  void finishInteractiveTransition();
  void cancelInteractiveTransition();
  double percentComplete() const { return percent_; }
  bool transitionWasCancelled() const { return cancelled_; }

  // Ends the transition; a second call writes a console line and does nothing.
  void completeTransition(bool didComplete);
  bool isCompleted() const { return completed_; }

 private:
  Setup setup_;
  double percent_ = 0;
  bool cancelled_ = false;
  bool completed_ = false;
};

// An object that animates one transition: asked for its duration, then
// given the context; it must call completeTransition when it is done.
class AnimatedTransitioning {
 public:
  virtual ~AnimatedTransitioning() = default;
  virtual double transitionDuration(const TransitionContext& context) const = 0;
  virtual void animateTransition(const std::shared_ptr<TransitionContext>& context) = 0;
  // After completeTransition, with its argument.
  virtual void animationEnded(bool /*transitionCompleted*/) {}
};

// Gives the animators of a controller's presentation and dismissal. Null
// means the default transition (whether the delegate lacks the operation or
// answers none, the platform does the same).
class ViewControllerTransitioningDelegate {
 public:
  virtual ~ViewControllerTransitioningDelegate() = default;
  virtual std::shared_ptr<AnimatedTransitioning>
  animationControllerForPresentedControllerPresentingControllerSourceController(
      const std::shared_ptr<ViewController>& /*presented*/, const std::shared_ptr<ViewController>& /*presenting*/,
      const std::shared_ptr<ViewController>& /*source*/) {
    return nullptr;
  }
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissedController(
      const std::shared_ptr<ViewController>& /*dismissed*/) {
    return nullptr;
  }
};

// The platform's own animators: the "to" view comes from its initial frame
// and the "from" view goes to its final frame over the duration, with the
// default curve; completes unless cancelled. The "to" view is added to the
// container above the "from" view (below it when `toBelow`).
class FrameTransitionAnimator : public AnimatedTransitioning {
 public:
  explicit FrameTransitionAnimator(double duration, bool toBelow = false) : duration_(duration), toBelow_(toBelow) {}
  double transitionDuration(const TransitionContext& /*context*/) const override { return duration_; }
  void animateTransition(const std::shared_ptr<TransitionContext>& context) override;

 private:
  double duration_;
  bool toBelow_;
};

// Runs a transition: without animation (or without an animator) every view
// is put at its final frame and the transition completes at once; otherwise
// the animator animates it. Calls the animator's animationEnded after the
// context's completion. Returns the context.
std::shared_ptr<TransitionContext> runTransition(const std::shared_ptr<AnimatedTransitioning>& animator,
                                                 TransitionContext::Setup setup, bool toBelow = false);

}  // namespace platform::ui
