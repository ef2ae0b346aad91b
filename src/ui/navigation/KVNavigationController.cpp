/*
 * Asks the top screen about rotation on each call, so the answer follows pushes and pops with no
 * cached state, and falls back to the base controller when the stack is empty. The swipe-back
 * check takes effect once viewDidLoad has made this object the recogniser's delegate. The
 * duplicate-refusing push is separate and works on whichever navigation controller it is given.
 */
#include "ui/navigation/KVNavigationController.h"

#include <algorithm>

#include "ui/navigation/KVBaseViewController.h"

using platform::ui::GestureRecognizer;
using platform::ui::GestureRecognizerDelegate;
using platform::ui::InterfaceOrientation;
using platform::ui::ViewController;

void KVNavigationController::viewDidLoad() {
  NavigationController::viewDidLoad();
  // Shares this controller's life: the recogniser holds it weakly.
  interactivePopGestureRecognizer()->delegate = selfAs<KVNavigationController>();
}

bool KVNavigationController::shouldAutorotate() const {
  auto top = topViewController();
  return top ? top->shouldAutorotate() : NavigationController::shouldAutorotate();
}

unsigned KVNavigationController::supportedInterfaceOrientations() const {
  auto top = topViewController();
  return top ? top->supportedInterfaceOrientations() : NavigationController::supportedInterfaceOrientations();
}

InterfaceOrientation KVNavigationController::preferredInterfaceOrientationForPresentation() const {
  auto top = topViewController();
  return top ? top->preferredInterfaceOrientationForPresentation()
             : NavigationController::preferredInterfaceOrientationForPresentation();
}

bool KVNavigationController::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  // Other recognisers pass; the checks below concern the swipe-back alone.
  if (&recognizer != interactivePopGestureRecognizer().get()) return true;
  auto top = topViewController();
  if (!top) return true;
  for (const auto& child : top->childViewControllers()) {
    // Skipped before the cast, so a nested stack does not block this one's swipe. Only direct
    // children are examined.
    if (child->isKindOfClass("NavigationController")) continue;
    if (auto base = std::dynamic_pointer_cast<KVBaseViewController>(child); base && !base->allowNavigationLeftSwipe()) {
      return false;
    }
  }
  if (auto base = std::dynamic_pointer_cast<KVBaseViewController>(top)) return base->allowNavigationLeftSwipe();
  return true;
}

void UINavigationControllerKVPush::kv_pushViewControllerAnimated(platform::ui::NavigationController& navigation,
                                                                 const std::shared_ptr<ViewController>& controller,
                                                                 bool animated) {
  const auto& stack = navigation.viewControllers();
  // Compares pointers across the whole stack, not just its top; a second instance of the same
  // class is still pushed.
  if (std::find(stack.begin(), stack.end(), controller) != stack.end()) return;
  navigation.pushViewController(controller, animated);
}
