#pragma once

#include <memory>
#include <string>

#include "screens/partner/ZRRVRequestHandle.h"
#include "screens/partner/detail/ZRRVFormViewController.h"

// The second step of a partner login, for accounts with two-step
// verification: the dynamic code and the "trust this device" option, checked
// on the passport client of the password login that asked for it (the
// sign-in's shared request layer). Any non-empty code enables confirm; a
// single typed space is refused. Success posts "ZRRVLoginAuthNotification";
// a failure shows its message on the error line, faded in, until the next
// edit. Back makes the screen at the bottom of the stack (the login screen)
// the request layer's delegate again, then pops. Views from the interface
// file "ZRRVVerifyLoginViewController". Main thread.
class ZRRVVerifyLoginViewController : public screens::partner::detail::SignInFormViewController {
 public:
  UI_CONTROLLER_CLASS(ZRRVVerifyLoginViewController, ZRRVBaseViewController)
  static constexpr const char* kNibName = "ZRRVVerifyLoginViewController";
  // Outlet identifiers.
  static constexpr const char* kContentViewId = "zrrv.verify.content";
  static constexpr const char* kTipLabelId = "zrrv.verify.tip";
  static constexpr const char* kInputBackId = "zrrv.verify.inputBack";
  static constexpr const char* kCodeFieldId = "zrrv.verify.code";
  static constexpr const char* kTrustLabelId = "zrrv.verify.trustLabel";
  static constexpr const char* kTrustButtonId = "zrrv.verify.trust";
  static constexpr const char* kConfirmButtonId = "zrrv.verify.confirm";
  static constexpr const char* kErrorLabelId = "zrrv.verify.error";
  static constexpr const char* kIndicatorId = "zrrv.verify.indicator";
  static constexpr const char* kContentTopConstraintId = "contentTopConstraint";
  static constexpr double kContentHeight = 300;

  explicit ZRRVVerifyLoginViewController(std::shared_ptr<ZRRVRequestHandle> requestHandle)
      : SignInFormViewController(kNibName, std::move(requestHandle)) {}
  static std::shared_ptr<ZRRVVerifyLoginViewController> initWithRequestHandle(
      std::shared_ptr<ZRRVRequestHandle> requestHandle) {
    return std::make_shared<ZRRVVerifyLoginViewController>(std::move(requestHandle));
  }
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Outlets.
  std::weak_ptr<platform::ui::View> contentView;
  std::weak_ptr<platform::ui::Label> tipLabel;
  std::weak_ptr<platform::ui::ImageView> inputBackImageView;
  std::weak_ptr<platform::ui::TextField> codeTextField;
  std::weak_ptr<platform::ui::Label> trustLabel;
  std::weak_ptr<platform::ui::Button> trustButton;
  std::weak_ptr<platform::ui::Button> confirmButton;
  std::weak_ptr<platform::ui::LayoutConstraint> contentTopConstraint;

  bool isTrustDevice = false;

  bool leftBarAction() const override { return true; }
  void backButtonAction() override;
  void confirmButtonAction();
  void trustButtonAction();
  void hidenKeyboard();
  void confirmButtonStateChangedWithText(const std::string& text);
  void keyboardWillChangeFrameNotification(const platform::ui::Rect& keyboardEndFrame);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 protected:
  void fieldTextWillBe(const platform::ui::TextField&, const std::string& text) override {
    confirmButtonStateChangedWithText(text);
  }
  std::shared_ptr<platform::ui::Button> busyButton() const override { return confirmButton.lock(); }
};
