#pragma once

#include "platform/ui/ViewController.h"

namespace platform::ui {
class Button;
}

// The base of every screen of the partner sign-in module. On loading: a
// background of RGB 248/248/248 and a 60 x 44 left bar button, after a fixed
// space of -15 that moves it towards the edge: the back images with
// leftBarAction() (calling backButtonAction) or the text "取消" of the
// module's table in the system font at 15 points in orange (calling
// cancelButtonAction). Each appearance sets the default status bar style,
// animated. Main thread.
class ZRRVBaseViewController : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(ZRRVBaseViewController, platform::ui::ViewController)
  using platform::ui::ViewController::ViewController;
  ~ZRRVBaseViewController() override;

  static constexpr const char* kCancelNotification = "ZRRVLoginCancelNotification";
  static constexpr const char* kLeftButtonId = "zrrv.left";
  static constexpr double kLeftButtonWidth = 60;
  static constexpr double kLeftButtonHeight = 44;
  static constexpr double kLeftSpace = -15;
  // The platform's orange, which the module's controls use.
  static constexpr platform::ui::Color kOrange{1, 0.5, 0, 1};

  // Whether the left button goes back (yes) or cancels the sign-in (no).
  virtual bool leftBarAction() const { return false; }
  // Posts "ZRRVLoginCancelNotification"; the sign-in ends as cancelled.
  virtual void cancelButtonAction();
  // Pops the screen, animated.
  virtual void backButtonAction();

  platform::ui::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::ui::StatusBarStyle::darkContent;
  }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  std::shared_ptr<platform::ui::Button> makeLeftButton();
};
