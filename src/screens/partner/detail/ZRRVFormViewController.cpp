/*
 * Connects a form's fields, error line and busy state. The editing callbacks work out the text a
 * field is about to hold and hand it to fieldTextWillBe, from which a screen can judge whether its
 * button is ready; actionStateChanged applies that answer. For sign-in forms, the request handle's
 * answer first ends the busy state, then leads either to signedIn and the login notification or to
 * signInFailed.
 */
#include "screens/partner/detail/ZRRVFormViewController.h"

#include "base/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "screens/partner/ZRRVCircleIndicator.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "screens/partner/detail/ZRRVForm.h"

namespace screens::partner::detail {

FormViewController::FormViewController(std::string nibName, std::shared_ptr<ZRRVRequestHandle> handle)
    : ZRRVBaseViewController(std::move(nibName)), requestHandle(std::move(handle)) {}

FormViewController::~FormViewController() = default;

void FormViewController::displayErrorTipLabelWithText(const std::string& text) {
  if (auto error = errorTipLabel.lock()) showError(*error, text);
}

void FormViewController::setBusy(bool busy) {
  if (auto indicator = indicatorView.lock()) busy ? indicator->startAnimation() : indicator->stopAnimation();
  if (auto button = busyButton()) button->setEnabled(!busy);
  // The whole view stops taking touches while busy, so the fields cannot be tapped during a
  // request.
  view()->setUserInteractionEnabled(!busy);
}

void FormViewController::actionStateChanged(const std::weak_ptr<platform::ui::Button>& action, bool ready) {
  // The shown error belongs to the text before this change, so it goes whether or not the form is
  // ready.
  if (auto error = errorTipLabel.lock()) hideError(*error);
  if (auto button = action.lock()) button->setEnabled(ready);
}

void FormViewController::textFieldDidBeginEditing(platform::ui::TextField& field) {
  // Nothing has been typed yet, so the present text is passed and the screen's state is worked out
  // anew on focus.
  fieldTextWillBe(field, field.text());
}

std::optional<bool> FormViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    platform::ui::TextField& field, const platform::ui::TextRange& range, const std::string& string) {
  // Returns before fieldTextWillBe, so a refused space changes neither the button nor the error
  // line.
  if (isSingleSpace(string)) return false;
  fieldTextWillBe(field, textAfterEdit(field.text(), range, string));
  return true;
}

std::optional<bool> FormViewController::textFieldShouldClear(platform::ui::TextField& field) {
  fieldTextWillBe(field, "");
  return true;
}

std::optional<bool> FormViewController::textFieldShouldReturn(platform::ui::TextField& field) {
  // Return walks through the fields in the order nextField gives; when there is no next one, the
  // field gives up the keyboard.
  if (auto next = nextField(field)) {
    next->becomeFirstResponder();
  } else {
    field.resignFirstResponder();
  }
  return true;
}

void SignInFormViewController::requestHandleDidSuccess(ZRRVRequestHandle&) {
  setBusy(false);
  // Runs before the notification is posted, so observers find the screen's own success work
  // already begun.
  signedIn();
  base::NotificationCenter::defaultCenter().postNotificationName(kLoginAuthNotification);
}

void SignInFormViewController::requestHandleFailedWithTypeErrorMessageError(ZRRVRequestHandle&, uint64_t type,
                                                                            const std::string& message,
                                                                            const social::PartnerError& error) {
  setBusy(false);
  signInFailed(type, message, error);
}

// The type and the error are not used here; the message alone reaches the error line.
void SignInFormViewController::signInFailed(uint64_t, const std::string& message, const social::PartnerError&) {
  displayErrorTipLabelWithText(message);
}

}  // namespace screens::partner::detail
