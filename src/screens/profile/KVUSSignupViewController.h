#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/LinkLabel.h"
#include "screens/profile/KVUSBaseViewController.h"
#include "screens/profile/KVUSSignupInputView.h"

class KVUSAttributedLabel;
namespace platform::ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// The e-mail sign-up screen (light status bar, its own back button): the
// splash background, "Welcome", the sign-up panel and the privacy line. A
// checked sign-up needs the network ("Regestration failed" otherwise), shows
// "Creating Account", and on success remembers the address and signs the new
// account in through the login manager with platform 5 (no second network
// check), storing the login source "email" and the signed-in address on
// success. The panel rides 16 points above the keyboard and rests 60 (small
// phones) or 100 points above the bottom; on small phones the greeting hides
// while the keyboard shows. Each appearance starts editing the name. Main
// thread.
class KVUSSignupViewController : public KVUSBaseViewController,
                                 public KVUSSignupInputViewDelegate,
                                 public platform::ui::LinkLabelDelegate {
 public:
  UI_CONTROLLER_CLASS(KVUSSignupViewController, KVUSBaseViewController)
  static constexpr const char* kBackButtonId = "kvus.signup.back";
  static constexpr const char* kPrivacyId = "kvus.signup.privacy";

  KVUSSignupViewController();
  ~KVUSSignupViewController() override;

  int64_t statusBarStyle() const override { return 1; }
  static double restingDistance() { return restingDistance_; }

  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<platform::ui::ImageView> backImageView;
  std::shared_ptr<platform::ui::Label> welcomeLabel;
  std::shared_ptr<KVUSSignupInputView> inputContentView;
  std::shared_ptr<KVUSAttributedLabel> privacyAgreementLabel;
  std::shared_ptr<platform::ui::Button> backButton;
  std::shared_ptr<platform::ui::LayoutConstraint> welcomeLabelTopConstraint, inputContentViewBottomConstraint,
      privacyAgreementConstraint;

  // Ends editing in the panel, then pops.
  void backButtonAction() override;
  void keyboardWillChangeFrameNotification(const platform::ui::Rect& keyboardEnd, double duration);

  void kvusSignupInputViewDidStartSignupWithNameAccountPassword(KVUSSignupInputView& view, const std::string& name,
                                                                const std::string& account,
                                                                const std::string& password) override;
  void attributedLabelDidSelectLinkWithURL(platform::ui::LinkLabel& label, const std::string& url) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;

 private:
  void onLoginState(uint64_t state, const std::string& account);

  static inline double restingDistance_ = 100;
};
