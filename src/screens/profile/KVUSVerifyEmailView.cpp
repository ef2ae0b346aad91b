/*
 * Builds a centred prompt over a dimmed background, fills it with the address when shown, and lets
 * the user send the confirmation mail again. Frames are computed in layoutSubviews from one stored
 * box height, so a change of height takes effect through setNeedsLayout. Sending again leaves the
 * prompt open on failure and closes it on success. The prompt must be owned by a shared_ptr,
 * because showing, sending and closing call shared_from_this.
 */
#include "screens/profile/KVUSVerifyEmailView.h"

#include "cloud/email/KVUSAccountRequestTasks.h"
#include "cloud/email/KVUSLoginTool.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "screens/profile/detail/KVUSForm.h"
#include "screens/profile/detail/KVUSSignedInAccount.h"
#include "ui/hud/ZRProgressHUD.h"

namespace {

using platform::ui::Rect;
using screens::profile::detail::usText;
namespace form = screens::profile::detail;

constexpr double kBoxWidth = 290;
constexpr double kInset = 20;
constexpr double kButtonHeight = 40;

}  // namespace

std::shared_ptr<KVUSVerifyEmailView> KVUSVerifyEmailView::verifyEmailView(int messageLines) {
  auto prompt = std::make_shared<KVUSVerifyEmailView>(platform::ui::Screen::main().bounds());
  prompt->setBackgroundColor(platform::ui::Color::black().withAlpha(0.5));
  auto box = platform::ui::View::create(Rect::make(0, 0, kBoxWidth, kShortHeight));
  box->setBackgroundColor(platform::ui::Color::white());
  prompt->addSubview(box);
  auto title = platform::ui::Label::create();
  title->setFont(platform::ui::Font::boldSystemFontOfSize(17));
  title->setTextAlignment(platform::ui::TextAlignment::center);
  auto detail = platform::ui::Label::create();
  // This limit also decides the box height later, when the prompt is shown.
  detail->setNumberOfLines(messageLines);
  auto resend = platform::ui::Button::create();
  resend->setAccessibilityIdentifier(kResendId);
  resend->setTitleColor(platform::ui::Color::black().withAlpha(0.87), platform::ui::ControlState::normal);
  resend->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(14));
  resend->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  auto skip = platform::ui::Button::create();
  skip->setAccessibilityIdentifier(kSkipId);
  skip->setTitleColor(form::kKVUSOrange, platform::ui::ControlState::normal);
  skip->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(15));
  skip->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  for (const auto& part :
       {std::static_pointer_cast<platform::ui::View>(title), std::static_pointer_cast<platform::ui::View>(detail),
        std::static_pointer_cast<platform::ui::View>(resend), std::static_pointer_cast<platform::ui::View>(skip)}) {
    box->addSubview(part);
  }
  // The parts are already in the view tree, which keeps them alive; the methods below lock these
  // fields and skip any part that is gone.
  prompt->alterContentView = box;
  prompt->titleLabel = title;
  prompt->detailLabel = detail;
  prompt->resentButton = resend;
  prompt->skipButton = skip;
  // The height constraint is read without a null check during layout, so it has to be set here
  // before the prompt is shown.
  prompt->alterContentViewHeightConstraint =
      platform::ui::LayoutConstraint::fixed(box, platform::ui::LayoutConstraint::Attribute::height, kShortHeight);
  std::weak_ptr<KVUSVerifyEmailView> weak = prompt;
  resend->addAction([weak] {
    if (auto self = weak.lock()) self->resentButtonAction();
  });
  // Makes an action for one touch phase from a member function. It calls through get() because
  // shared_ptr has no ->* operator, and it holds the prompt weakly because the prompt owns the
  // button.
  auto handler = [weak](void (KVUSVerifyEmailView::*touch)()) {
    return [weak, touch](platform::ui::Control&) {
      if (auto self = weak.lock()) (self.get()->*touch)();
    };
  };
  resend->addAction(handler(&KVUSVerifyEmailView::resentButtonTouchDown), platform::ui::kTouchDown);
  resend->addAction(handler(&KVUSVerifyEmailView::resentButtonDraginside), platform::ui::kTouchDragInside);
  resend->addAction(handler(&KVUSVerifyEmailView::resentButtonDragoutside), platform::ui::kTouchDragOutside);
  resend->addAction(handler(&KVUSVerifyEmailView::resentButtonTouchUpOutSide), platform::ui::kTouchUpOutside);
  skip->addAction([weak] {
    if (auto self = weak.lock()) self->skipButtonAction();
  });
  // Called by hand, and only after the fields above are set: before that the locks would give null
  // and the corners and border would be skipped without notice.
  prompt->awakeFromNib();
  return prompt;
}

void KVUSVerifyEmailView::awakeFromNib() {
  if (auto box = alterContentView.lock()) {
    box->layer()->setCornerRadius(3);
    box->setClipsToBounds(true);
  }
  if (auto resend = resentButton.lock()) {
    resend->layer()->setCornerRadius(1);
    resend->layer()->setBorderWidth(0.5);
    resend->layer()->setBorderColor(platform::ui::Color::black().withAlpha(0.54));
    resend->setClipsToBounds(true);
  }
}

