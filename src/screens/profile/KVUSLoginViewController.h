#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Json.h"
#include "screens/profile/KVUSAgreementView.h"
#include "screens/profile/KVUSLoginInputView.h"
#include "screens/profile/detail/KVUSSplashForm.h"

// The e-mail log-in screen (light status bar, no drawn bar): the splash
// background, "Hello", the log-in panel, the sign-up and reset links, the
// privacy line, Facebook and a spare button that does nothing. Outside
// simplified Chinese the agreement panel covers the rest at the first
// appearance, until confirmed. The address typed is remembered before the
// network check; the service's token then signs in through the login
// manager with platform 5, and only that platform's success stores the login
// source "email" and the signed-in account's address. The panel rides 16
// points above the keyboard and rests 126 (small phones) or 188 points above
// the bottom. Nothing in the application opens it but the debug list. Main
// thread.
class KVUSLoginViewController : public screens::profile::detail::SplashForm,
                                public KVUSLoginInputViewDelegate,
                                public KVUSAgreementViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVUSLoginViewController, KVUSBaseViewController)
  static constexpr const char* kSignupId = "kvus.login.signup";
  static constexpr const char* kForgotId = "kvus.login.forgot";
  static constexpr const char* kFacebookId = "kvus.login.facebook";
  static constexpr const char* kGoogleId = "kvus.login.google";
  static constexpr const char* kPrivacyId = "kvus.login.privacy";

  KVUSLoginViewController();
  ~KVUSLoginViewController() override;

  // The panel's resting distance from the screen's bottom, written by every
  // loading log-in screen.
  static double restingDistance() { return restingDistance_; }

  // Yes from the end of the first appearance on.
  bool viewDidAppearOnce = false;
  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<KVUSLoginInputView> inputContentView;
  std::shared_ptr<platform::ui::Button> signupButton, forgotPasswordButton, facebookLoginButton, googleLoginButton;
  std::shared_ptr<KVUSAgreementView> agreementView;
  std::shared_ptr<platform::ui::LayoutConstraint> titleTopConstraint, signupBottomConstraint,
      privacyagreenmentConstraint, facebookBottomConstraint;

  void signupButtonAction();
  void forgotPasswordButtonAction();
  void facebookLoginButtonAction();
  // The spare platform button: does nothing.
  void googleLoginButtonAction() {}
  bool loginWithPlatFormUserInfo(uint64_t platform, const base::json& userInfo);
  void showAgreementView();
  void hidenAgreementView();
  void keyboardWillChangeFrameNotification(const platform::ui::Rect& keyboardEnd, double duration);

  void kvusLoginInputViewDidStartLoginWithAccountPassword(KVUSLoginInputView& view, const std::string& account,
                                                          const std::string& password) override;
  void kvusAgreementViewDidLinkToURLTitle(KVUSAgreementView& view, const std::string& url,
                                          const std::string& title) override;
  void kvusAgreementViewDidConfirm(KVUSAgreementView& view) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void onLoginState(uint64_t platform, uint64_t state);
  void setRestVisible(bool visible);

  static inline double restingDistance_ = 188;
  // The address of the e-mail sign-in under way.
  std::optional<std::string> signingInAddress_;
};
