#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/ui/DeviceProfile.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/View.h"

namespace platform::ui {

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class ViewControllerTransitioningDelegate;

// Declares a controller class's name and its place in the kind-of chain:
// UI_CONTROLLER_CLASS(NavigationController, ViewController).
#define UI_CONTROLLER_CLASS(Name, Base)                    \
  const char* className() const override { return #Name; } \
  bool isKindOfClass(std::string_view name) const override { return name == #Name || Base::isKindOfClass(name); }

// Orientation masks: one bit per InterfaceOrientation.
constexpr unsigned interfaceOrientationMask(InterfaceOrientation orientation) {
  return 1u << static_cast<unsigned>(orientation);
}
constexpr unsigned kInterfaceOrientationMaskPortrait = interfaceOrientationMask(InterfaceOrientation::portrait);
constexpr unsigned kInterfaceOrientationMaskLandscape = interfaceOrientationMask(InterfaceOrientation::landscapeLeft) |
                                                        interfaceOrientationMask(InterfaceOrientation::landscapeRight);
constexpr unsigned kInterfaceOrientationMaskAllButUpsideDown =
    kInterfaceOrientationMaskPortrait | kInterfaceOrientationMaskLandscape;

// How a presented controller covers its presenter. Full screen removes the
// presenter's view once the presentation ends (and the presenter
// disappears); over-full-screen and custom keep it, and the presenter gets
// no appearance callbacks.
enum class ModalPresentationStyle { fullScreen, overFullScreen, custom };

// One screen: it owns a view (loaded on first use), hears when that view
// appears and disappears, may hold child controllers and may present another
// controller modally. Main thread only.
//
// Ownership: controllers live in shared pointers. A parent holds its
// children, a presenter its presented controller, a controller its view; the
// view, the children and the presented controller point back weakly. So a
// controller that was popped, removed or dismissed is released once no one
// else holds it.
//
// Loading: view() loads the view once: loadView() (by default the builder
// registered in NibRegistry under nibName(), or a plain view of the screen's
// size when there is no nib name; an unknown name is a console error and
// gives the plain view), then viewDidLoad().
//
// Appearance: every callback comes once per change (a second "will appear"
// while appearing is dropped) and containers forward them to the children
// they show. Orders, with A the controller leaving and B the one coming:
//   push B:        B.willMoveToParent(nav), B.viewDidLoad (first time),
//                  A.viewWillDisappear, B.viewWillAppear, [transition],
//                  A.viewDidDisappear, B.viewDidAppear, B.didMoveToParent(nav)
//   pop A to B:    A.willMoveToParent(null), B.viewDidLoad (first time),
//                  A.viewWillDisappear,
//                  B.viewWillAppear, [transition], A.viewDidDisappear,
//                  A.didMoveToParent(null), B.viewDidAppear
//   pop-to / pop-to-root / set-stack: as pop (or push, when the new top is
//                  new to the stack) between the old top A and the new top
//                  B; every other controller leaving gets
//                  willMoveToParent(null) before A's and didMoveToParent(null)
//                  after A's, and no appearance callbacks. A set-stack that
//                  keeps the top changes no appearance.
//   interactive pop cancelled: A.willMoveToParent(null),
//                  B.viewDidLoad (first time), A.viewWillDisappear, B.viewWillAppear, then
//                  B.viewWillDisappear, B.viewDidDisappear,
//                  A.viewWillAppear, A.viewDidAppear, A.didMoveToParent(nav).
//   present B from A (full screen): B.viewDidLoad, A.viewWillDisappear,
//                  B.viewWillAppear, [transition], A.viewDidDisappear,
//                  B.viewDidAppear, completion
//   dismiss B back to A: B.viewWillDisappear, A.viewWillAppear,
//                  [transition], B.viewDidDisappear, A.viewDidAppear,
//                  completion
//   tab change A to B: B.viewDidLoad (first time), A.viewWillDisappear,
//                  B.viewWillAppear, A.viewDidDisappear, B.viewDidAppear
// Appearance callbacks run only while the container itself has appeared;
// a stack changed while off screen shows its new top when it appears.
//
// Optional delegate and data-source operations of the controller family
// answer std::optional: none means "does not implement it", which differs
// from every answer (a delegate that answers "no" to should-select).
class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  enum class AppearanceState { disappeared, appearing, appeared, disappearing };

  // With a nib name, the view comes from the builder registered under it.
  explicit ViewController(std::string nibName = {});
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  static std::shared_ptr<ViewController> create(std::string nibName = {}) {
    return std::make_shared<ViewController>(std::move(nibName));
  }

  virtual const char* className() const { return "ViewController"; }
  virtual bool isKindOfClass(std::string_view name) const { return name == "ViewController"; }

  // This controller as its own class T, for handing itself to callbacks,
  // delegates and data sources; the weak form for closures that must not keep
  // it alive. The controller must be a T (debug builds abort otherwise).
  template <class T>
  std::shared_ptr<T> selfAs() {
    static_assert(std::is_base_of_v<ViewController, T>);
    assert(dynamic_cast<T*>(this) != nullptr);
    return std::static_pointer_cast<T>(shared_from_this());
  }
  template <class T>
  std::weak_ptr<T> weakSelfAs() {
    return selfAs<T>();
  }

  // The view, loaded on first use.
  const std::shared_ptr<View>& view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }
  // Sets the view without loading (viewDidLoad does not run for it).
  void setView(std::shared_ptr<View> view);
  const std::string& nibName() const { return nibName_; }

  // Sets the navigation item's title too.
  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  NavigationItem& navigationItem();
  const std::shared_ptr<TabBarItem>& tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item);

