/*
 * Builds a dimmed, screen-sized notice with both button layouts in one box, then fills in the
 * texts and picks the layout when it is shown. The factory wires the buttons to three actions, and
 * each of those ends in dismiss. The show call stores the handler and the earlier status bar
 * style, which closing then drops and restores, so showing has to come before dismissing. The
 * notice must be owned by a shared_ptr, since showing and closing both call shared_from_this.
 */
#include "screens/profile/KVUSProhibitAgeView.h"

#include "platform/graphics/AttributedString.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "screens/profile/detail/KVUSForm.h"
#include "ui/style/UIColorExtension.h"
#include "ui/views/UIButtonKVUS.h"

namespace {

using platform::ui::Rect;
using screens::profile::detail::usText;

constexpr double kBoxWidth = 280;
constexpr double kBoxHeight = 220;
constexpr double kAgeButtonHeight = 44;

std::shared_ptr<platform::ui::Button> choice(const char* identifier) {
  auto button = platform::ui::Button::create();
  button->setAccessibilityIdentifier(identifier);
  button->setTitleColor(screens::profile::detail::kKVUSOrange, platform::ui::ControlState::normal);
  button->titleLabel()->setFont(platform::ui::Font::systemFontOfSize(15));
  button->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  return button;
}

}  // namespace

std::shared_ptr<KVUSProhibitAgeView> KVUSProhibitAgeView::prohibitAgeView() {
  auto notice = std::make_shared<KVUSProhibitAgeView>(platform::ui::Screen::main().bounds());
  notice->setBackgroundColor(platform::ui::Color::black().withAlpha(0.5));
  const Rect screen = notice->bounds();
  // The box is centred by hand: on a 375 by 667 screen it starts at x (375 - 280) / 2 = 47.5 and y
  // (667 - 220) / 2 = 223.5.
  notice->box = platform::ui::View::create(
      Rect::make((screen.size.width - kBoxWidth) / 2, (screen.size.height - kBoxHeight) / 2, kBoxWidth, kBoxHeight));
  notice->box->setBackgroundColor(platform::ui::Color::white());
  notice->box->layer()->setCornerRadius(3);
  notice->box->setClipsToBounds(true);
  notice->addSubview(notice->box);
  auto title = platform::ui::Label::create(Rect::make(16, 20, kBoxWidth - 32, 24));
  title->setFont(platform::ui::Font::boldSystemFontOfSize(17));
  title->setTextAlignment(platform::ui::TextAlignment::center);
  auto detail = platform::ui::Label::create(Rect::make(16, 56, kBoxWidth - 32, 60));
  detail->setNumberOfLines(0);
  // Rows of 44 fill the bottom of the box: optional starts at 220 - 88 = 132 and spans two of
  // them, while ok starts at 176 and covers just the lower one. They overlap there, which works
  // because the show call hides one of the two. The detail text ends at 56 + 60 = 116, 16 above
  // the upper row.
  const double buttonsTop = kBoxHeight - 2 * kAgeButtonHeight;
  auto ok = platform::ui::View::create(Rect::make(0, kBoxHeight - kAgeButtonHeight, kBoxWidth, kAgeButtonHeight));
  auto optional = platform::ui::View::create(Rect::make(0, buttonsTop, kBoxWidth, 2 * kAgeButtonHeight));
  auto okButton = choice(kOkId);
  okButton->setFrame(ok->bounds());
  ok->addSubview(okButton);
  auto confirm = choice(kConfirmId);
  confirm->setFrame(Rect::make(0, 0, kBoxWidth, kAgeButtonHeight));
  auto cancel = choice(kCancelId);
  cancel->setFrame(Rect::make(0, kAgeButtonHeight, kBoxWidth, kAgeButtonHeight));
  optional->addSubview(confirm);
  optional->addSubview(cancel);
  for (const auto& part : {std::static_pointer_cast<platform::ui::View>(title),
                           std::static_pointer_cast<platform::ui::View>(detail), ok, optional}) {
    notice->box->addSubview(part);
  }
  // These fields are weak: the view tree under box keeps the parts alive, so the parts have to be
  // added as subviews before the local pointers go out of scope.
  notice->titleLabel = title;
  notice->detailLabel = detail;
  notice->okContentView = ok;
  notice->optionalContentView = optional;
  notice->okButton = okButton;
  notice->confirmButton = confirm;
  notice->cancelButton = cancel;
  std::weak_ptr<KVUSProhibitAgeView> weak = notice;
  // Turns a member function into a button action. The notice owns its buttons through the view
  // tree, so a strong capture would form a cycle and keep the notice alive for good.
  auto on = [weak](void (KVUSProhibitAgeView::*action)()) {
    return [weak, action] {
      if (auto self = weak.lock()) ((*self).*action)();
    };
  };
  okButton->addAction(on(&KVUSProhibitAgeView::okButtonAction));
  confirm->addAction(on(&KVUSProhibitAgeView::confirmButtonAction));
  cancel->addAction(on(&KVUSProhibitAgeView::cancelButtonAction));
  return notice;
}

