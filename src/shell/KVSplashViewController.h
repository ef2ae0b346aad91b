#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"
#include "shell/KVLaunchLogic.h"

namespace platform::ui {
class ImageView;
class NavigationController;
class View;
}  // namespace platform::ui

// The splash's fade-out: over 1 s the view grows to 1.5 times its size and
// fades to nothing; `completion` runs only when the animation finished.
class KVLaunchAnimation {
 public:
  static constexpr double kDuration = 1;
  static void animateWithBgViewCompletion(const std::shared_ptr<platform::ui::View>& view,
                                          std::function<void()> completion);
};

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

// The first screen of every start: when its view loads it runs the chooser,
// then the launch analysis; a stored campaign's image then lies over the
// whole key window for 2 s and fades away.
class KVSplashViewController : public platform::ui::ViewController, public KVLaunchLogicDelegate {
 public:
  UI_CONTROLLER_CLASS(KVSplashViewController, ViewController)
  static constexpr double kShowSeconds = 2;

  void launchAnalyzingFinishedWithLocalType(const std::string& launchID) override;
  void launchAnalyzingFinishedWithCustomType() override {}
  void commitAnimation(const std::shared_ptr<platform::ui::ImageView>& imageView);
  const std::shared_ptr<KVLaunchLogic>& launchLogic() const { return logic_; }

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<KVLaunchLogic> logic_;
};
