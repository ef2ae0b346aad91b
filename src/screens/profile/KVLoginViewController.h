#pragma once

#include <cstdint>
#include <memory>

#include "screenapi/KVLoginScreens.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::health {
class HealthStore;
}
namespace platform::ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
class View;
}  // namespace platform::ui

// Entry animations: none, after a sign-out (background pan, greeting fade,
// then the panel), at launch (the panel fades in).
enum KVLoginAnimationType : uint64_t {
  KVLoginAnimationTypeNone = 0,
  KVLoginAnimationTypeLogout = 1,
  KVLoginAnimationTypeLaunch = 2,
};

// The panel shown: WeChat and partner account, Facebook, the privacy
// agreement, or signing in (no panel, the bottom label).
enum KVLoginVisibleViewType : uint64_t {
  KVLoginVisibleViewTypeButtons = 0,
  KVLoginVisibleViewTypeFacebook = 1,
  KVLoginVisibleViewTypePrivacy = 2,
  KVLoginVisibleViewTypeSigningIn = 3,
};

// The sign-in screen of a signed-out phone: the splash background, the
// greeting and one of three bottom panels. In China the WeChat and partner
// panel comes first; elsewhere the privacy panel, every time, then the
// Facebook panel after the agree button, the options buttons switching
// between the two. A login goes through the login manager, which reports its
// states (shown here) and routes after success. Main thread.
class KVLoginViewController : public KVBaseViewController, public KVLoginScreen {
 public:
  UI_CONTROLLER_CLASS(KVLoginViewController, KVBaseViewController)
  static constexpr const char* kWeChatId = "login.wx";
  static constexpr const char* kPartnerId = "login.rv";
  static constexpr const char* kFacebookId = "login.fb";
  static constexpr const char* kOptionsId = "login.options";
  static constexpr const char* kFacebookOptionsId = "login.fb.options";
  static constexpr const char* kPrivacyLinkId = "login.privacy.link";
  static constexpr const char* kFacebookPrivacyLinkId = "login.fb.privacy.link";
  static constexpr const char* kAgreementId = "login.privacy.agreement";
  static constexpr const char* kAgreeId = "login.privacy.agree";
  static constexpr double kPanelDrop = 19;
  static constexpr double kSwitchDuration = 0.3;

  KVLoginViewController();
  ~KVLoginViewController() override;

  uint64_t animationType = KVLoginAnimationTypeNone;
  void setAnimationType(uint64_t type) override { animationType = type; }
  uint64_t visibleViewType = KVLoginVisibleViewTypeButtons;
  bool loginWithFacebook = false;
  const std::shared_ptr<platform::health::HealthStore>& healthStore() const { return healthStore_; }

  // Views of the layout; the constants are read as the interface file
  // states them (see SplashLayout).
  std::shared_ptr<platform::ui::ImageView> animationImageView, helloImageView;
  std::shared_ptr<platform::ui::Label> bottomLabel;
  std::shared_ptr<platform::ui::View> buttonContentView, facebookContentView, privacyContentView;
  std::shared_ptr<platform::ui::Button> wxLoginButton, rvLoginButton, privateButton, otherLoginButton;
  std::shared_ptr<platform::ui::Label> bottomTipLabel, fbBottomTipLabel;
  std::shared_ptr<platform::ui::Button> fbLoginButton, fbPrivateButton, fbOtherLoginButton;
  std::shared_ptr<platform::ui::Button> privacyButton, agreePrivacyButton;
  std::shared_ptr<platform::ui::LayoutConstraint> iconImageTopConstant, iconImageHeightConstant, iconImageWidthConstant,
      animationTopConstant, animationLeftConstant, animationRightConstant, animationBottomConstant,
      buttonContentViewBottomConstant, facebookContentViewBottomConstant, privacyContentViewBottomConstant,
      bottomTipLabelLeftConstant, bottomButtonRightConstant;

  // Actions of the layout.
  void wxLoginButtonAction() { loginWithPlatForm(1); }
  void rvLoginButtonAction() { loginWithPlatForm(0); }
  void fbLoginButtonAction() { loginWithPlatForm(4); }
  void otherLoginButtonAction();
  void buttonPrivacyTapped();
  void agreePrivacyButtonAction();

  // NO when the network is down (nothing else happens) or the login manager
  // refused to start.
  bool loginWithPlatForm(uint64_t platform);
  // The health store's birthday, sex, height and weight into a profile that
  // is not complete yet. Nothing starts it.
  void requireHealthKitConnection();
  void reloadContentView();
  void showAnimationWithType(uint64_t type);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

 private:
  void configCountry();
  // Frames from the constants.
  void place();
  void applyFinalConstraints();
  void restartBackgroundPan(uint64_t platform);
  void onLoginState(uint64_t platform, uint64_t state);
  void readHealthValues();

  std::shared_ptr<platform::health::HealthStore> healthStore_;
};
