/*
 * Sets up the shared input panel as a log-in form with two fields and one button. A tap reads both
 * fields, and either shows one common tip or passes the texts to the delegate, which does the
 * actual signing in.
 */
#include "screens/profile/KVUSLoginInputView.h"

#include "cloud/email/KVUSLoginTool.h"
#include "screens/profile/KVUSTextField.h"

using screens::profile::detail::usText;

std::shared_ptr<KVUSLoginInputView> KVUSLoginInputView::create(const platform::ui::Rect& frame) {
  // The button's handler needs a weak pointer to the finished panel, so build runs after
  // construction; a panel made by the constructor alone has not been built. The account entry must
  // stay first, since the accessors pick fields by index.
  auto panel = std::make_shared<KVUSLoginInputView>(frame);
  std::weak_ptr<KVUSLoginInputView> weak = panel;
  panel->build({{kAccountId, usText("Email"), "us_login_email_icon", false},
                {kPasswordId, usText("Password"), "us_login_password_icon", true}},
               usText("Login"), true, [weak] {
                 if (auto self = weak.lock()) self->loginButtonAction();
               });
  return panel;
}

void KVUSLoginInputView::becomeFirstResponderWithType(int type) {
  (type == 0 ? accountTextField() : passwordTextField())->becomeFirstResponder();
}

void KVUSLoginInputView::loginButtonAction() {
  const std::string account = accountTextField()->text();
  const std::string password = passwordTextField()->text();
  const bool validEmail = KVUSLoginTool::isValidateEmail(account);
  const bool validPassword = KVUSLoginTool::isValidatePassword(password);
  if (!validEmail || !validPassword) {
    showErrorWithMessage(KVUSLoginTool::errorMessageWithType(KVUSInputErrorTypeAccountOrPassword));
    return;
  }
  resignInputViewFirstResponder();
  // The delegate is held weakly; if it has gone, the tap only ends editing.
  if (auto listener = delegate.lock()) {
    listener->kvusLoginInputViewDidStartLoginWithAccountPassword(*this, account, password);
  }
}
