#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// The full-screen prompt to confirm the e-mail address by the mailed link:
// "Verify Email Address", the message naming the address in bold, "No Mail
// received? Send again" and "Skip". The box is 230 points high while the
// message's line limit is below 3, else 260. A resend asks the service for
// the signed-in account's address: a failure shows "Sent Failed" and the
// prompt stays, a success "Sent Success" and the prompt closes. "Skip"
// closes it without a request. Fades in and out in 0.25 s. Main thread.
class KVUSVerifyEmailView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVUSVerifyEmailView, platform::ui::View)
  static constexpr const char* kResendId = "kvus.verify.resend";
  static constexpr const char* kSkipId = "kvus.verify.skip";
  static constexpr double kShortHeight = 230;
  static constexpr double kTallHeight = 260;

  explicit KVUSVerifyEmailView(const platform::ui::Rect& frame = {}) : View(frame) {}
  // A prompt the size of the screen; its message allows `messageLines` lines
  // (the layout's line limit).
  static std::shared_ptr<KVUSVerifyEmailView> verifyEmailView(int messageLines = 3);

  std::weak_ptr<platform::ui::View> alterContentView;
  std::weak_ptr<platform::ui::Label> titleLabel, detailLabel;
  std::weak_ptr<platform::ui::Button> resentButton, skipButton;
  std::shared_ptr<platform::ui::LayoutConstraint> alterContentViewHeightConstraint;

  void showInViewWithEmail(const std::shared_ptr<platform::ui::View>& view, const std::string& email);
  void dismiss();
  void skipButtonAction() { dismiss(); }
  void resentButtonAction();
  // The resend border darkens while a finger is on the button and comes back
  // when it leaves.
  void resentButtonTouchDown() { setResendBorderAlpha(0.36); }
  void resentButtonDraginside() { setResendBorderAlpha(0.36); }
  void resentButtonDragoutside() { setResendBorderAlpha(0.54); }
  void resentButtonTouchUpOutSide() { setResendBorderAlpha(0.54); }
  void layoutSubviews() override;

 private:
  void awakeFromNib();
  void setResendBorderAlpha(double alpha);
};
