#pragma once

#include <memory>
#include <string>

#include "platform/ui/LinkLabel.h"
#include "screens/partner/ZRRVCountryListViewController.h"
#include "screens/partner/ZRRVRegisterCodeView.h"
#include "screens/partner/ZRRVRequestHandleScreen.h"
#include "screens/partner/detail/ZRRVFormViewController.h"

class ZRRVAttributedLabel;
class UIButtonZRHitTestEdgeInsets;

// The first screen of a phone registration: country row (a tap opens the
// country list), number and password (secure entry; the eye button, with
// enlarged touch insets, shows it). "注册" checks the password rule (the
// password's placeholder is the refusal), builds phoneNumberString, asks the
// SMS quota, then shows the captcha dialog; the typed captcha goes with the
// phone ticket, and on success the SMS screen is pushed with the number and
// the password. Requests keep the indicator spinning and touches off; every
// refusal shows in the error line. The agreement sentence links to the user
// agreement and the privacy policy. The content follows the keyboard except
// while the captcha dialog is shown. Views from the interface file
// "ZRRVRegisterViewController". Main thread.
class ZRRVRegisterViewController : public screens::partner::detail::FormViewController,
                                   public ZRRVRequestHandleScreen,
                                   public ZRRVRegisterCodeViewDelegate,
                                   public ZRRVCountryListViewControllerDelegate,
                                   public platform::ui::LinkLabelDelegate {
 public:
  UI_CONTROLLER_CLASS(ZRRVRegisterViewController, ZRRVBaseViewController)
  static constexpr const char* kNibName = "ZRRVRegisterViewController";
  static constexpr const char* kContentViewId = "zrrv.register.content";
  static constexpr const char* kInputBackId = "zrrv.register.inputBack";
  static constexpr const char* kAreaCodeLabelId = "zrrv.register.areaCode";
  static constexpr const char* kCountryRowId = "zrrv.register.countryRow";
  static constexpr const char* kCountryLabelId = "zrrv.register.country";
  static constexpr const char* kMoreCountryId = "zrrv.register.moreCountry";
  static constexpr const char* kPhoneTextLabelId = "zrrv.register.phoneText";
  static constexpr const char* kPhoneFieldId = "zrrv.register.phone";
  static constexpr const char* kPasswordTextLabelId = "zrrv.register.passwordText";
  static constexpr const char* kPasswordFieldId = "zrrv.register.password";
  static constexpr const char* kShowPasswordId = "zrrv.register.showPassword";
  static constexpr const char* kErrorLabelId = "zrrv.register.error";
  static constexpr const char* kRegisterButtonId = "zrrv.register.register";
  static constexpr const char* kIndicatorId = "zrrv.register.indicator";
  static constexpr const char* kAgreementLabelId = "zrrv.register.agreement";
  static constexpr const char* kContentTopConstraintId = "contentViewTopConstraint";
  // Where the content rests, and the line above which the keyboard may lift it.
  static constexpr double kRestingTop = 84;
  static constexpr double kLiftLimit = 64;
  // Less lift on screens at most 480 points tall.
  static constexpr double kSmallScreenRaise = 30;
  static constexpr const char* kChinaCode = "+86";
  static constexpr const char* kAgreementPath = "/res/doc/eula/%@.html";
  static constexpr const char* kPrivacyPath = "/res/doc/privacy/%@.html";
  static constexpr platform::ui::Color kLinkColor{36 / 255.0, 153 / 255.0, 194 / 255.0, 1};

  ZRRVRegisterViewController() : FormViewController(kNibName) {}
  static std::shared_ptr<ZRRVRegisterViewController> initWithRequestHandle(
      std::shared_ptr<ZRRVRequestHandle> requestHandle);
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Outlets.
  std::weak_ptr<platform::ui::View> contentView, countryContentView;
  std::weak_ptr<platform::ui::ImageView> inputBackImageView, moreCountryImageView;
  std::weak_ptr<platform::ui::Label> areaCodeLabel, countryLabel, phoneTextLabel, passwordTextLabel;
  std::weak_ptr<platform::ui::TextField> phoneTextField, passwordTextField;
  std::weak_ptr<UIButtonZRHitTestEdgeInsets> showPasswordButton;
  std::weak_ptr<platform::ui::Button> registerButton;
  std::weak_ptr<ZRRVRegisterCodeView> registerCodeView;
  std::weak_ptr<ZRRVAttributedLabel> agreementAndPolicyLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> contentViewTopConstraint;

  // The number as sent: as typed after "+86"; else the code and the national
  // number (without "+86", "0086" and one leading "0"), percent-encoded.
  std::string phoneNumberString;

  void setRequestHandle(std::shared_ptr<ZRRVRequestHandle> handle) override { requestHandle = std::move(handle); }
  bool leftBarAction() const override { return true; }
  void viewDidLoad() override;

  void registerButtonAction();
  void showPasswordButtonAction();
  void moreCountryAction();
  void hidenKeyboard();
  void resignFirstTextFieldResponder();
  void changeCodeImage();
  void gotoVerifySMSCodeViewController();
  void registerButtonStateChangedWithTextFieldText(const platform::ui::TextField* field, const std::string& text);
  void keyboardWillChangeFrameNotification(const platform::ui::Rect& keyboardEndFrame);
  // The number sent for `areaCode` and the typed `number`.
  static std::string phoneNumberStringFor(const std::string& areaCode, const std::string& number);

  // The country list.
  void countryListViewControllerDidSelectedCountryNameCode(const std::string& name, const std::string& code) override;
  // The captcha dialog.
  void registerCodeViewDidShow(ZRRVRegisterCodeView& view) override;
  void registerCodeViewDidDismiss(ZRRVRegisterCodeView& view) override;
  void registerCodeViewConfirmWithCode(ZRRVRegisterCodeView& view, const std::string& code) override;
  // The agreement's links.
  void attributedLabelDidSelectLinkWithURL(platform::ui::LinkLabel& label, const std::string& url) override;

 protected:
  void fieldTextWillBe(const platform::ui::TextField& field, const std::string& text) override {
    registerButtonStateChangedWithTextFieldText(&field, text);
  }
  // The number, then the password.
  std::shared_ptr<platform::ui::TextField> nextField(const platform::ui::TextField& field) override;

 private:
  void observeKeyboard();
  void setUpAgreement();
};
