/*
 * Gives a controller a view on first use, keeps it in a tree of parents and children, and takes it
 * through appearing, disappearing and modal presentation. Appearance is a small state machine: a
 * begin call opens a change, an end call closes it, and both pass on to children whose views are
 * in this controller's view tree. Presentation always belongs to the topmost ancestor, which holds
 * the presented controller strongly while the link back is weak. Presenting and dismissing each
 * set an in-flight flag, open the appearance changes, run a transition and settle the state in a
 * finish method, which also rolls back a transition that did not complete.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/ui/AnimatedTransitioning.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// Returns void so that a void method can log and leave in one statement, as in return refuse(...).
void refuse(const ViewController& controller, const std::string& what) {
  Console::write(std::string(controller.className()) + ": " + what);
}

// The same frame moved down by its own height: origin (0, 0) with size 320 x 480 gives origin (0,
// 480). Presented views slide in from there and dismissed ones slide out to it.
Rect below(const Rect& frame) { return Rect::make(frame.origin.x, frame.maxY(), frame.size.width, frame.size.height); }

}  // namespace

ViewController::ViewController(std::string nibName) : nibName_(std::move(nibName)) { assertUiThread("ViewController"); }

// Others may hold the view longer than this controller lives, so its link back is cleared here.
ViewController::~ViewController() {
  if (view_) view_->setViewController({});
}

const std::shared_ptr<View>& ViewController::view() {
  // The loading_ flag stops recursion: a loadView that calls view() gets the current pointer,
  // possibly null, instead of starting a second load.
  if (!view_ && !loading_) {
    loading_ = true;
    loadView();
    loading_ = false;
    // Covers a loadView override that installs nothing, so viewDidLoad finds a view in place.
    if (!view_) installView(View::create(Screen::main().bounds()));
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() {
  if (nibName_.empty()) {
    installView(View::create(Screen::main().bounds()));
    return;
  }
  auto loaded = NibRegistry::shared().loadNibNamed(nibName_);
  if (!loaded.ok()) {
    refuse(*this, loaded.error().message + "; a plain view stands in");
    installView(View::create(Screen::main().bounds()));
    return;
  }
  installView(loaded.value());
}

void ViewController::setView(std::shared_ptr<View> view) { installView(std::move(view)); }

// The old view is unlinked first, so it stops reporting its layouts to this controller; installing
// the same view again skips that step. The new link comes from weak_from_this, which is empty
// until a shared pointer holds the controller.
void ViewController::installView(std::shared_ptr<View> view) {
  if (view_ && view_ != view) view_->setViewController({});
  view_ = std::move(view);
  if (view_) view_->setViewController(weak_from_this());
}

void ViewController::setTitle(std::string title) {
  title_ = std::move(title);
  navigationItem().setTitle(title_);
}

NavigationItem& ViewController::navigationItem() {
  if (!navigationItem_) {
    navigationItem_ = std::make_unique<NavigationItem>();
    navigationItem_->setTitle(title_);
  }
  return *navigationItem_;
}

const std::shared_ptr<TabBarItem>& ViewController::tabBarItem() {
  // The title is read once, when the item is made; a later setTitle updates the navigation item
  // but not this one.
  if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_, nullptr, nullptr);
  return tabBarItem_;
}

void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) { tabBarItem_ = std::move(item); }

void ViewController::addChildViewController(const std::shared_ptr<ViewController>& child) {
  if (!child) return refuse(*this, "refused to add a null child");
  // The walk starts at this controller and climbs through the parents, because adding an ancestor
  // would close a cycle of strong child pointers.
  for (auto up = weak_from_this().lock(); up; up = up->parent_.lock()) {
    if (up == child)
      return refuse(*this, std::string("refused to add ") + child->className() + ", an ancestor, as a child");
  }
  // The walk above already meets this controller first, so this test matters only when
  // weak_from_this is empty and the loop never ran.
  if (child.get() == this) return refuse(*this, "refused to add itself as a child");
  if (child->parent_.lock().get() == this) return;
  // Leaving the former parent comes first, so the child hears
  // didMoveToParentViewController(nullptr) before willMoveToParentViewController with the new
  // parent. The matching didMove call for the new parent is not made here.
  if (child->parent_.lock()) child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  children_.push_back(child);
  child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
  auto parent = parent_.lock();
  if (!parent) return;
  // The parent's list may hold the last strong reference; without this one the erase could destroy
  // the controller while the method still uses it.
  auto keep = weak_from_this().lock();
  auto& siblings = parent->children_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; }),
                 siblings.end());
  parent_.reset();
  didMoveToParentViewController(nullptr);
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  // Starts at the parent, so a navigation controller asking for its own gets an enclosing one or
  // null. The nearest match wins.
  for (auto up = parent_.lock(); up; up = up->parent_.lock()) {
    if (up->isKindOfClass("NavigationController")) return std::static_pointer_cast<NavigationController>(up);
  }
  return nullptr;
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  for (auto up = parent_.lock(); up; up = up->parent_.lock()) {
    if (up->isKindOfClass("TabBarController")) return std::static_pointer_cast<TabBarController>(up);
  }
  return nullptr;
}

// Reads view_ directly, so asking does not load a view. The result is a separate list of strong
// pointers, which lets appearance callbacks add or remove children while a caller loops over it.
std::vector<std::shared_ptr<ViewController>> ViewController::childrenShown() const {
  std::vector<std::shared_ptr<ViewController>> shown;
  if (!view_) return shown;
  for (const auto& child : children_) {
    if (child->view_ && child->view_->isDescendantOf(*view_)) shown.push_back(child);
  }
  return shown;
}

void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  // Repeating the current direction does nothing, but reversing is allowed midway: a disappearing
  // controller told to appear goes straight to appearing, without viewDidDisappear.
  const bool already =
      isAppearing ? appearance_ == AppearanceState::appearing || appearance_ == AppearanceState::appeared
                  : appearance_ == AppearanceState::disappearing || appearance_ == AppearanceState::disappeared;
  if (already) return;
  auto keep = weak_from_this().lock();
  // Kept for endAppearanceTransition, which takes no animated argument.
  appearanceAnimated_ = animated;
  appearance_ = isAppearing ? AppearanceState::appearing : AppearanceState::disappearing;
  if (isAppearing) {
    // Loads the view if need be, so viewDidLoad comes before viewWillAppear.
    view();
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  forwardAppearance(true, isAppearing, animated);
}

// Without an open change this does nothing, so an extra call is harmless. The state moves on
// before the callback, so a root controller already counts as appeared inside viewDidAppear, which
// presentViewController requires.
void ViewController::endAppearanceTransition() {
  auto keep = weak_from_this().lock();
  if (appearance_ == AppearanceState::appearing) {
    appearance_ = AppearanceState::appeared;
    viewDidAppear(appearanceAnimated_);
    forwardAppearance(false, true, appearanceAnimated_);
  } else if (appearance_ == AppearanceState::disappearing) {
    appearance_ = AppearanceState::disappeared;
    viewDidDisappear(appearanceAnimated_);
    forwardAppearance(false, false, appearanceAnimated_);
  }
}

void ViewController::forwardAppearance(bool begin, bool appearing, bool animated) {
  // A container that answers false here has to drive its children's appearance itself.
  if (!shouldAutomaticallyForwardAppearanceMethods()) return;
  for (const auto& child : childrenShown()) {
    if (begin) {
      child->beginAppearanceTransition(appearing, animated);
    } else {
      child->endAppearanceTransition();
    }
  }
}

std::shared_ptr<ViewController> ViewController::rootAncestor() {
  auto root = shared_from_this();
  while (auto up = root->parent_.lock()) root = up;
  return root;
}

void ViewController::setNeedsStatusBarAppearanceUpdate() {
  Application::sharedApplication().updateStatusBarFromControllers();
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
  if (!controller) return refuse(*this, "refused to present a null controller");
  // A child's request is carried out by its topmost ancestor. A presented controller has no
  // parent, so it is its own root and can present a further one on top.
  auto presenter = rootAncestor();
  if (controller == presenter || controller->parent_.lock() || controller->presenting_.lock()) {
    return refuse(*this, std::string("refused to present ") + controller->className() +
                             ", which is already in a hierarchy of controllers");
  }
  if (presenter->presented_ || presenter->presentationInFlight_) {
    return refuse(*this, std::string("refused to present ") + controller->className() + " on " +
                             presenter->className() + ", which is already presenting");
  }
  auto window = presenter->view_ ? presenter->view_->window() : nullptr;
  if (!window || presenter->appearance_ != AppearanceState::appeared) {
    return refuse(*this, std::string("refused to present ") + controller->className() + " on " +
                             presenter->className() + ", whose view is not shown in a window");
  }
  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  // Set before the appearance callbacks below, so one that tries to present or dismiss on this
  // presenter is refused.
  presenter->presentationInFlight_ = true;
  controller->beingPresented_ = true;
  controller->view();
  // Only a full-screen presentation makes the presenter disappear; under other styles it stays in
  // the appeared state.
  const bool covers = controller->style_ == ModalPresentationStyle::fullScreen;
  if (covers) presenter->beginAppearanceTransition(false, animated);
  controller->beginAppearanceTransition(true, animated);

  std::shared_ptr<AnimatedTransitioning> animator;
  if (auto delegate = controller->transitioningDelegate.lock()) {
    animator = delegate->animationControllerForPresentedControllerPresentingControllerSourceController(
        controller, presenter, shared_from_this());
  }
  if (!animator) animator = std::make_shared<FrameTransitionAnimator>(kDefaultTransitionDuration);
  const Rect full = window->bounds();
  TransitionContext::Setup setup;
  setup.container = window;
  setup.from = presenter;
  setup.to = controller;
  // The presenter's view stays put while the new one rises: in a 320 x 480 window with its origin
  // at zero it goes from y = 480 to y = 0.
  setup.fromInitial = setup.fromFinal = presenter->view_->frame();
  setup.toInitial = below(full);
  setup.toFinal = full;
  setup.animated = animated;
  // Weak, so a running transition keeps neither controller alive. If either is gone at the end,
  // the finish step and the completion are skipped.
  std::weak_ptr<ViewController> weakPresenter = presenter, weakPresented = controller;
  setup.onComplete = [weakPresenter, weakPresented, animated, completion](bool completed) {
    auto p = weakPresenter.lock();
    auto c = weakPresented.lock();
    if (p && c) p->finishPresentation(completed, c, animated, completion);
  };
  runTransition(animator, std::move(setup));
}

void ViewController::finishPresentation(bool completed, const std::shared_ptr<ViewController>& presented, bool animated,
                                        const std::function<void()>& completion) {
  // Cleared before any callback, so the completion may start a dismissal straight away.
  presentationInFlight_ = false;
  presented->beingPresented_ = false;
  const bool covers = presented->style_ == ModalPresentationStyle::fullScreen;
  if (completed) {
    // The covered view leaves the tree before viewDidDisappear is sent, and its superview is
    // remembered for the way back.
    if (covers) hideForPresentation();
    if (covers) endAppearanceTransition();
    presented->endAppearanceTransition();
    if (completion) completion();
    return;
  }
  // The transition did not complete, so the appearance changes run backwards: the presented
  // controller goes from appearing to disappeared, and a covered presenter from disappearing to
  // appeared.
  presented->beginAppearanceTransition(false, animated);
  presented->endAppearanceTransition();
  if (presented->view_) presented->view_->removeFromSuperview();
  presented_.reset();
  presented->presenting_.reset();
  if (covers) {
    beginAppearanceTransition(true, animated);
    endAppearanceTransition();
  }
}

void ViewController::hideForPresentation() {
  if (!view_) return;
  hiddenViewSuperview_ = view_->superview();
  view_->removeFromSuperview();
}

void ViewController::restoreAfterPresentation(const std::shared_ptr<View>& above) {
  // A view that still has a superview was not hidden, or is back already, and keeps its place.
  if (!view_ || view_->superview()) return;
  auto superview = hiddenViewSuperview_.lock();
  if (!superview && above) superview = above->superview();
  if (!superview) return;
  // Going in just below the departing view keeps that view in front while it slides away.
  if (above && above->superview() == superview) {
    superview->insertSubviewBelow(view_, above);
  } else {
    superview->addSubview(view_);
  }
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  auto root = rootAncestor();
  std::shared_ptr<ViewController> presenter;
  // What the root itself presents goes first. If A presents B and B presents C, a call on B
  // dismisses C, a call on C dismisses C through B, and a call on A dismisses B and C.
  if (root->presented_) {
    presenter = root;
  } else {
    presenter = root->presenting_.lock();
  }
  if (!presenter) return refuse(*this, "nothing to dismiss: it neither presents nor is presented");
  presenter->dismissPresented(animated, true, std::move(completion));
}

void ViewController::dismissPresented(bool animated, bool reappear, std::function<void()> completion) {
  if (presentationInFlight_) return refuse(*this, "refused to dismiss while a presentation is in flight");
  auto dismissed = presented_;
  if (!dismissed) return;
  // Anything stacked higher goes first, without animation. Passing false for reappear spares the
  // middle controller a viewWillAppear just before it is dismissed itself, though its view is
  // still put back so it can slide out.
  if (dismissed->presented_) dismissed->dismissPresented(false, false, {});
  // The nested dismissal runs callbacks that may have changed this presenter, so its state is
  // checked again.
  if (presentationInFlight_ || presented_ != dismissed) return;
  presentationInFlight_ = true;
  dismissed->beingDismissed_ = true;
  const bool covers = dismissed->style_ == ModalPresentationStyle::fullScreen;
  auto dismissedView = dismissed->view();
  // Put back before the appearance calls, so the presenter's view is in place beneath when its
  // viewWillAppear runs.
  if (covers) restoreAfterPresentation(dismissedView);
  dismissed->beginAppearanceTransition(false, animated);
  if (covers && reappear) beginAppearanceTransition(true, animated);

  std::shared_ptr<AnimatedTransitioning> animator;
  if (auto delegate = dismissed->transitioningDelegate.lock()) {
    animator = delegate->animationControllerForDismissedController(dismissed);
  }
  if (!animator) animator = std::make_shared<FrameTransitionAnimator>(kDefaultTransitionDuration, true);
  TransitionContext::Setup setup;
  setup.container = dismissedView->superview();
  setup.from = dismissed;
  setup.to = shared_from_this();
  setup.fromInitial = dismissedView->frame();
  setup.fromFinal = below(dismissedView->frame());
  setup.toInitial = setup.toFinal = view()->frame();
  setup.animated = animated;
  std::weak_ptr<ViewController> weakPresenter = weak_from_this(), weakDismissed = dismissed;
  setup.onComplete = [weakPresenter, weakDismissed, animated, reappear, completion](bool completed) {
    auto p = weakPresenter.lock();
    auto d = weakDismissed.lock();
    if (p && d) p->finishDismissal(completed, d, animated, reappear, completion);
  };
  runTransition(animator, std::move(setup), true);
}

void ViewController::finishDismissal(bool completed, const std::shared_ptr<ViewController>& dismissed, bool animated,
                                     bool reappear, const std::function<void()>& completion) {
  presentationInFlight_ = false;
  dismissed->beingDismissed_ = false;
  const bool covers = dismissed->style_ == ModalPresentationStyle::fullScreen;
  if (completed) {
    if (dismissed->view_) dismissed->view_->removeFromSuperview();
    dismissed->endAppearanceTransition();
    if (covers && reappear) endAppearanceTransition();
    // The links are cut before the completion runs, so it can present another controller at once.
    presented_.reset();
    dismissed->presenting_.reset();
    if (completion) completion();
    return;
  }
  // The dismissal did not complete, so the dismissed controller returns to appeared and both links
  // stay, leaving it open to a later dismissal.
  dismissed->beginAppearanceTransition(true, animated);
  dismissed->endAppearanceTransition();
  if (covers) {
    if (reappear) {
      beginAppearanceTransition(false, animated);
      endAppearanceTransition();
    }
    // Runs whatever reappear says, because dismissPresented restored the view in both cases.
    hideForPresentation();
  }
}

}  // namespace platform::ui
