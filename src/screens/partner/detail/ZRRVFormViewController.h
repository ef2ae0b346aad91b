#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The views the form screens hold.
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "screens/partner/ZRRVBaseViewController.h"
#include "screens/partner/ZRRVCircleIndicator.h"
#include "screens/partner/ZRRVRequestHandle.h"

namespace screens::partner::detail {

// The base of the module's form screens (login, two-step, registration,
// SMS): the error line, the busy indicator, the request layer and the rules
// of their text fields. A single typed space is refused; a field beginning to
// edit, an edit and a clear hand the text the field will hold to
// fieldTextWillBe; return moves to nextField, or ends editing where there is
// none. Main thread.
class FormViewController : public ZRRVBaseViewController, public platform::ui::TextFieldDelegate {
 public:
  static constexpr const char* kLoginAuthNotification = "ZRRVLoginAuthNotification";

  explicit FormViewController(std::string nibName, std::shared_ptr<ZRRVRequestHandle> handle = nullptr);
  ~FormViewController() override;

  std::weak_ptr<platform::ui::Label> errorTipLabel;
  std::weak_ptr<ZRRVCircleIndicator> indicatorView;
  std::shared_ptr<ZRRVRequestHandle> requestHandle;

  // Fades `text` in on the error line; it stays until the next edit.
  void displayErrorTipLabelWithText(const std::string& text);
  // While busy the indicator spins, touches are off and busyButton() is
  // disabled; when done it is enabled again.
  void setBusy(bool busy);

  void textFieldDidBeginEditing(platform::ui::TextField& field) override;
  std::optional<bool> textFieldShouldChangeCharactersInRangeReplacementString(platform::ui::TextField& field,
                                                                              const platform::ui::TextRange& range,
                                                                              const std::string& string) override;
  std::optional<bool> textFieldShouldClear(platform::ui::TextField& field) override;
  std::optional<bool> textFieldShouldReturn(platform::ui::TextField& field) override;

 protected:
  // `field` is about to hold `text`: the screen's check of its action.
  virtual void fieldTextWillBe(const platform::ui::TextField& field, const std::string& text) = 0;
  // The field return moves to from `field`; none ends editing.
  virtual std::shared_ptr<platform::ui::TextField> nextField(const platform::ui::TextField&) { return nullptr; }
  // The action the busy state disables; none by default.
  virtual std::shared_ptr<platform::ui::Button> busyButton() const { return nullptr; }
  // An edit hides the error line; `action` is enabled only when `ready`.
  void actionStateChanged(const std::weak_ptr<platform::ui::Button>& action, bool ready);
};

// The form screens that sign in on the request layer (login, two-step, SMS):
// its answer ends the busy state; a success runs signedIn, then posts
// "ZRRVLoginAuthNotification"; a failure goes to signInFailed, which shows
// the message on the error line unless the screen does more.
class SignInFormViewController : public FormViewController, public ZRRVRequestHandleDelegate {
 public:
  using FormViewController::FormViewController;

  void requestHandleDidSuccess(ZRRVRequestHandle& handle) override;
  void requestHandleFailedWithTypeErrorMessageError(ZRRVRequestHandle& handle, uint64_t type,
                                                    const std::string& message,
                                                    const social::PartnerError& error) override;

 protected:
  virtual void signedIn() {}
  virtual void signInFailed(uint64_t type, const std::string& message, const social::PartnerError& error);
};

}  // namespace screens::partner::detail
