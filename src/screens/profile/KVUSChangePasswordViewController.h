#pragma once

#include <memory>
#include <string>

#include "screens/profile/detail/KVUSBarForm.h"

class KVUSTextField;

// "Change Password" for the signed-in e-mail account: old, new and repeated
// password under the drawn bar, whose right button (enabled only while all
// three hold text) checks in order, stopping at the first failure with its
// tip: the old password's length ("Old password is incorrect"), the old
// equal to the new or the repeated one, both new ones outside 8 to 60
// characters (the password rule), the new ones differing, the network. Then
// "Changing password" and the request for the signed-in account's address;
// a failure shows the service's change text, a success "Success" and a pop.
// A new tip replaces the shown one; none is dismissed otherwise. Main thread.
class KVUSChangePasswordViewController : public screens::profile::detail::BarForm {
 public:
  UI_CONTROLLER_CLASS(KVUSChangePasswordViewController, KVUSBaseViewController)
  static constexpr const char* kOldId = "kvus.change.old";
  static constexpr const char* kNewId = "kvus.change.new";
  static constexpr const char* kRepeatId = "kvus.change.repeat";

  KVUSChangePasswordViewController() = default;

  std::shared_ptr<platform::ui::View> inputContentView;
  std::shared_ptr<KVUSTextField> oldPasswordTextField, changePasswordTextField, confirmPasswordTextField;

  void confirmButtonAction() override;

  void viewDidLoad() override;

 protected:
  double buildFields(platform::ui::View& root, double top, double width) override;
  std::vector<std::shared_ptr<platform::ui::TextField>> formFields() const override;
};
