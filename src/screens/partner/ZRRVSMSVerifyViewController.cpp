/*
 * Takes the SMS code of a phone registration, registers the number and then signs in with it.
 * buildLayout makes the views and tags them with identifiers; viewDidLoad finds them again by
 * those, fills in texts and actions and starts the countdown. The countdown is a chain of
 * one-second blocks on the main queue, and timerGeneration_ decides which chain is live. The next
 * button leads through the registration to signIn, after which signedIn or signInFailed gives the
 * button back. A resend passes the quota and the captcha before registerCodeViewConfirmWithCode
 * sends anything.
 */
#include "screens/partner/ZRRVSMSVerifyViewController.h"

#include "base/Format.h"
#include "platform/Dispatch.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/partner/ZRRVAccountManager.h"
#include "screens/partner/ZRRVCircleIndicator.h"
#include "screens/partner/ZRRVHelpViewController.h"
#include "screens/partner/ZRRVResource.h"
#include "screens/partner/detail/ZRRVCaptchaStep.h"
#include "screens/partner/detail/ZRRVForm.h"

namespace {

using platform::ui::Rect;
namespace form = screens::partner::detail;

constexpr double kTop = form::kContentTop + 20;
constexpr double kRowHeight = 44;
constexpr double kResendWidth = 110;
constexpr platform::ui::Color kLinkColor{0.45, 0.45, 0.45, 1};
constexpr platform::ui::Color kCountingFill{0.93, 0.93, 0.93, 1};

}  // namespace

// The screen has to be owned by a shared_ptr: nextButtonAction calls shared_from_this, which
// throws on an object that no shared_ptr owns.
std::shared_ptr<ZRRVSMSVerifyViewController> ZRRVSMSVerifyViewController::initWithRequestHandlePhoneNumberPassWord(
    std::shared_ptr<ZRRVRequestHandle> requestHandle, std::string phoneNumber, std::string password) {
  return std::make_shared<ZRRVSMSVerifyViewController>(std::move(requestHandle), std::move(phoneNumber),
                                                       std::move(password));
}

std::shared_ptr<platform::ui::View> ZRRVSMSVerifyViewController::buildLayout() {
  const Rect screen = platform::ui::Screen::main().bounds();
  const double width = screen.size.width;
  const double inner = width - 2 * form::kMargin;
  auto root = platform::ui::View::create(screen);

  auto title = platform::ui::Label::create(Rect::make(form::kMargin, kTop, inner, 40));
  title->setAccessibilityIdentifier(kTitleLabelId);
  title->setFont(platform::ui::Font::systemFontOfSize(14));
  title->setTextColor(form::kTextColor);
  title->setTextAlignment(platform::ui::TextAlignment::center);
  title->setNumberOfLines(2);
  root->addSubview(title);

  // The title ends at kTop + 40, so the row begins 12 below it. The input gets what the resend
  // button (110) and a gap of 10 leave of the inner width: of 335 that is 215.
  const double rowTop = kTop + 52;
  const double inputWidth = inner - kResendWidth - 10;
  auto back = platform::ui::ImageView::create(Rect::make(form::kMargin, rowTop, inputWidth, kRowHeight));
  back->setAccessibilityIdentifier(kInputBackId);
  back->setBackgroundColor(platform::ui::Color::white());
  root->addSubview(back);
  auto code = form::makeField(kCodeFieldId, "");
  // Added after the background image, so it lies above it; inset 12 on the left and 8 on the
  // right, hence 20 less in width.
  code->setFrame(Rect::make(form::kMargin + 12, rowTop, inputWidth - 20, kRowHeight));
  code->keyboardType = platform::ui::KeyboardType::numberPad;
  code->returnKeyType = platform::ui::ReturnKeyType::done;
  root->addSubview(code);
  // Ends at the right margin, which leaves the gap of 10 to the input. The countdown label takes
  // the same frame, so the two must change together.
  const Rect resendFrame = Rect::make(width - form::kMargin - kResendWidth, rowTop, kResendWidth, kRowHeight);
  auto resend = platform::ui::Button::create(resendFrame);
  resend->setAccessibilityIdentifier(kResendButtonId);
  resend->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(14));
  resend->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  resend->setTitleColor(ZRRVBaseViewController::kOrange, platform::ui::ControlState::normal);
  resend->setTitleColor(platform::ui::Color{0.7, 0.7, 0.7, 1}, platform::ui::ControlState::disabled);
  root->addSubview(resend);
  // Covers the button while the seconds run.
  auto countdown = platform::ui::Label::create(resendFrame);
  countdown->setAccessibilityIdentifier(kCountDownLabelId);
  countdown->setFont(platform::ui::Font::systemFontOfSize(14));
  countdown->setTextColor(platform::ui::Color{0.5, 0.5, 0.5, 1});
  countdown->setTextAlignment(platform::ui::TextAlignment::center);
  countdown->setBackgroundColor(kCountingFill);
  countdown->setHidden(true);
  root->addSubview(countdown);

  auto error = form::makeErrorLabel(kErrorLabelId);
  // Offsets below the row: the error line covers 6 to 24, the next button 32 to 76 and the help
  // link 86 to 116. A change of one height has to be carried into the offsets after it.
  error->setFrame(Rect::make(form::kMargin, rowTop + kRowHeight + 6, inner, 18));
  root->addSubview(error);
  auto next = platform::ui::Button::create(Rect::make(form::kMargin, rowTop + kRowHeight + 32, inner, 44));
  next->setAccessibilityIdentifier(kNextButtonId);
  next->setTitleColor(form::kTextColor, platform::ui::ControlState::normal);
  next->setTitleColor(platform::ui::Color{0.7, 0.7, 0.7, 1}, platform::ui::ControlState::disabled);
  next->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  root->addSubview(next);
  auto indicator = ZRRVCircleIndicator::initWithFrame(Rect::make(0, 0, form::kIndicatorSide, form::kIndicatorSide));
  indicator->setAccessibilityIdentifier(kIndicatorId);
  indicator->setHidden(true);
  next->addSubview(indicator);
  // The indicator is a child of the next button, so its centre is given in the button's own
  // coordinates: half of the inner width and half of the height of 44.
  indicator->setCenter({inner / 2, 22});
  auto help = platform::ui::Button::create(Rect::make(form::kMargin, rowTop + kRowHeight + 86, inner, 30));
  help->setAccessibilityIdentifier(kHelpButtonId);
  help->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(13));
  help->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  help->setTitleColor(kLinkColor, platform::ui::ControlState::normal);
  root->addSubview(help);
  return root;
}

