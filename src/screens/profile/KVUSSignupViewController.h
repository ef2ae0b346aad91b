#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "screens/profile/KVUSSignupInputView.h"
#include "screens/profile/detail/KVUSSplashForm.h"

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
class KVUSSignupViewController : public screens::profile::detail::SplashForm, public KVUSSignupInputViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVUSSignupViewController, KVUSBaseViewController)
  static constexpr const char* kBackButtonId = "kvus.signup.back";
  static constexpr const char* kPrivacyId = "kvus.signup.privacy";

  KVUSSignupViewController();
  ~KVUSSignupViewController() override;

  static double restingDistance() { return restingDistance_; }

  std::shared_ptr<platform::ui::Label> titleLabel, welcomeLabel;
  std::shared_ptr<KVUSSignupInputView> inputContentView;
  std::shared_ptr<platform::ui::Button> backButton;
  std::shared_ptr<platform::ui::LayoutConstraint> welcomeLabelTopConstraint, privacyAgreementConstraint;

  // Ends editing in the panel, then pops.
  void backButtonAction() override;
  void keyboardWillChangeFrameNotification(const platform::ui::Rect& keyboardEnd, double duration);

  void kvusSignupInputViewDidStartSignupWithNameAccountPassword(KVUSSignupInputView& view, const std::string& name,
                                                                const std::string& account,
                                                                const std::string& password) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;

 private:
  void onLoginState(uint64_t state, const std::string& account);

  static inline double restingDistance_ = 100;
};
