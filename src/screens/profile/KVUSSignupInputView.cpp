/*
 * Sets up a three-field panel on the shared input panel and turns a tap on its button into either
 * one error message or one delegate call. The texts are read once per tap, so the values checked
 * are the values handed on. The panel does no network work itself; the delegate takes over from
 * there.
 */
#include "screens/profile/KVUSSignupInputView.h"

#include "cloud/email/KVUSLoginTool.h"
#include "screens/profile/KVUSTextField.h"

using screens::profile::detail::usText;

std::shared_ptr<KVUSSignupInputView> KVUSSignupInputView::create(const platform::ui::Rect& frame) {
  auto panel = std::make_shared<KVUSSignupInputView>(frame);
  std::weak_ptr<KVUSSignupInputView> weak = panel;
  // The order fixes the indexes 0, 1 and 2 that the field accessors use, so rows cannot be moved
  // on their own. The action holds the panel weakly because the panel owns it.
  panel->build({{kNameId, usText("Name"), "us_login_name_icon", false},
                {kAccountId, usText("Email"), "us_login_email_icon", false},
                {kPasswordId, usText("Password"), "us_login_password_icon", true}},
               usText("Sign Up"), false, [weak] {
                 if (auto self = weak.lock()) self->signupButtonAction();
               });
  return panel;
}

void KVUSSignupInputView::becomeFirstResponderWithType(int type) {
  (type == 0 ? nameTextField() : type == 1 ? accountTextField() : passwordTextField())->becomeFirstResponder();
}

void KVUSSignupInputView::signupButtonAction() {
  const std::string name = nameTextField()->text();
  const std::string account = accountTextField()->text();
  const std::string password = passwordTextField()->text();
  if (!KVUSLoginTool::isValidateNickName(name)) {
    showErrorWithMessage(KVUSLoginTool::errorMessageWithType(KVUSInputErrorTypeNickName));
    return;
  }
  if (!KVUSLoginTool::isValidateEmail(account)) {
    showErrorWithMessage(KVUSLoginTool::errorMessageWithType(KVUSInputErrorTypeEmail));
    return;
  }
  if (!KVUSLoginTool::isValidatePassword(password)) {
    showErrorWithMessage(KVUSLoginTool::errorMessageWithType(KVUSInputErrorTypePassword));
    return;
  }
  // Editing ends only after the checks pass; without a delegate nothing more happens.
  resignInputViewFirstResponder();
  if (auto listener = delegate.lock()) {
    listener->kvusSignupInputViewDidStartSignupWithNameAccountPassword(*this, name, account, password);
  }
}
