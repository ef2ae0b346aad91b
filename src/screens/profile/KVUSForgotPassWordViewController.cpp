/*
 * Asks for one address and requests a reset mail for it. The address handed over through
 * setAccount is read once, in viewDidLoad, so it must be set before the view loads; a later call
 * changes account() but not the field. confirmButtonAction checks the field's current text rather
 * than account_, and the reply either leaves the form open with a tip or shows an alert and pops
 * the screen.
 */
#include "screens/profile/KVUSForgotPassWordViewController.h"

#include "cloud/email/KVUSAccountRequestTasks.h"
#include "cloud/email/KVUSLoginTool.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using platform::ui::Rect;
using screens::profile::detail::usText;
namespace form = screens::profile::detail;

}  // namespace

KVUSForgotPassWordViewController::KVUSForgotPassWordViewController() : BarForm(usText("Reset Password")) {}

// Stacks the 54-point reminder, a 12-point gap and the white field row. With top at 80, the row
// starts at 146, and the result is 146 plus the field height, the y coordinate just below the
// form.
double KVUSForgotPassWordViewController::buildFields(platform::ui::View& root, double top, double width) {
  remindLabel = platform::ui::Label::create(Rect::make(kMargin, top, width, 54));
  remindLabel->setNumberOfLines(0);
  root.addSubview(remindLabel);
  const double fieldTop = top + 54 + 12;
  // The box spans the full width of the root while the field inside it is inset by the margin, so
  // the white band reaches both screen edges.
  auto box = platform::ui::View::create(Rect::make(0, fieldTop, root.bounds().size.width, kFieldHeight));
  box->setBackgroundColor(platform::ui::Color::white());
  root.addSubview(box);
  emailTextField = platform::ui::TextField::create(Rect::make(kMargin, 0, width, kFieldHeight));
  emailTextField->setAccessibilityIdentifier(kEmailId);
  emailTextField->setPlaceholder(usText("Email"));
  emailTextField->keyboardType = platform::ui::KeyboardType::emailAddress;
  box->addSubview(emailTextField);
  return fieldTop + kFieldHeight;
}

void KVUSForgotPassWordViewController::viewDidLoad() {
  BarForm::viewDidLoad();
  wireForm();
  auto weak = weakSelfAs<KVUSForgotPassWordViewController>();
  // On this form the tip goes when the text changes.
  emailTextField->addAction(
      [weak](platform::ui::Control&) {
        if (auto self = weak.lock()) self->dismissErrorTip();
      },
      platform::ui::kEditingChanged);
  // The button state is set here together with the starting text, so a valid handed address can be
  // submitted without any typing. An invalid one is dropped, and account() is empty from then on.
  if (KVUSLoginTool::isValidateEmail(account_)) {
    emailTextField->setText(account_);
    navigationRightButton()->setEnabled(true);
  } else {
    navigationRightButton()->setEnabled(false);
    account_.clear();
  }
  const std::string remind =
      usText("Enter your email address associated with Zentrix,we will send a password reset email to you.");
  remindLabel->setAttributedText(platform::graphics::AttributedString(
      remind, {.font = platform::ui::Font::systemFontOfSize(13),
               .foregroundColor = platform::ui::Color::black().withAlpha(0.87),
               .paragraphStyle = platform::graphics::ParagraphStyle{.lineSpacing = 1.25}}));
}

void KVUSForgotPassWordViewController::confirmButtonAction() {
  emailTextField->resignFirstResponder();
  const std::string address = emailTextField->text();
  if (!KVUSLoginTool::isValidateEmail(address)) {
    showErrorWithMessage(KVUSLoginTool::errorMessageWithType(KVUSInputErrorTypeEmail));
    return;
  }
  if (!form::networkReachable()) {
    form::showAlert(usText("Fail to send email"), usText(form::kNoNetworkMessage), usText("I Konw"));
    return;
  }
  ZRProgressHUD::showHUDWithStatus(usText("Sending email"));
  auto request = std::make_shared<KVUSResetPasswordRequestTask>();
  request->setEmail(address);
  auto weak = weakSelfAs<KVUSForgotPassWordViewController>();
  request->loadWithComplateHandle(
      [weak, address](const std::shared_ptr<WSBaseRequest>&, const std::optional<cloud::WSError>& error) {
        // Comes before the check on the screen, because the progress display has to go even when
        // the screen is already closed.
        ZRProgressHUD::dismiss();
        auto self = weak.lock();
        if (!self) return;
        if (error) {
          self->showErrorWithMessage(KVUSLoginTool::errorMessageWithResetPWDCode(error->code()));
          return;
        }
        std::string message = usText("Login %@, Click the links,change your password and back to Zentrix");
        // Only the first placeholder is replaced. A translation without one is shown unchanged
        // instead of making replace throw on an invalid position.
        if (const size_t at = message.find("%@"); at != std::string::npos) message.replace(at, 2, address);
        form::showAlert(usText("Mail Sent Successfully"), message, usText("OK"));
        if (auto navigation = self->navigationController()) navigation->popViewControllerAnimated(true);
      });
}
