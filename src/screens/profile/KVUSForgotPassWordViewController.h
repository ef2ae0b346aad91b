#pragma once

#include <memory>
#include <string>

#include "screens/profile/detail/KVUSBarForm.h"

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
class KVUSForgotPassWordViewController : public screens::profile::detail::BarForm {
 public:
  UI_CONTROLLER_CLASS(KVUSForgotPassWordViewController, KVUSBaseViewController)
  static constexpr const char* kEmailId = "kvus.reset.email";

  KVUSForgotPassWordViewController();

  const std::string& account() const { return account_; }
  void setAccount(std::string account) { account_ = std::move(account); }

  std::shared_ptr<platform::ui::TextField> emailTextField;
  std::shared_ptr<platform::ui::Label> remindLabel;

  void confirmButtonAction() override;

  void viewDidLoad() override;

 protected:
  double buildFields(platform::ui::View& root, double top, double width) override;
  std::vector<std::shared_ptr<platform::ui::TextField>> formFields() const override { return {emailTextField}; }

 private:
  std::string account_;
};
