#pragma once

#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

class KVNavigationBarView;
namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The base of the e-mail account screens: a grey (242, 242, 242) background
// and, unless the class hides it, a drawn white bar 64 points high with the
// title, a back button (touch area enlarged by 10 points) and, when the class
// asks, a right text button in orange (light grey when disabled). Each
// appearance hides the system bar and sets the class's status bar style.
// Main thread.
class KVUSBaseViewController : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(KVUSBaseViewController, platform::ui::ViewController)
  static constexpr double kBarHeight = 64;
  static constexpr const char* kBackId = "kvus.back";
  static constexpr const char* kRightId = "kvus.right";

  KVUSBaseViewController() = default;
  explicit KVUSBaseViewController(std::string title);
  ~KVUSBaseViewController() override;

  // Per class: 0 dark content, 1 light content.
  virtual int64_t statusBarStyle() const { return 0; }
  virtual bool shouldHidenNavigationBar() const { return true; }
  virtual bool shouldAddNavigationBarRightItem() const { return false; }

  const std::shared_ptr<KVNavigationBarView>& naviagtrionBarView() const { return naviagtrionBarView_; }
  const std::shared_ptr<platform::ui::Button>& navigationRightButton() const { return navigationRightButton_; }
  const std::shared_ptr<platform::ui::Label>& navigationTitleLabel() const { return titleLabel_; }
  // Pops this screen, animated.
  virtual void backButtonAction();

  platform::ui::StatusBarStyle preferredStatusBarStyle() const override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void buildNavigationBar();

  std::shared_ptr<KVNavigationBarView> naviagtrionBarView_;
  std::shared_ptr<platform::ui::Button> navigationRightButton_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
};