// Changes just the strength of the black border, which starts at 0.54; the colour and width stay.
void KVUSVerifyEmailView::setResendBorderAlpha(double alpha) {
  if (auto resend = resentButton.lock()) resend->layer()->setBorderColor(platform::ui::Color::black().withAlpha(alpha));
}

void KVUSVerifyEmailView::layoutSubviews() {
  View::layoutSubviews();
  auto box = alterContentView.lock();
  if (!box) return;
  // The lower parts are placed upwards from the box's bottom edge, so they follow its height. With
  // a height of 220, skip starts at 220 - 48 = 172, resend at 220 - 96 = 124, and the message runs
  // from 52 to 116, leaving gaps of 8. The message height is the box height less 156, so the box
  // has to be taller than that.
  const double height = alterContentViewHeightConstraint->constant();
  const Rect screen = bounds();
  box->setFrame(Rect::make((screen.size.width - kBoxWidth) / 2, (screen.size.height - height) / 2, kBoxWidth, height));
  // The inner width is 290 - 40 = 250.
  const double inner = kBoxWidth - 2 * kInset;
  if (auto title = titleLabel.lock()) title->setFrame(Rect::make(kInset, 20, inner, 24));
  if (auto skip = skipButton.lock())
    skip->setFrame(Rect::make(kInset, height - kButtonHeight - 8, inner, kButtonHeight));
  if (auto resend = resentButton.lock()) {
    resend->setFrame(Rect::make(kInset, height - 2 * kButtonHeight - 16, inner, kButtonHeight));
  }
  if (auto detail = detailLabel.lock()) {
    detail->setFrame(Rect::make(kInset, 52, inner, height - 52 - 2 * kButtonHeight - 24));
  }
}

void KVUSVerifyEmailView::showInViewWithEmail(const std::shared_ptr<platform::ui::View>& view,
                                              const std::string& email) {
  // Made transparent before it is added, so it does not flash at full strength ahead of the fade.
  setAlpha(0);
  if (view) view->addSubview(shared_from_this());
  if (auto title = titleLabel.lock()) title->setText(usText("Verify Email Address"));
  if (auto resend = resentButton.lock()) {
    resend->setTitle(usText("No Mail received? Send again"), platform::ui::ControlState::normal);
  }
  if (auto skip = skipButton.lock()) skip->setTitle(usText("Skip"), platform::ui::ControlState::normal);
  if (auto detail = detailLabel.lock()) {
    std::string message = usText("A mail has been sent to %@, please click the link to verify your email address.");
    // The address replaces the first placeholder only, and the result is not searched again, so a
    // "%@" inside the address stays as it is. The same address is then passed on as the part to
    // set in bold.
    if (const size_t at = message.find("%@"); at != std::string::npos) message.replace(at, 2, email);
    detail->setAttributedText(form::attributed(KVUSLoginTool::attributeStringWithStringBoldString(message, email)));
    // The choice rests on the line limit, not on measured text: a limit of 1 or 2 gives the short
    // box, while 3 or more gives the tall one. A limit of 0 means no limit, so it also takes the
    // tall box.
    alterContentViewHeightConstraint->setConstant(
        detail->numberOfLines() < 3 && detail->numberOfLines() != 0 ? kShortHeight : kTallHeight);
  }
  // The new height only reaches the frames through another layout pass.
  setNeedsLayout();
  std::weak_ptr<KVUSVerifyEmailView> weak = std::static_pointer_cast<KVUSVerifyEmailView>(shared_from_this());
  animate(form::kKVUSFadeSeconds, [weak] {
    if (auto self = weak.lock()) self->setAlpha(1);
  });
}

void KVUSVerifyEmailView::dismiss() {
  // Held strongly through both steps, so the prompt still exists when the fade ends and it is
  // removed.
  auto self = std::static_pointer_cast<KVUSVerifyEmailView>(shared_from_this());
  animate(
      form::kKVUSFadeSeconds, [self] { self->setAlpha(0); }, [self](bool) { self->removeFromSuperview(); });
}

void KVUSVerifyEmailView::resentButtonAction() {
  ZRProgressHUD::showHUDWithStatus(usText("Sending email"));
  auto request = std::make_shared<KVUSConfirmRequestTask>();
  // The signed-in account, not the address the log-in field last held.
  request->setEmail(form::KVUSSignedInAccount::current().value_or(""));
  // The user may close the prompt while the request runs. The result is still shown in that case,
  // and a prompt that no longer exists is not dismissed.
  std::weak_ptr<KVUSVerifyEmailView> weak = std::static_pointer_cast<KVUSVerifyEmailView>(shared_from_this());
  request->loadWithComplateHandle(
      [weak](const std::shared_ptr<WSBaseRequest>&, const std::optional<cloud::WSError>& error) {
        // Returning here keeps the prompt on screen, so the button can be tapped again.
        if (error) {
          ZRProgressHUD::showErrorWithStatus(usText("Sent Failed"));
          return;
        }
        ZRProgressHUD::showSucessWithStatus(usText("Sent Success"));
        if (auto self = weak.lock()) self->dismiss();
      });
}
