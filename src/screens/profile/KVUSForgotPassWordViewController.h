#pragma once

#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "screens/profile/detail/KVUSForm.h"
#include "screens/profile/KVUSBaseViewController.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

// "Reset Password": one e-mail field under the drawn bar, whose right button
// asks the service to mail a reset link. A valid handed address is shown and
// the button enabled; otherwise the address empties and the button waits for
// text. A lone blank is refused; a change of text dismisses the tip. The
// reset needs a valid address ("Email invalid") and the network ("Fail to
// send email"); a failure shows the service's reset text, a success an alert
// naming the address, and the screen pops. Main thread.
class KVUSForgotPassWordViewController : public KVUSBaseViewController, public platform::ui::TextFieldDelegate {
 public:
  UI_CONTROLLER_CLASS(KVUSForgotPassWordViewController, KVUSBaseViewController)
  static constexpr const char* kEmailId = "kvus.reset.email";

  KVUSForgotPassWordViewController();
  bool shouldHidenNavigationBar() const override { return false; }
  bool shouldAddNavigationBarRightItem() const override { return true; }

  const std::string& account() const { return account_; }
  void setAccount(std::string account) { account_ = std::move(account); }

  std::shared_ptr<platform::ui::TextField> emailTextField;
  std::shared_ptr<platform::ui::Label> remindLabel;
  screens::profile::detail::ErrorTip tip;

  void confirmButtonAction();
  void showErrorWithMessage(const std::string& message) { tip.show(message); }
  void dismissErrorTip() { tip.dismiss(); }
  void textFieldTextDidChange();

  std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(platform::ui::TextField& field,
                                                                              const platform::ui::TextRange& range,
                                                                              const std::string& replacement) override;
  std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  std::string account_;
};
