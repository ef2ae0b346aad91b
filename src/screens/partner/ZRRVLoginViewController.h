#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "screens/partner/ZRRVRequestHandle.h"
#include "screens/partner/detail/ZRRVFormViewController.h"
#include "ui/navigation/ScreenNames.h"

// The first screen of a partner sign-in (the root of the handler's modal
// navigation): account and password (type 0), with a captcha row when the
// service asks for one (type 1). Validation refuses an empty account, then
// password, then (type 1) captcha, with a text that fades out after 2 s. A
// login runs on the sign-in's shared request layer with the indicator
// spinning and touches off; success stores the account (ZRRVAccountManager)
// and posts "ZRRVLoginAuthNotification"; error type 7 switches to type 1
// ("请输入验证码" when it did) with the error's picture or a loaded one;
// type 5 pushes the two-step screen; others show their message until the next
// edit. Each appearance makes the screen the request layer's delegate and
// returns it to type 0. A single typed space is refused. The forgotten-
// password and register links show only when configured. Views from the
// interface file "ZRRVLoginViewController". Main thread.
class ZRRVLoginViewController : public screens::partner::detail::SignInFormViewController {
 public:
  UI_CONTROLLER_CLASS(ZRRVLoginViewController, ZRRVBaseViewController)
  static constexpr const char* kNibName = "ZRRVLoginViewController";
  static constexpr const char* kRegisterClassName = ui::screen::ZRRVRegisterViewController;
  // Outlet identifiers.
  static constexpr const char* kContentViewId = "zrrv.login.content";
  static constexpr const char* kLogoId = "zrrv.login.logo";
  static constexpr const char* kTipLabelId = "zrrv.login.tip";
  static constexpr const char* kInputBackId = "zrrv.login.inputBack";
  static constexpr const char* kAccountFieldId = "zrrv.login.account";
  static constexpr const char* kPasswordFieldId = "zrrv.login.password";
  static constexpr const char* kCodeFieldId = "zrrv.login.code";
  static constexpr const char* kCodeImageId = "zrrv.login.codeImage";
  static constexpr const char* kErrorLabelId = "zrrv.login.error";
  static constexpr const char* kIndicatorId = "zrrv.login.indicator";
  static constexpr const char* kLoginButtonId = "zrrv.login.login";
  static constexpr const char* kForgetButtonId = "zrrv.login.forget";
  static constexpr const char* kRegisterButtonId = "zrrv.login.register";
  // The numbers of the two layouts: type 0, type 1.
  struct TypeLayout {
    double contentHeight;
    double inputHeight;
    // On screens at most 480 points tall.
    double forgetPasswordTop, registerHorizontal, registerBottom;
  };
  static constexpr TypeLayout kTypeLayouts[2] = {{381, 112, 8, 0, 8}, {430, 162, 0, -60, 0}};

  explicit ZRRVLoginViewController(std::shared_ptr<ZRRVRequestHandle> requestHandle)
      : SignInFormViewController(kNibName, std::move(requestHandle)) {}
  static std::shared_ptr<ZRRVLoginViewController> initWithRequestHandle(
      std::shared_ptr<ZRRVRequestHandle> requestHandle) {
    return std::make_shared<ZRRVLoginViewController>(std::move(requestHandle));
  }
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Outlets.
  std::weak_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::ImageView> logoImageView;
  std::weak_ptr<platform::ui::Label> tipLabel;
  std::weak_ptr<platform::ui::ImageView> inputbackImageView;
  std::weak_ptr<platform::ui::TextField> accountTextField, passwordTextField, codeTextField;
  std::weak_ptr<platform::ui::ImageView> codeImageView;
  std::weak_ptr<platform::ui::Button> loginButton, forgetPasswordButton, registerButton;
  std::weak_ptr<platform::ui::LayoutConstraint> contentViewTopConstraint, contentViewHeightConstraint,
      inputContentViewHeightConstraint, forgetPasswordTopConstraint, registerHorizontalConstraint,
      registerBottomConstraint;

  uint64_t loginType = 0;
  bool showRegister = false;
  bool showForgotPassword = false;

  void loginButtonAction();
  void forgetPasswordButtonAction();
  void registerButtonAction();
  void codeImageViewTap();
  void hidenKeyboard();
  void switchLoginType(uint64_t type);
  // A captcha path on the account host, or none for the typed account's.
  void changeImageVerificationCodeWithURLString(const std::optional<std::string>& urlString);
  void pushToVerifyLoginViewController();
  void displayAndAutoDisMissErrorTipLabelWithText(const std::string& text);
  void loginButtonStateChangedWithTextFieldText(const platform::ui::TextField* field, const std::string& text);
  void keyboardWillChangeFrameNotification(const platform::ui::Rect& keyboardEndFrame);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 protected:
  // Stores the account.
  void signedIn() override;
  // Captcha and two-step answers change the screen; others show their message.
  void signInFailed(uint64_t type, const std::string& message, const social::PartnerError& error) override;
  void fieldTextWillBe(const platform::ui::TextField& field, const std::string& text) override;
  // Account, then password, then (type 1) the captcha.
  std::shared_ptr<platform::ui::TextField> nextField(const platform::ui::TextField& field) override;
  std::shared_ptr<platform::ui::Button> busyButton() const override { return loginButton.lock(); }

 private:
  // Shows `data` decoded; anything that does not decode leaves the grey box.
  void showCaptcha(const std::optional<base::Bytes>& data);
};
