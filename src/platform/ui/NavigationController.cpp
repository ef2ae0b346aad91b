/*
 * Keeps a stack of view controllers and carries the screen, the child containment and the bar from
 * one top controller to the next. The public stack calls check their input, then hand a complete
 * new stack to change(), which commits it, records the step in a Change and starts the move.
 * finish() closes the step, called directly or by the transition's completion. The edge swipe
 * takes the same road, with the pan placing the views in between. transition_ marks a move in
 * flight, and the entry points test it before they alter the top.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <set>

#include "platform/Console.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/SystemText.h"

namespace platform::ui {

namespace {

using Stack = std::vector<std::shared_ptr<ViewController>>;

// Compares by identity: two controllers of the same class are still different entries.
bool contains(const Stack& stack, const std::shared_ptr<ViewController>& controller) {
  return std::find(stack.begin(), stack.end(), controller) != stack.end();
}

Rect shifted(const Rect& r, double dx) { return Rect::make(r.origin.x + dx, r.origin.y, r.size.width, r.size.height); }

// Lets the swipe-back begin when there is something to pop and no
// transition runs.
class DefaultPopDelegate : public GestureRecognizerDelegate {
 public:
  explicit DefaultPopDelegate(NavigationController* navigation) : navigation_(navigation) {}
  bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) override {
    // handlePan tests the same conditions again, because the recognizer's delegate can be replaced
    // by one that lets every swipe begin.
    return navigation_->viewControllers().size() > 1 && !navigation_->isTransitioning();
  }

 private:
  NavigationController* navigation_;  // owns this delegate
};

}  // namespace

// One change of the top controller in flight.
struct NavigationController::Change {
  // `before` is what a cancelled swipe restores; `after` is never empty.
  Stack before, after;
  std::shared_ptr<ViewController> from, to;
  // The difference of the two stacks, bottom first: from [A, B, C] to [A, D], B and C leave and D
  // arrives.
  Stack leaving, arriving;
  NavigationControllerOperation operation = NavigationControllerOperation::none;
  bool animated = false;
  bool interactive = false;
  // The top changes while the container is fully on screen; without this, neither animation nor
  // interaction takes place.
  bool visible = false;
  // The new top was given an appearance that the container itself has still to end, so finish()
  // must not end it.
  bool handover = false;
  // Set for interactive changes alone; the pan handlers drive the move through it.
  std::shared_ptr<TransitionContext> context;
};

NavigationController::NavigationController() = default;

NavigationController::~NavigationController() {
  // The controllers are shared and may outlive this one, so their items must not keep its
  // callback.
  for (const auto& c : stack_) c->navigationItem().setOnChange(nullptr);
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (top && top->presentedViewController()) return top->presentedViewController();
  return top;
}

// The result is false in every case; callers cast it away or drop it with a comma expression to
// return their own empty value.
bool NavigationController::refuse(const std::string& what) const {
  Console::write(std::string(className()) + ": " + what);
  return false;
}

void NavigationController::loadView() {
  auto root = View::create(Screen::main().bounds());
  setView(root);
  container_ = View::create(root->bounds());
  // The container goes in before the bar, so the bar lies above the content.
  root->addSubview(container_);
  root->addSubview(navigationBar());
  // Applies a hidden state that was chosen before the bar existed.
  bar_->setHidden(barHidden_);
  root->addGestureRecognizer(interactivePopGestureRecognizer());
  // A stack set before the view was loaded has not put any view on screen yet, as finish() skips
  // that step then.
  if (auto top = topViewController()) {
    top->view()->setFrame(container_->bounds());
    container_->addSubview(top->view());
  }
  refreshBar();
}

// Makes the bar on first use, so it can be styled before the view loads. It is 20 + 44 = 64 points
// high.
const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
  if (!bar_) {
    bar_ = NavigationBar::create(
        Rect::make(0, 0, Screen::main().bounds().size.width, NavigationBar::kStatusBarHeight + NavigationBar::kHeight));
  }
  return bar_;
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  // Kept even when there is no bar yet; loadView() hands it on.
  barHidden_ = hidden;
  if (!bar_) return;
  if (!animated || hidden == bar_->isHidden()) {
    bar_->setHidden(hidden);
    return;
  }
  // Slides up out of sight, or down into place.
  const Rect shown = Rect::make(0, 0, bar_->frame().size.width, bar_->frame().size.height);
  Rect above = shown;
  above.origin.y = -shown.size.height;
  // The bar has to be unhidden for a slide in either direction; a hiding bar is hidden only by the
  // completion.
  bar_->setHidden(false);
  bar_->setFrame(hidden ? shown : above);
  std::weak_ptr<NavigationBar> weak = bar_;
  View::animate(
      kDefaultTransitionDuration, [&] { bar_->setFrame(hidden ? above : shown); },
      [weak, hidden, shown](bool) {
        if (auto bar = weak.lock()) {
          // Hides first and then restores the frame, so a bar that slid out is back at y = 0 for
          // its next use without being seen to jump.
          bar->setHidden(hidden);
          bar->setFrame(shown);
        }
      });
}

const std::shared_ptr<ScreenEdgePanGestureRecognizer>& NavigationController::interactivePopGestureRecognizer() {
  if (!popRecognizer_) {
    popRecognizer_ = ScreenEdgePanGestureRecognizer::create();
    popRecognizer_->edges = kEdgeLeft;
    defaultPopDelegate_ = std::make_shared<DefaultPopDelegate>(this);
    popRecognizer_->delegate = defaultPopDelegate_;
    // A weak pointer, since this controller owns the recognizer and a strong one in its action
    // would keep both alive for good. The cast holds because the pointer was taken from this
    // object.
    std::weak_ptr<ViewController> weak = weak_from_this();
    popRecognizer_->addAction([weak](GestureRecognizer& recognizer) {
      if (auto self = weak.lock()) static_cast<NavigationController&>(*self).handlePan(recognizer);
    });
  }
  return popRecognizer_;
}

void NavigationController::viewDidLayoutSubviews() {
  const Rect b = view()->bounds();
  container_->setFrame(b);
  const Rect barFrame = bar_->frame();
  // Only the width follows the view; y is kept so that a layout pass does not undo the bar's
  // slide.
  bar_->setFrame(Rect::make(0, barFrame.origin.y, b.size.width, barFrame.size.height));
  // During a transition the frames of both views belong to the transition, and setting one here
  // would break the move.
  if (!transition_) {
    if (auto top = topViewController()) top->view()->setFrame(container_->bounds());
  }
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenShown() const {
  // During a transition both ends are driven by the transition itself.
  if (transition_) return {};
  auto top = topViewController();
  if (!top) return {};
  return {top};
}

// Each refusal comes before the stack is touched, so a refused push leaves no trace but the
// console line.
void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  if (!controller) return (void)refuse("refused to push a null controller");
  if (contains(stack_, controller)) {
    return (void)refuse(std::string("refused to push ") + controller->className() + ", which is on the stack already");
  }
  if (controller->parentViewController() || controller->presentingViewController()) {
    return (void)refuse(std::string("refused to push ") + controller->className() +
                        ", which belongs to another controller");
  }
  if (transition_)
    return (void)refuse(std::string("refused to push ") + controller->className() + " during a transition");
  Stack next = stack_;
  next.push_back(controller);
  change(std::move(next), NavigationControllerOperation::push, animated, false);
}

// The popped controller is returned at once, while an animated pop may still be running.
std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() < 2) return refuse("refused to pop the root controller"), nullptr;
  if (transition_) return refuse("refused to pop during a transition"), nullptr;
  auto top = stack_.back();
  Stack next(stack_.begin(), stack_.end() - 1);
  change(std::move(next), NavigationControllerOperation::pop, animated, false);
  return top;
}

// With [A, B, C, D], popping to B returns [C, D] and leaves [A, B]. Popping to the controller
// already on top returns an empty list without a console line.
std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  if (!controller || it == stack_.end()) {
    refuse(std::string("refused to pop to ") + (controller ? controller->className() : "a null controller") +
           ", which is not on the stack");
    return {};
  }
  if (transition_) return refuse("refused to pop during a transition"), Stack{};
  Stack popped(it + 1, stack_.end());
  if (popped.empty()) return {};
  change(Stack(stack_.begin(), it + 1), NavigationControllerOperation::pop, animated, false);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

// The whole list is checked before anything changes, so a bad entry at the end leaves the old
// stack intact.
void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  if (controllers.empty()) return (void)refuse("refused an empty stack");
  std::set<ViewController*> seen;
  for (const auto& c : controllers) {
    if (!c) return (void)refuse("refused a stack with a null controller");
    if (!seen.insert(c.get()).second) {
      return (void)refuse(std::string("refused a stack that holds ") + c->className() + " twice");
    }
    // Controllers already on this stack have a parent, namely this one, so the ownership test is
    // for newcomers only.
    if (!contains(stack_, c) && (c->parentViewController() || c->presentingViewController())) {
      return (void)refuse(std::string("refused a stack with ") + c->className() +
                          ", which belongs to another controller");
    }
  }
  const auto shownTop = transition_ ? transition_->to : topViewController();
  if (transition_ && controllers.back() != shownTop) {
    return (void)refuse("refused to change the top controller during a transition");
  }
  // The direction follows the new top: from [A, B, C], a change to [A, B] moves as a pop and one
  // to [A, D] as a push.
  const auto operation =
      contains(stack_, controllers.back()) ? NavigationControllerOperation::pop : NavigationControllerOperation::push;
  change(std::move(controllers), operation, animated, false);
}

// The given stack must not be empty, as its last entry becomes the new top; the callers see to
// that. Containment and appearance calls begun here are closed in finish().
void NavigationController::change(Stack stack, NavigationControllerOperation operation, bool animated,
                                  bool interactive) {
  // Holds the controller through the callbacks below, any of which may drop the last outside
  // reference. It needs a shared_ptr owner to exist already, so a constructor cannot call this.
  auto keep = shared_from_this();
  auto c = std::make_shared<Change>();
  c->before = stack_;
  c->after = std::move(stack);
  c->from = topViewController();
  c->to = c->after.back();
  c->operation = operation;
  for (const auto& v : c->before) {
    if (!contains(c->after, v)) c->leaving.push_back(v);
  }
  for (const auto& v : c->after) {
    if (!contains(c->before, v)) c->arriving.push_back(v);
  }
  // Containment begins: those leaving below the top first, then the top.
  for (const auto& v : c->leaving) {
    if (v != c->from) v->willMoveToParentViewController(nullptr);
  }
  if (c->from && contains(c->leaving, c->from)) c->from->willMoveToParentViewController(nullptr);
  for (const auto& v : c->arriving) addChildViewController(v);
  // Committed before any movement, so topViewController() names the new top while the old one is
  // still sliding out.
  stack_ = c->after;
  layOutTabBarController();

  const bool topChanges = c->from != c->to;
  c->visible = topChanges && isViewLoaded() && appearanceState() == AppearanceState::appeared;
  c->animated = animated && c->visible;
  c->interactive = interactive && c->visible;
  // With the same top, or no view yet, there is nothing to move; the new top's view is not loaded
  // early either.
  if (!topChanges || !isViewLoaded()) {
    finish(c, true);
    return;
  }
  // Loads the view before the appearance callbacks and the delegate can ask for it.
  c->to->view();
  transition_ = c;
  if (c->visible) {
    if (c->from) c->from->beginAppearanceTransition(false, c->animated);
    c->to->beginAppearanceTransition(true, c->animated);
  } else if (appearanceState() == AppearanceState::appearing) {
    // The container is on its way in: hand the coming appearance to the new top.
    if (c->from) {
      c->from->beginAppearanceTransition(false, false);
      c->from->endAppearanceTransition();
    }
    c->to->beginAppearanceTransition(true, false);
    c->handover = true;
  }
  if (auto d = delegate.lock()) d->navigationControllerWillShowViewControllerAnimated(*this, c->to, c->animated);

  std::shared_ptr<AnimatedTransitioning> animator;
  if (c->animated && !c->interactive) {
    if (auto d = delegate.lock()) {
      animator = d->navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
          *this, operation, c->from, c->to);
    }
    // No animator from the delegate, or no delegate at all, gives the platform's slide, reversed
    // for a pop.
    if (!animator)
      animator = std::make_shared<FrameTransitionAnimator>(kDefaultTransitionDuration,
                                                           operation == NavigationControllerOperation::pop);
  }
  const Rect b = container_->bounds();
  const double w = b.size.width;
  const bool push = operation == NavigationControllerOperation::push;
  TransitionContext::Setup setup;
  setup.container = container_;
  setup.from = c->from;
  setup.to = c->to;
  // The lower view moves a third as far as the upper one. At a width of 300, a push takes the old
  // view from 0 to -100 and the new one from 300 to 0; a pop takes the old view from 0 to 300 and
  // the new one from -100 to 0.
  setup.fromInitial = b;
  setup.fromFinal = push ? shifted(b, -w / 3) : shifted(b, w);
  setup.toInitial = push ? shifted(b, w) : shifted(b, -w / 3);
  setup.toFinal = b;
  setup.animated = c->animated;
  setup.interactive = c->interactive;
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  // The Change holds the context of an interactive move, so a strong pointer in the completion
  // would tie the two in a cycle. Once the Change is gone, the completion does nothing.
  std::weak_ptr<Change> weakChange = c;
  setup.onComplete = [weakSelf, weakChange](bool completed) {
    auto self = weakSelf.lock();
    auto change = weakChange.lock();
    if (self && change) static_cast<NavigationController&>(*self).finish(change, completed);
  };
  // The swipe does the rest: the view below is put in place under the top one, and handlePan()
  // moves both until endInteractive() settles them.
  if (c->interactive) {
    c->context = std::make_shared<TransitionContext>(std::move(setup));
    c->to->view()->setFrame(c->context->initialFrameForViewController(*c->to));
    container_->insertSubviewBelow(c->to->view(), c->from->view());
    return;
  }
  runTransition(animator, std::move(setup), operation == NavigationControllerOperation::pop);
}

// `c` is a reference and transition_ is reset first, so the caller must pass a pointer of its own
// and not transition_ itself.
void NavigationController::finish(const std::shared_ptr<Change>& c, bool completed) {
  auto keep = shared_from_this();
  transition_.reset();
  if (!completed) {
    // The interactive pop was cancelled: the stack and the top stay.
    stack_ = c->before;
    layOutTabBarController();
    // Turns round the appearance calls that change() began: the lower controller disappears again
    // and the top one reappears.
    c->to->beginAppearanceTransition(false, false);
    c->to->view()->removeFromSuperview();
    c->to->endAppearanceTransition();
    c->from->view()->setFrame(container_->bounds());
    c->from->beginAppearanceTransition(true, false);
    c->from->endAppearanceTransition();
    // They were told in change() that they would lose their parent; this tells them that they keep
    // it.
    for (const auto& v : c->leaving) v->didMoveToParentViewController(this);
    refreshBar();
    return;
  }
  const bool topChanges = c->from != c->to;
  if (topChanges && isViewLoaded()) {
    // An animator may have taken the old view out or moved it elsewhere, so it is removed only
    // while it is still in the container.
    if (c->from && c->from->isViewLoaded() && c->from->view()->superview() == container_) {
      c->from->view()->removeFromSuperview();
    }
    // Sets the final place whatever frame the animator left, and adds the view if nobody has done
    // so.
    c->to->view()->setFrame(container_->bounds());
    if (c->to->view()->superview() != container_) container_->addSubview(c->to->view());
  }
  if (c->from && topChanges) c->from->endAppearanceTransition();
  // The old top leaves first and the lower ones after it, the reverse of the order in change().
  if (c->from && contains(c->leaving, c->from)) c->from->removeFromParentViewController();
  for (const auto& v : c->leaving) {
    if (v != c->from) v->removeFromParentViewController();
  }
  // A hand-over to a container still appearing leaves the end to the container.
  if (topChanges && !c->handover) c->to->endAppearanceTransition();
  for (const auto& v : c->arriving) v->didMoveToParentViewController(this);
  // refreshBar() walks the new stack only and would miss these items.
  for (const auto& v : c->leaving) v->navigationItem().setOnChange(nullptr);
  refreshBar();
  // Told only for a change on screen, whereas the will-show call goes out for every change of top
  // with a loaded view.
  if (topChanges && c->visible) {
    if (auto d = delegate.lock()) d->navigationControllerDidShowViewControllerAnimated(*this, c->to, c->animated);
  }
}

void NavigationController::layOutTabBarController() {
  if (auto tabs = tabBarController(); tabs && tabs->isViewLoaded()) tabs->view()->setNeedsLayout();
}

void NavigationController::refreshBar() {
  if (!bar_) return;
  auto top = topViewController();
  if (!top) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  for (const auto& c : stack_) c->navigationItem().setOnChange(nullptr);
  top->navigationItem().setOnChange([weak](bool) {
    if (auto self = weak.lock()) static_cast<NavigationController&>(*self).refreshBar();
  });
  // The title comes from the item below: its back item's title if it has one, else its own title,
  // else the system's word. A lower item titled "Inbox" with a back item titled "Mail" gives
  // "Mail". A lone root gives none, hence no back button.
  std::optional<std::string> backTitle;
  if (stack_.size() > 1) {
    auto& below = stack_[stack_.size() - 2]->navigationItem();
    if (below.backBarButtonItem && below.backBarButtonItem->title) {
      backTitle = *below.backBarButtonItem->title;
    } else {
      backTitle = below.title().empty() ? systemText("Back") : below.title();
    }
  }
  bar_->showItem(top->navigationItem(), backTitle, [weak] {
    if (auto self = weak.lock()) static_cast<NavigationController&>(*self).popViewControllerAnimated(true);
  });
}

void NavigationController::handlePan(GestureRecognizer& recognizer) {
  auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
  switch (recognizer.state()) {
    case GestureRecognizer::State::began:
      if (stack_.size() < 2 || transition_ || appearanceState() != AppearanceState::appeared) return;
      change(Stack(stack_.begin(), stack_.end() - 1), NavigationControllerOperation::pop, true, true);
      break;
    case GestureRecognizer::State::changed:
      if (transition_ && transition_->interactive) {
        // The share of the width covered so far: 80 points on a 320 point view give 0.25. The
        // lower bound of 1 keeps an empty view from causing a division by zero.
        placeInteractive(pan.translationInView(view().get()).x / std::max(1.0, view()->bounds().size.width));
      }
      break;
    case GestureRecognizer::State::ended:
      if (transition_ && transition_->interactive) {
        placeInteractive(pan.translationInView(view().get()).x / std::max(1.0, view()->bounds().size.width));
        // Places the views for the last translation before judging. Exactly half is not enough:
        // 160 of 320 points cancels.
        endInteractive(transition_->context->percentComplete() > 0.5);
      }
      break;
    case GestureRecognizer::State::cancelled:
      if (transition_ && transition_->interactive) endInteractive(false);
      break;
    default:
      break;
  }
}

// Needs an interactive transition with its context. The share is read back from the context, so
// the views match what it reports. At a width of 300 and 0.5, the top view is at 150 and the lower
// one at -50.
void NavigationController::placeInteractive(double percent) {
  auto& context = *transition_->context;
  context.updateInteractiveTransition(percent);
  const double p = context.percentComplete();
  const Rect b = container_->bounds();
  transition_->from->view()->setFrame(shifted(b, b.size.width * p));
  transition_->to->view()->setFrame(shifted(b, -b.size.width / 3 * (1 - p)));
}

void NavigationController::endInteractive(bool finishIt) {
  // A copy of the pointer, so the context lives until the completion below even after transition_
  // is reset.
  auto context = transition_->context;
  if (finishIt) {
    context->finishInteractiveTransition();
  } else {
    context->cancelInteractiveTransition();
  }
  // The time shrinks with the distance left: finishing from 0.75 takes a quarter of the duration,
  // cancelling from 0.3 takes three tenths.
  const double remaining = finishIt ? 1 - context->percentComplete() : context->percentComplete();
  const Rect b = container_->bounds();
  auto from = transition_->from->view();
  auto to = transition_->to->view();
  View::animate(
      kDefaultTransitionDuration * remaining,
      [&] {
        from->setFrame(finishIt ? shifted(b, b.size.width) : b);
        to->setFrame(finishIt ? b : shifted(b, -b.size.width / 3));
      },
      [context](bool) { context->completeTransition(!context->transitionWasCancelled()); });
}

}  // namespace platform::ui
