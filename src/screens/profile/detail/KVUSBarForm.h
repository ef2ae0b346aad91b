#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"
#include "screens/profile/KVUSBaseViewController.h"
#include "screens/profile/detail/KVUSForm.h"

namespace screens::profile::detail {

// The base of the forms under the drawn bar (change and reset password): the
// bar's right button runs confirmButtonAction and is enabled while every
// field holds text; the inline tip; a lone blank is refused; return moves to
// the next field and ends editing in the last; each appearance starts editing
// the first field and leaving ends it. Main thread.
class BarForm : public KVUSBaseViewController, public platform::ui::TextFieldDelegate {
 public:
  // The side margin and the field height.
  static constexpr double kMargin = 16;
  static constexpr double kFieldHeight = 44;

  using KVUSBaseViewController::KVUSBaseViewController;

  bool shouldHidenNavigationBar() const override { return false; }
  bool shouldAddNavigationBarRightItem() const override { return true; }

  ErrorTip tip;

  void showErrorWithMessage(const std::string& message) { tip.show(message); }
  void dismissErrorTip() { tip.dismiss(); }
  void resignTextFieldFirstResponder();
  void textFieldTextDidChange();
  virtual void confirmButtonAction() = 0;

  std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(platform::ui::TextField& field,
                                                                              const platform::ui::TextRange& range,
                                                                              const std::string& replacement) override;
  std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;

  // The screen under the bar: the form's fields 20 points down, the tip 8
  // points under them.
  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 protected:
  // Adds the form's views to `root` from `top` down, fields `width` wide
  // between the margins; answers their bottom.
  virtual double buildFields(platform::ui::View& root, double top, double width) = 0;
  // The form's fields in return order, made by buildFields.
  virtual std::vector<std::shared_ptr<platform::ui::TextField>> formFields() const = 0;
  // From viewDidLoad, after the base's: the right button's action and, on
  // each field, the orange caret, this delegate, its return key and the
  // enabling on every edit.
  void wireForm();
};

}  // namespace screens::profile::detail
