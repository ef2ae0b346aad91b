#pragma once

#include <memory>
#include <string>

#include "screens/profile/detail/KVUSInputPanel.h"

class KVUSSignupInputView;

class KVUSSignupInputViewDelegate {
 public:
  virtual ~KVUSSignupInputViewDelegate() = default;
  virtual void kvusSignupInputViewDidStartSignupWithNameAccountPassword(KVUSSignupInputView& view,
                                                                        const std::string& name,
                                                                        const std::string& account,
                                                                        const std::string& password) = 0;
};

// The sign-up panel: name, e-mail and password, the tip and "Sign Up". The
// button checks in that order and stops at the first failure with its tip
// (name 1 to 30 characters, an address, a password of 8 to 60), else ends
// editing and hands the three texts to the delegate. Main thread.
class KVUSSignupInputView : public screens::profile::detail::InputPanel {
 public:
  UI_VIEW_CLASS(KVUSSignupInputView, screens::profile::detail::InputPanel)
  static constexpr const char* kNameId = "kvus.signup.name";
  static constexpr const char* kAccountId = "kvus.signup.account";
  static constexpr const char* kPasswordId = "kvus.signup.password";

  explicit KVUSSignupInputView(const platform::ui::Rect& frame = {}) : InputPanel(frame) {}
  static std::shared_ptr<KVUSSignupInputView> create(const platform::ui::Rect& frame = {});

  std::weak_ptr<KVUSSignupInputViewDelegate> delegate;
  std::shared_ptr<KVUSTextField> nameTextField() const { return fields()[0]; }
  std::shared_ptr<KVUSTextField> accountTextField() const { return fields()[1]; }
  std::shared_ptr<KVUSTextField> passwordTextField() const { return fields()[2]; }
  const std::shared_ptr<platform::ui::Button>& loginButton() const { return actionButton(); }

  // 0 the name field, 1 the e-mail field, any other value the password field.
  void becomeFirstResponderWithType(int type);
  void signupButtonAction();
};