  // Containment. addChildViewController calls the child's
  // willMoveToParentViewController; the caller adds the child's view and
  // then calls didMoveToParentViewController. removeFromParentViewController
  // calls didMoveToParentViewController(null) after the caller's
  // willMoveToParentViewController(null). A controller that is an ancestor
  // of this one, or this one, is refused with a console line.
  std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return children_; }
  void addChildViewController(const std::shared_ptr<ViewController>& child);
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(ViewController* /*parent*/) {}
  virtual void didMoveToParentViewController(ViewController* /*parent*/) {}
  // The nearest ancestor that is a navigation (tab bar) controller; null
  // when none.
  std::shared_ptr<NavigationController> navigationController() const;
  std::shared_ptr<TabBarController> tabBarController() const;
  // Pushed above the root of a tab's navigation stack, this controller hides
  // the tab bar for as long as it stays in the stack (TabBarController.h).
  bool hidesBottomBarWhenPushed = false;

  // Life cycle, for subclasses to extend.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}

  // Appearance, driven by containers, windows and presentation. begin with
  // the direction, then end; a begin in the direction already taken is
  // ignored, and so is an end without a begin.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  AppearanceState appearanceState() const { return appearance_; }
  // Whether this controller forwards its appearance to the children it shows.
  virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
  // The children whose views it shows now: by default those whose views lie
  // in this controller's view.
  virtual std::vector<std::shared_ptr<ViewController>> childrenShown() const;

  // Presentation. The presenter is this controller's root ancestor (the
  // full-screen context); it must have appeared and present nothing else.
  // The transition takes the animator of `controller`'s transitioning
  // delegate or the default (the view rises from below the window in
  // kDefaultTransitionDuration); without animation it ends at once.
  // `completion` runs after the transition. Refused with a console line:
  // a null controller, one that has a parent or is presented, a presenter
  // that has not appeared or already presents.
  static constexpr double kDefaultTransitionDuration = 0.35;
  void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this controller (or its root ancestor) presents, or, when
  // it presents nothing, the presentation it belongs to; controllers that
  // the dismissed one presents in turn go first, without animation. Nothing
  // presented on either side: a console line and no change.
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
  std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  ModalPresentationStyle modalPresentationStyle() const { return style_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { style_ = style; }
  std::weak_ptr<ViewControllerTransitioningDelegate> transitioningDelegate;
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // Orientation and status bar, asked by containers, presentation and the
  // application.
  virtual bool shouldAutorotate() const { return true; }
  virtual unsigned supportedInterfaceOrientations() const { return kInterfaceOrientationMaskAllButUpsideDown; }
  virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const {
    return InterfaceOrientation::portrait;
  }
  virtual bool prefersStatusBarHidden() const { return false; }
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::darkContent; }
  virtual StatusBarAnimation preferredStatusBarUpdateAnimation() const { return StatusBarAnimation::fade; }
  // The child whose preferences stand for this controller's (null: its own).
  virtual std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const { return nullptr; }
  virtual std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const { return nullptr; }
  // Asks the application to apply the shown controller's preferences (when
  // the status bar follows controllers).
  void setNeedsStatusBarAppearanceUpdate();

 private:
  void installView(std::shared_ptr<View> view);
  void forwardAppearance(bool begin, bool appearing, bool animated);
  std::shared_ptr<ViewController> rootAncestor();
  void finishPresentation(bool completed, const std::shared_ptr<ViewController>& presented, bool animated,
                          const std::function<void()>& completion);
  // `reappear`: whether this controller gets appearance callbacks (not when
  // it is itself being dismissed).
  void dismissPresented(bool animated, bool reappear, std::function<void()> completion);
  void finishDismissal(bool completed, const std::shared_ptr<ViewController>& dismissed, bool animated, bool reappear,
                       const std::function<void()>& completion);
  void hideForPresentation();
  void restoreAfterPresentation(const std::shared_ptr<View>& above);

  std::string nibName_;
  std::shared_ptr<View> view_;
  bool loading_ = false;
  std::string title_;
  std::unique_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  AppearanceState appearance_ = AppearanceState::disappeared;
  bool appearanceAnimated_ = false;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  ModalPresentationStyle style_ = ModalPresentationStyle::fullScreen;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool presentationInFlight_ = false;
  // Where the presenter's view was before a full-screen presentation took it.
  std::weak_ptr<View> hiddenViewSuperview_;
};

}  // namespace platform::ui
