#pragma once

#include <memory>

#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// Greets a user whose profile is not complete yet, over the sign-in screen's
// splash picture, and leads to the profile form (the login manager's go-to
// type 3). Each time it comes on screen it asks the health writer for its
// sharing permission (which asks nothing once granted). Main thread.
class KVWelcomeViewController : public KVBaseViewController {
 public:
  UI_CONTROLLER_CLASS(KVWelcomeViewController, KVBaseViewController)
  static constexpr const char* kFillId = "welcome.fill";

  const std::shared_ptr<platform::ui::ImageView>& backGroundImageView() const { return backGroundImageView_; }
  const std::shared_ptr<platform::ui::ImageView>& welcomeImageView() const { return welcomeImageView_; }
  const std::shared_ptr<platform::ui::Label>& tipLabel() const { return tipLabel_; }
  const std::shared_ptr<platform::ui::Button>& fillButton() const { return fillButton_; }
  // Constants read as the interface file states them (see SplashLayout).
  std::shared_ptr<platform::ui::LayoutConstraint> iconImageTopConstant;
  std::shared_ptr<platform::ui::LayoutConstraint> iconImageHeightConstant;
  std::shared_ptr<platform::ui::LayoutConstraint> iconImageWidthConstant;
  std::shared_ptr<platform::ui::LayoutConstraint> buttonBottomConstant;

  void fillButtonAction();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::ImageView> backGroundImageView_;
  std::shared_ptr<platform::ui::ImageView> welcomeImageView_;
  std::shared_ptr<platform::ui::Label> tipLabel_;
  std::shared_ptr<platform::ui::Button> fillButton_;
};
