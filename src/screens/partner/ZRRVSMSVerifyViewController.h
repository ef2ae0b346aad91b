#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "screens/partner/ZRRVRegisterCodeView.h"
#include "screens/partner/ZRRVRequestHandle.h"
#include "screens/partner/detail/ZRRVFormViewController.h"

// The last screen of a phone registration, pushed once the SMS code is sent:
// the sentence naming the number (coloured), the code field, a 60 s
// countdown ("%lds") before "重新发送" may be used, "下一步" and the help link.
// "下一步" registers the number with the password and the typed code, then
// signs in by number and password; a registration that succeeded is never
// sent again, so a retry after a failed sign-in only signs in. Success
// stores the number as the account and posts "ZRRVLoginAuthNotification".
// A resend asks the quota, then the captcha dialog; its confirmation restarts
// the countdown and sends the phone ticket. The countdown ends when the
// screen leaves its navigation (back or any other road) or is freed.
// Views from the interface file "ZRRVSMSVerifyViewController". Main thread.
class ZRRVSMSVerifyViewController : public screens::partner::detail::SignInFormViewController,
                                    public ZRRVRegisterCodeViewDelegate {
 public:
  UI_CONTROLLER_CLASS(ZRRVSMSVerifyViewController, ZRRVBaseViewController)
  static constexpr const char* kNibName = "ZRRVSMSVerifyViewController";
  static constexpr const char* kTitleLabelId = "zrrv.sms.title";
  static constexpr const char* kInputBackId = "zrrv.sms.inputBack";
  static constexpr const char* kCodeFieldId = "zrrv.sms.code";
  static constexpr const char* kResendButtonId = "zrrv.sms.resend";
  static constexpr const char* kCountDownLabelId = "zrrv.sms.countdown";
  static constexpr const char* kErrorLabelId = "zrrv.sms.error";
  static constexpr const char* kNextButtonId = "zrrv.sms.next";
  static constexpr const char* kIndicatorId = "zrrv.sms.indicator";
  static constexpr const char* kHelpButtonId = "zrrv.sms.help";
  static constexpr int64_t kCountdownSeconds = 60;
  static constexpr platform::ui::Color kNumberColor{252 / 255.0, 87 / 255.0, 29 / 255.0, 1};

  ZRRVSMSVerifyViewController(std::shared_ptr<ZRRVRequestHandle> requestHandle, std::string phoneNumber,
                              std::string password)
      : SignInFormViewController(kNibName, std::move(requestHandle)),
        phoneNumber_(std::move(phoneNumber)),
        password_(std::move(password)) {}
  static std::shared_ptr<ZRRVSMSVerifyViewController> initWithRequestHandlePhoneNumberPassWord(
      std::shared_ptr<ZRRVRequestHandle> requestHandle, std::string phoneNumber, std::string password);
  static std::shared_ptr<platform::ui::View> buildLayout();

  // Outlets.
  std::weak_ptr<platform::ui::Label> titleLabel, countDownLabel;
  std::weak_ptr<platform::ui::ImageView> inputBackImageView;
  std::weak_ptr<platform::ui::TextField> inputTextField;
  std::weak_ptr<platform::ui::Button> resendButton, nextButton, helpButton;
  std::weak_ptr<ZRRVRegisterCodeView> registerCodeView;

  const std::string& phoneNumber() const { return phoneNumber_; }
  int64_t countdownSeconds() const { return countdownSeconds_; }
  // Whether the countdown's timer runs.
  bool countdownTimer() const { return timerRunning_; }
  // Whether this screen's registration has succeeded.
  bool registered() const { return registered_; }

  bool leftBarAction() const override { return true; }
  void backButtonAction() override;
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  void didMoveToParentViewController(platform::ui::ViewController* parent) override;

  void resendButtonAction();
  void nextButtonAction();
  void helpButtonAction();
  void startCountdown();
  void stopCountdown();
  void countdownTimerAction();
  void changeCodeImage();
  void hidenKeyboard();
  void nextButtonStateChangedWithTextFieldText(const std::string& text);

  // The captcha dialog of a resend.
  void registerCodeViewConfirmWithCode(ZRRVRegisterCodeView& view, const std::string& code) override;

 protected:
  // The sign-in after the registration: "下一步" may be pressed again, and a
  // success stores the number as the account.
  void signedIn() override;
  void signInFailed(uint64_t type, const std::string& message, const social::PartnerError& error) override;
  void fieldTextWillBe(const platform::ui::TextField&, const std::string& text) override {
    nextButtonStateChangedWithTextFieldText(text);
  }

 private:
  void signIn();
  void scheduleTick();

  std::string phoneNumber_;
  std::string password_;
  int64_t countdownSeconds_ = 0;
  bool timerRunning_ = false;
  // A tick belongs to the timer of its generation only.
  uint64_t timerGeneration_ = 0;
  bool registered_ = false;
};