void ZRRVSMSVerifyViewController::viewDidLoad() {
  ZRRVBaseViewController::viewDidLoad();
  using platform::ui::outlet;
  const auto& root = view();
  // The outlets are weak pointers, since the view tree owns the views; that is why each later use
  // locks its outlet and skips the step when the view has gone.
  titleLabel = outlet<platform::ui::Label>(root, kTitleLabelId);
  inputBackImageView = outlet<platform::ui::ImageView>(root, kInputBackId);
  inputTextField = outlet<platform::ui::TextField>(root, kCodeFieldId);
  resendButton = outlet<platform::ui::Button>(root, kResendButtonId);
  countDownLabel = outlet<platform::ui::Label>(root, kCountDownLabelId);
  errorTipLabel = outlet<platform::ui::Label>(root, kErrorLabelId);
  nextButton = outlet<platform::ui::Button>(root, kNextButtonId);
  indicatorView = outlet<ZRRVCircleIndicator>(root, kIndicatorId);
  helpButton = outlet<platform::ui::Button>(root, kHelpButtonId);

  setTitle(ZRRVResource::localizedString("验证码"));
  if (auto title = titleLabel.lock()) {
    // Centred as the label is: an attributed text takes its paragraph's alignment.
    platform::graphics::TextAttributes centred;
    centred.paragraphStyle = platform::graphics::ParagraphStyle{};
    centred.paragraphStyle->alignment = platform::graphics::TextAlignment::center;
    platform::graphics::AttributedString sentence(
        base::stringWithFormat(ZRRVResource::localizedString("已向手机%@发送了验证码短信"), phoneNumber_), centred);
    // The number is looked up in the finished sentence, so the colour lands on it wherever a
    // translation places the "%@". An empty number leaves nothing to colour.
    if (!phoneNumber_.empty()) {
      if (auto range = sentence.rangeOfString(phoneNumber_)) {
        platform::graphics::TextAttributes number;
        number.foregroundColor = kNumberColor;
        (void)sentence.addAttributes(number, *range);
      }
    }
    title->setAttributedText(std::move(sentence));
  }
  std::weak_ptr<ZRRVSMSVerifyViewController> weak = weakSelfAs<ZRRVSMSVerifyViewController>();
  // Turns a member function into a button action. The button keeps the action and the screen keeps
  // the button through its view, so a strong capture here would be a cycle that holds the screen
  // in memory.
  auto act = [weak](void (ZRRVSMSVerifyViewController::*action)()) {
    return [weak, action] {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  if (auto next = nextButton.lock()) {
    form::stylePill(*next);
    next->setTitle(ZRRVResource::localizedString("下一步"), platform::ui::ControlState::normal);
    next->addAction(act(&ZRRVSMSVerifyViewController::nextButtonAction));
  }
  form::hideKeyboardOnSwipe(*root, weak);
  if (auto back = inputBackImageView.lock()) back->setImage(ZRRVResource::imageNamed("zr_rv_sms_code_bg_image"));
  if (auto field = inputTextField.lock()) {
    field->setPlaceholder(ZRRVResource::localizedString("请输入验证码"));
    form::shrinkPlaceholderToFit(*field);
    field->delegate = selfAs<ZRRVSMSVerifyViewController>();
  }
  if (auto resend = resendButton.lock()) {
    resend->setTitle(ZRRVResource::localizedString("重新发送"), platform::ui::ControlState::normal);
    // startCountdown disables the button and stopCountdown enables it, so these two images change
    // with the countdown without further code.
    resend->setBackgroundImage(ZRRVResource::imageNamed("zr_rv_resend_bg_normal"), platform::ui::ControlState::normal);
    resend->setBackgroundImage(ZRRVResource::imageNamed("zr_rv_resend_bg_disable"),
                               platform::ui::ControlState::disabled);
    resend->addAction(act(&ZRRVSMSVerifyViewController::resendButtonAction));
  }
  if (auto help = helpButton.lock()) {
    help->setTitle(ZRRVResource::localizedString("我为何收不到验证码?"), platform::ui::ControlState::normal);
    help->addAction(act(&ZRRVSMSVerifyViewController::helpButtonAction));
  }
  // The code has just been sent.
  startCountdown();
}

// This also runs when the help screen is pushed on top. In that case no ancestor is being
// dismissed, so the countdown goes on and is still right on return.
void ZRRVSMSVerifyViewController::viewWillDisappear(bool animated) {
  ZRRVBaseViewController::viewWillDisappear(animated);
  hidenKeyboard();
  // Going away with the whole sign-in (its navigation dismissed) ends the
  // countdown as back does.
  for (auto up = parentViewController(); up; up = up->parentViewController()) {
    if (up->isBeingDismissed()) return stopCountdown();
  }
}

// A null parent means the screen has been taken out of its container, which also covers departures
// that never pass through backButtonAction. After a back press the countdown may be stopped twice;
// the second stop changes nothing visible.
void ZRRVSMSVerifyViewController::didMoveToParentViewController(platform::ui::ViewController* parent) {
  ZRRVBaseViewController::didMoveToParentViewController(parent);
  if (!parent) stopCountdown();
}

void ZRRVSMSVerifyViewController::backButtonAction() {
  stopCountdown();
  ZRRVBaseViewController::backButtonAction();
}

void ZRRVSMSVerifyViewController::hidenKeyboard() {
  if (auto field = inputTextField.lock(); field && field->isEditing()) field->resignFirstResponder();
}

// Starts from 60 or restarts a countdown that is still running. The label shows "60s" at once, and
// the first tick turns it into "59s" a second later.
void ZRRVSMSVerifyViewController::startCountdown() {
  countdownSeconds_ = kCountdownSeconds;
  if (auto resend = resendButton.lock()) resend->setEnabled(false);
  if (auto label = countDownLabel.lock()) {
    label->setHidden(false);
    label->setText(base::stringWithFormat("%lds", countdownSeconds_));
  }
  // Raised before scheduleTick, which captures the new value. A block still queued by an earlier
  // countdown then finds a foreign generation and ends; otherwise two chains would lower the same
  // counter and the seconds would run too fast.
  ++timerGeneration_;
  timerRunning_ = true;
  scheduleTick();
}

// Queues a single tick, which queues its successor. The block holds the screen weakly, so a
// waiting tick does not keep a closed screen alive.
void ZRRVSMSVerifyViewController::scheduleTick() {
  std::weak_ptr<ZRRVSMSVerifyViewController> weak = weakSelfAs<ZRRVSMSVerifyViewController>();
  const uint64_t generation = timerGeneration_;
  platform::mainQueue().after(1, [weak, generation] {
    auto self = weak.lock();
    // A queued block is not withdrawn when the countdown stops, so it has to find out for itself
    // whether it is still wanted.
    if (!self || !self->timerRunning_ || self->timerGeneration_ != generation) return;
    self->countdownTimerAction();
    // Checked again because the tick just made may have reached zero and called stopCountdown;
    // without this the chain would go on past the end.
    if (self->timerRunning_ && self->timerGeneration_ == generation) self->scheduleTick();
  });
}

// The label goes from "60s" down to "1s"; the sixtieth tick reaches 0 and stops the countdown, so
// "0s" is never shown.
void ZRRVSMSVerifyViewController::countdownTimerAction() {
  --countdownSeconds_;
  if (countdownSeconds_ <= 0) return stopCountdown();
  if (auto label = countDownLabel.lock()) label->setText(base::stringWithFormat("%lds", countdownSeconds_));
}

// Frees the resend button and ends the chain of ticks. It may be called when no countdown runs,
// and leaves countdownSeconds_ at its last value.
void ZRRVSMSVerifyViewController::stopCountdown() {
  if (auto resend = resendButton.lock()) {
    resend->setEnabled(true);
    resend->setTitle(ZRRVResource::localizedString("重新发送"), platform::ui::ControlState::normal);
  }
  if (auto label = countDownLabel.lock()) label->setHidden(true);
  // Makes a tick that is still queued stale, even if a new countdown sets timerRunning_ again
  // before that tick comes due.
  ++timerGeneration_;
  timerRunning_ = false;
}

// The screen turns busy before either request. A failed registration ends that state in the
// callback below; after a sign-in it is left to signedIn and signInFailed.
void ZRRVSMSVerifyViewController::nextButtonAction() {
  if (!requestHandle) return;
  setBusy(true);
  // A number registers once: after that only the sign-in is repeated.
  if (registered_) return signIn();
  auto field = inputTextField.lock();
  // Held strongly by the callback, unlike in the resend: a registration that succeeds is still
  // followed by its sign-in when the user has left the screen meanwhile.
  auto self = std::static_pointer_cast<ZRRVSMSVerifyViewController>(shared_from_this());
  requestHandle->registerAccountWithPhoneNumberPasswordSmsCodeCompleteHandler(
      phoneNumber_, password_, field ? field->text() : std::string(),
      [self](const std::optional<base::json>&, const std::optional<social::PartnerError>& error,
             const std::optional<std::string>& message) {
        // Only the error decides the outcome; the JSON answer is ignored. registered_ stays false
        // here, so the next press registers again with the code then in the field.
        if (error) {
          self->setBusy(false);
          return self->displayErrorTipLabelWithText(message.value_or(""));
        }
        // Set before the sign-in starts, so that it holds even if the sign-in fails; the next
        // press then goes straight to signIn.
        self->registered_ = true;
        self->signIn();
      });
}

// Reached only through nextButtonAction, which has already returned when there is no request
// handle. The delegate is set right before the login because other screens set themselves on their
// handle too, and the outcome has to come here.
void ZRRVSMSVerifyViewController::signIn() {
  requestHandle->delegate = selfAs<ZRRVSMSVerifyViewController>();
  requestHandle->loginWithAccountPasswordVerifyCode(phoneNumber_, password_, "");
}

void ZRRVSMSVerifyViewController::signedIn() {
  if (auto next = nextButton.lock()) next->setEnabled(true);
  ZRRVAccountManager::saveUserAccount(phoneNumber_);
}

void ZRRVSMSVerifyViewController::signInFailed(uint64_t type, const std::string& message,
                                               const social::PartnerError& error) {
  // Enabled again so that a further press can repeat the sign-in; the base class then deals with
  // the type and the message.
  if (auto next = nextButton.lock()) next->setEnabled(true);
  SignInFormViewController::signInFailed(type, message, error);
}

// Sends no SMS itself: the quota is asked first, then the captcha dialog opens, and the sending
// waits for registerCodeViewConfirmWithCode.
void ZRRVSMSVerifyViewController::resendButtonAction() {
  if (!requestHandle) return;
  form::askQuotaThenCaptcha(selfAs<ZRRVSMSVerifyViewController>(), phoneNumber_);
}

void ZRRVSMSVerifyViewController::changeCodeImage() { form::loadRegisterCaptcha(registerCodeView, phoneNumber_); }

// The countdown starts with the confirmation and does not wait for the answer, so the resend
// button is already blocked while the request is under way. A failure shows its message and leaves
// the countdown running.
void ZRRVSMSVerifyViewController::registerCodeViewConfirmWithCode(ZRRVRegisterCodeView&, const std::string& code) {
  startCountdown();
  if (!requestHandle) return;
  std::weak_ptr<ZRRVSMSVerifyViewController> weak = weakSelfAs<ZRRVSMSVerifyViewController>();
  requestHandle->sendPhoneTicketPhoneNumberCompleteHandler(
      code, phoneNumber_,
      [weak](const std::optional<base::json>&, const std::optional<social::PartnerError>& error,
             const std::optional<std::string>& message) {
        // Only an error message depends on the screen here, so a weak hold is enough and a late
        // answer to a closed screen is dropped.
        auto self = weak.lock();
        if (self && error) self->displayErrorTipLabelWithText(message.value_or(""));
      });
}

void ZRRVSMSVerifyViewController::helpButtonAction() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(ZRRVHelpViewController::initWithPhoneNumber(phoneNumber_), true);
  }
}

// Gets the text as it will be after the edit. One character is enough to enable the button; the
// length of the code is not checked here.
void ZRRVSMSVerifyViewController::nextButtonStateChangedWithTextFieldText(const std::string& text) {
  actionStateChanged(nextButton, !text.empty());
}
