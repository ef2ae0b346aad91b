/*
 * Lays out three password rows, checks what was typed and sends the change request.
 * BarForm::viewDidLoad has to run first, because viewDidLoad uses the fields that buildFields
 * creates straight after it. confirmButtonAction then works through local checks that each end the
 * attempt with a tip, and only input that passes them and the network check reaches the request.
 * The reply either shows an error and leaves the form open, or reports success and pops the
 * screen.
 */
#include "screens/profile/KVUSChangePasswordViewController.h"

#include "cloud/email/KVUSAccountRequestTasks.h"
#include "cloud/email/KVUSLoginTool.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "screens/profile/KVUSTextField.h"
#include "screens/profile/detail/KVUSSignedInAccount.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using platform::ui::Rect;
using screens::profile::detail::usText;
namespace form = screens::profile::detail;

}  // namespace

// The extra 2 points in the height are the two 1-point gaps between the rows. With a field height
// of 44, the rows would start at 0, 45 and 90 and the container would be 134 high, so the last row
// ends exactly at its lower edge. The result is the y coordinate just below the container.
double KVUSChangePasswordViewController::buildFields(platform::ui::View& root, double top, double width) {
  inputContentView = platform::ui::View::create(Rect::make(0, top, root.bounds().size.width, 3 * kFieldHeight + 2));
  inputContentView->setBackgroundColor(platform::ui::Color::white());
  root.addSubview(inputContentView);
  auto field = [&](const char* identifier, double y) {
    auto made = KVUSTextField::create(Rect::make(kMargin, y, width, kFieldHeight));
    made->setAccessibilityIdentifier(identifier);
    made->setSecureTextEntry(true);
    made->setTextColor(platform::ui::Color::black().withAlpha(0.87));
    inputContentView->addSubview(made);
    return made;
  };
  oldPasswordTextField = field(kOldId, 0);
  changePasswordTextField = field(kNewId, kFieldHeight + 1);
  confirmPasswordTextField = field(kRepeatId, 2 * (kFieldHeight + 1));
  return top + inputContentView->frame().size.height;
}

void KVUSChangePasswordViewController::viewDidLoad() {
  setTitle(usText("Change Password"));
  BarForm::viewDidLoad();
  // The fields start empty, so the button starts disabled.
  navigationRightButton()->setEnabled(false);
  oldPasswordTextField->setPlaceholder(usText("Old Password"));
  changePasswordTextField->setPlaceholder(usText("New Password"));
  confirmPasswordTextField->setPlaceholder(usText("Re_enter Password"));
  wireForm();
}

// The pointers are null until buildFields has run.
std::vector<std::shared_ptr<platform::ui::TextField>> KVUSChangePasswordViewController::formFields() const {
  return {oldPasswordTextField, changePasswordTextField, confirmPasswordTextField};
}

void KVUSChangePasswordViewController::confirmButtonAction() {
  const std::string old = oldPasswordTextField->text();
  const std::string changed = changePasswordTextField->text();
  const std::string repeated = confirmPasswordTextField->text();
  if (!KVUSLoginTool::isValidatePassword(old)) return showErrorWithMessage(usText("Old password is incorrect"));
  if (old == changed || old == repeated) {
    return showErrorWithMessage(usText("New password must not be the same as old"));
  }
  // One valid entry is enough to get past this test, yet no invalid password gets through: a valid
  // and an invalid text must differ, so the comparison below stops them. For example, "abc" with
  // "abcdefgh" gets the inconsistency tip, while "abc" typed twice gets the password rule.
  if (!KVUSLoginTool::isValidatePassword(changed) && !KVUSLoginTool::isValidatePassword(repeated)) {
    return showErrorWithMessage(KVUSLoginTool::errorMessageWithType(KVUSInputErrorTypePassword));
  }
  if (changed != repeated) return showErrorWithMessage(usText("Two new passwords are not consistent"));
  if (!form::networkReachable()) {
    form::showAlert(usText("Change Password Failed"), usText(form::kNoNetworkMessage), usText("OK"));
    return;
  }
  resignTextFieldFirstResponder();
  ZRProgressHUD::showHUDWithStatus(usText("Changing password"));
  auto request = std::make_shared<KVUSChangePasswordRequestTask>();
  // The signed-in account, not the address the log-in field last held.
  request->setEmail(form::KVUSSignedInAccount::current().value_or(""));
  request->setOldPassword(old);
  request->setChangePassword(changed);
  request->setConfirmPassword(repeated);
  // A weak reference, so a pending request does not keep a closed screen alive.
  auto weak = weakSelfAs<KVUSChangePasswordViewController>();
  request->loadWithComplateHandle(
      [weak](const std::shared_ptr<WSBaseRequest>&, const std::optional<cloud::WSError>& error) {
        auto self = weak.lock();
        if (error) {
          // The progress display is not owned by this screen, so it is dismissed even when the
          // screen has gone.
          ZRProgressHUD::dismiss();
          if (self) self->showErrorWithMessage(KVUSLoginTool::errorMessageWithChangePWDCode(error->code()));
          return;
        }
        ZRProgressHUD::showSucessWithStatus(usText("Success"));
        if (!self) return;
        if (auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
      });
}
