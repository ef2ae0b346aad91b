#pragma once

#include <memory>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationController.h"

// The application's navigation controller: the screen on top decides the
// orientations, and the swipe-back may begin only when the top screen (and
// every child of it that is not itself a navigation stack) allows it; a
// screen that is not a KVBaseViewController does not object. It is the
// delegate of its own swipe-back recogniser from its view's loading on.
class KVNavigationController : public platform::ui::NavigationController,
                               public platform::ui::GestureRecognizerDelegate {
 public:
  UI_CONTROLLER_CLASS(KVNavigationController, platform::ui::NavigationController)

  void viewDidLoad() override;
  bool shouldAutorotate() const override;
  unsigned supportedInterfaceOrientations() const override;
  platform::ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
  bool gestureRecognizerShouldBegin(platform::ui::GestureRecognizer& recognizer) override;
};

// The push that refuses duplicates, for every navigation controller.
class UINavigationControllerKVPush {
 public:
  // Pushes `controller` unless the stack already holds it (then nothing
  // happens, quietly).
  static void kv_pushViewControllerAnimated(platform::ui::NavigationController& navigation,
                                            const std::shared_ptr<platform::ui::ViewController>& controller,
                                            bool animated);
};
