#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform::ui {
class NavigationController;
}

// Chooses the first real screen at launch: the sign-in screen as the
// window's root (animation type 2) without a signed-in user, the welcome
// screen for an incomplete profile, else the main screens, after which
// "KVG2MainVCWithoutLoginNotification" is posted. Main thread.
class KVLaunchViewChoose {
 public:
  static constexpr const char* kMainWithoutLoginNotification = "KVG2MainVCWithoutLoginNotification";
  explicit KVLaunchViewChoose(std::shared_ptr<platform::ui::NavigationController> navigationController)
      : navigationController_(std::move(navigationController)) {}
  void reloadSplashAd();

 private:
  std::shared_ptr<platform::ui::NavigationController> navigationController_;
};

// The first screen of every start: when its view loads it runs the chooser.
class KVSplashViewController : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(KVSplashViewController, ViewController)

 protected:
  void viewDidLoad() override;
};
