#pragma once

#include <memory>
#include <string>

#include "screens/profile/detail/KVUSInputPanel.h"

class KVUSLoginInputView;

class KVUSLoginInputViewDelegate {
 public:
  virtual ~KVUSLoginInputViewDelegate() = default;
  virtual void kvusLoginInputViewDidStartLoginWithAccountPassword(KVUSLoginInputView& view, const std::string& account,
                                                                  const std::string& password) = 0;
};

// The log-in panel: e-mail and password, the tip and "Login". The button
// checks both fields (an address of the account layer's form, a password of
// 8 to 60 characters) and either hands them to the delegate, editing ended,
// or shows "Enter correct email address or password". A field starting to
// edit puts its caret at the start. Main thread.
class KVUSLoginInputView : public screens::profile::detail::InputPanel {
 public:
  UI_VIEW_CLASS(KVUSLoginInputView, screens::profile::detail::InputPanel)
  static constexpr const char* kAccountId = "kvus.login.account";
  static constexpr const char* kPasswordId = "kvus.login.password";

  explicit KVUSLoginInputView(const platform::ui::Rect& frame = {}) : InputPanel(frame) {}
  static std::shared_ptr<KVUSLoginInputView> create(const platform::ui::Rect& frame = {});

  std::weak_ptr<KVUSLoginInputViewDelegate> delegate;
  std::shared_ptr<KVUSTextField> accountTextField() const { return fields()[0]; }
  std::shared_ptr<KVUSTextField> passwordTextField() const { return fields()[1]; }
  const std::shared_ptr<platform::ui::Button>& loginButton() const { return actionButton(); }

  // 0 the e-mail field, any other value the password field.
  void becomeFirstResponderWithType(int type);
  void loginButtonAction();
};