void KVUSProhibitAgeView::showInViewIsFromLoginWithHandler(const std::shared_ptr<platform::ui::View>& view,
                                                           bool isFromLogin, Handler handler) {
  confirmBlock = std::move(handler);
  setAlpha(0);
  // A log-in leaves the single OK row visible; otherwise the pair of choices shows.
  if (auto ok = okContentView.lock()) ok->setHidden(!isFromLogin);
  if (auto optional = optionalContentView.lock()) optional->setHidden(isFromLogin);
  if (auto title = titleLabel.lock()) title->setText(usText("Prohibit the Use of Zentrix"));
  if (auto button = okButton.lock()) button->setTitle(usText("OK"), platform::ui::ControlState::normal);
  if (auto button = cancelButton.lock()) {
    button->setTitle(usText("No,I am beyond 13"), platform::ui::ControlState::normal);
  }
  if (auto button = confirmButton.lock()) {
    button->setTitle(usText("Ok,I am below 13"), platform::ui::ControlState::normal);
  }
  if (auto detail = detailLabel.lock()) {
    const std::string text = usText("As your age is bellow 13\nYou are ineligible to ues the APP");
    const platform::graphics::TextAttributes plain{
        .font = platform::ui::Font::fontWithNameSize("HelveticaNeue-Light", 15),
        .foregroundColor = platform::ui::Color::black().withAlpha(0.87),
        .paragraphStyle = platform::graphics::ParagraphStyle{.lineSpacing = 4,
                                                             .alignment = platform::graphics::TextAlignment::center}};
    platform::graphics::AttributedString styled(text, plain);
    const std::string marked = usText("bellow 13");
    // The search gives a byte offset, while the attributed string counts in its own units, so both
    // the prefix and the marked words are measured through AttributedString. With the text as
    // written here, the prefix is 15 long and the marked part 9, giving the range {15, 9}. If the
    // marked words are not in the text, all of it stays in the plain style.
    if (const size_t at = text.find(marked); at != std::string::npos) {
      platform::graphics::TextAttributes red = plain;
      red.foregroundColor = UIColorExtension::colorWithHEXStr("E71F13");
      (void)styled.setAttributes(red, {platform::graphics::AttributedString(text.substr(0, at)).length(),
                                       platform::graphics::AttributedString(marked).length()});
    }
    detail->setAttributedText(styled);
  }
  for (const auto& weakButton : {okButton, cancelButton, confirmButton}) {
    if (auto button = weakButton.lock()) {
      UIButtonKVUS::kvusSetBackgroundColorForState(*button, platform::ui::Color::black().withAlpha(0.09),
                                                   platform::ui::ControlState::highlighted);
    }
  }
  if (view) view->addSubview(shared_from_this());
  auto& application = platform::ui::Application::sharedApplication();
  // The current style has to be read before dark content is set, or closing would bring back dark
  // content instead of what the screen had.
  statusBarStyle = application.statusBarStyle();
  application.setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, true);
  std::weak_ptr<KVUSProhibitAgeView> weak = std::static_pointer_cast<KVUSProhibitAgeView>(shared_from_this());
  animate(screens::profile::detail::kKVUSFadeSeconds, [weak] {
    if (auto self = weak.lock()) self->setAlpha(1);
  });
}

void KVUSProhibitAgeView::dismiss() {
  // Dropping the handler keeps a second tap during the fade-out from reporting again.
  confirmBlock = nullptr;
  platform::ui::Application::sharedApplication().setStatusBarStyle(statusBarStyle, true);
  // The strong pointer keeps the notice alive until the fade has finished and it has left its
  // superview.
  auto self = std::static_pointer_cast<KVUSProhibitAgeView>(shared_from_this());
  animate(
      screens::profile::detail::kKVUSFadeSeconds, [self] { self->setAlpha(0); },
      [self](bool) { self->removeFromSuperview(); });
}

void KVUSProhibitAgeView::okButtonAction() {
  // Calls a copy, so the callable survives even if it closes the notice itself and thereby empties
  // confirmBlock. An empty handler is skipped and the notice still closes.
  if (auto handler = confirmBlock) handler(1);
  dismiss();
}

void KVUSProhibitAgeView::confirmButtonAction() {
  if (auto handler = confirmBlock) handler(1);
  dismiss();
}

// The handler is not told about this choice; dismiss just drops it.
void KVUSProhibitAgeView::cancelButtonAction() { dismiss(); }
