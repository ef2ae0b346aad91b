#pragma once

#include <memory>
#include <vector>

#include "platform/ui/AnimatedTransitioning.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

class NavigationController;

enum class NavigationControllerOperation { none, push, pop };

// Told as a navigation controller shows a new top controller, and asked for
// the animator of each push and pop (null: the platform's slide).
class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void navigationControllerWillShowViewControllerAnimated(NavigationController& /*navigation*/,
                                                                  const std::shared_ptr<ViewController>& /*shown*/,
                                                                  bool /*animated*/) {}
  virtual void navigationControllerDidShowViewControllerAnimated(NavigationController& /*navigation*/,
                                                                 const std::shared_ptr<ViewController>& /*shown*/,
                                                                 bool /*animated*/) {}
  virtual std::shared_ptr<AnimatedTransitioning>
  navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
      NavigationController& /*navigation*/, NavigationControllerOperation /*operation*/,
      const std::shared_ptr<ViewController>& /*from*/, const std::shared_ptr<ViewController>& /*to*/) {
    return nullptr;
  }
};

// A stack of controllers of which the top one is shown, under a navigation
// bar (which may be hidden). The stack's controllers are its children; the
// callback orders of push, pop, pop-to, pop-to-root and set-stack are those
// written in ViewController.h.
//
// A change of the top while the controller is shown runs a transition: the
// delegate's animator for the operation, else the platform's slide (the new
// view comes in from the right over kDefaultTransitionDuration; a pop
// slides the top view out to the right), without animation at once. While a
// transition runs, further changes of the top are refused with a console
// line; a set-stack that keeps the top is taken at any time.
//
// The interactive pop: a left-edge pan on the view (interactivePopGestureRecognizer,
// whose delegate is asked before it begins; by default one that lets it begin
// when there is something to pop) drags the top view to the right; lifted
// past half the width it pops, otherwise the top stays (cancelled).
//
// Bad input (a null or already stacked controller, popping the root, popping
// to a controller not on the stack, an empty stack): a console line and no
// change.
class NavigationController : public ViewController {
 public:
  UI_CONTROLLER_CLASS(NavigationController, ViewController)

  NavigationController();
  ~NavigationController() override;
  // A navigation controller (or subclass T) with `root` as its stack.
  template <class T = NavigationController>
  static std::shared_ptr<T> withRootViewController(std::shared_ptr<ViewController> root) {
    auto navigation = std::make_shared<T>();
    navigation->setViewControllers({std::move(root)}, false);
    return navigation;
  }

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
  // What the top controller presents, else the top controller.
  std::shared_ptr<ViewController> visibleViewController() const;

  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // The popped controller (null when refused).
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  // The popped controllers, bottom first.
  std::vector<std::shared_ptr<ViewController>> popToViewController(const std::shared_ptr<ViewController>& controller,
                                                                   bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewControllerAnimated(bool animated);
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  bool isTransitioning() const { return transition_ != nullptr; }

  const std::shared_ptr<NavigationBar>& navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);

  const std::shared_ptr<ScreenEdgePanGestureRecognizer>& interactivePopGestureRecognizer();
  std::weak_ptr<NavigationControllerDelegate> delegate;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  std::vector<std::shared_ptr<ViewController>> childrenShown() const override;
  std::shared_ptr<ViewController> childViewControllerForStatusBarStyle() const override { return topViewController(); }
  std::shared_ptr<ViewController> childViewControllerForStatusBarHidden() const override { return topViewController(); }

 private:
  struct Change;
  void change(std::vector<std::shared_ptr<ViewController>> stack, NavigationControllerOperation operation,
              bool animated, bool interactive);
  void finish(const std::shared_ptr<Change>& change, bool completed);
  void refreshBar();
  // A tab bar controller above shows or hides its bar by the stack.
  void layOutTabBarController();
  void handlePan(GestureRecognizer& recognizer);
  void placeInteractive(double percent);
  void endInteractive(bool finish);
  bool refuse(const std::string& what) const;

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<View> container_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  std::shared_ptr<ScreenEdgePanGestureRecognizer> popRecognizer_;
  std::shared_ptr<GestureRecognizerDelegate> defaultPopDelegate_;
  std::shared_ptr<Change> transition_;
};

}  // namespace platform::ui
