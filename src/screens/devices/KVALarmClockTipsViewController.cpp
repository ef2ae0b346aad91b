/*
 * Shows a short text on a white card over a dimmed screen, with one button that dismisses it. The
 * static layout function creates the views without frames for the card and its contents,
 * viewDidLoad finds them again by accessibility identifier and fills in text and action, and
 * viewDidLayoutSubviews sizes the card around the text.
 */
#include "screens/devices/KVALarmClockTipsViewController.h"

#include <algorithm>

#include "base/Localization.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVDeviceHelper.h"

using platform::ui::outlet;
using platform::ui::Rect;
namespace looks = screens::devices::detail;

namespace {

constexpr double kCardMargin = 32;
constexpr double kCardPadding = 24;
constexpr double kButtonHeight = 44;
constexpr double kGap = 24;

}  // namespace

// The style is set at construction so that it is in place before anyone presents the page. Over
// full screen keeps the presenting screen visible behind the half-transparent root.
KVALarmClockTipsViewController::KVALarmClockTipsViewController() : KVBaseViewController(kNibName) {
  setModalPresentationStyle(platform::ui::ModalPresentationStyle::overFullScreen);
}

std::shared_ptr<platform::ui::View> KVALarmClockTipsViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  // The transparency belongs to the background colour, not to the view's alpha, which would fade
  // the card too.
  root->setBackgroundColor(platform::ui::Color{0, 0, 0, 0.5});
  auto card = platform::ui::View::create();
  card->setAccessibilityIdentifier(kCardId);
  card->setBackgroundColor(platform::ui::Color::white());
  card->layer()->setCornerRadius(6);
  auto tips = platform::ui::Label::create();
  tips->setAccessibilityIdentifier(kTipsId);
  // Zero lifts the line limit, so the text can wrap to the height measured during layout.
  tips->setNumberOfLines(0);
  tips->setFont(KVAppFonts::systemFontOfSize(15));
  tips->setTextColor(KVAppColor::kvDarkTextColor());
  card->addSubview(tips);
  card->addSubview(looks::tintButton(kConfirmId));
  root->addSubview(card);
  return root;
}

void KVALarmClockTipsViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  const auto& root = view();
  tipsLabel = outlet<platform::ui::Label>(root, kTipsId);
  confimButton = outlet<platform::ui::Button>(root, kConfirmId);
  cardView = outlet<platform::ui::View>(root, kCardId);
  if (tipsLabel) {
    tipsLabel->setText(base::localized("clock_alarmClock_tips"));
    // Narrow phones read the longer lines better from the left.
    const bool narrow = KVDeviceHelper::deviceHas3Point5InchScreen() || KVDeviceHelper::deviceHas4InchScreen();
    tipsLabel->setTextAlignment(narrow ? platform::ui::TextAlignment::left : platform::ui::TextAlignment::center);
  }
  if (confimButton) {
    confimButton->setTitle(base::localized("public_Iknow"), platform::ui::ControlState::normal);
    // The controller holds the button and the button holds this action, so a strong capture would
    // form a cycle and keep the page alive.
    auto weak = weakSelfAs<KVALarmClockTipsViewController>();
    confimButton->addAction([weak] {
      if (auto self = weak.lock()) self->confimButtonTapped();
    });
  }
}

// With bounds of 375 by 667 the card is 311 wide and the text 263. A text 60 high gives a card of
// 24 + 60 + 24 + 44 + 24 = 176, placed at y 245.5, with the button at y 108 inside it.
void KVALarmClockTipsViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  // The clamps here and below keep widths from going negative in very narrow bounds.
  const double cardWidth = std::max(0.0, bounds.size.width - 2 * kCardMargin);
  const double textWidth = std::max(0.0, cardWidth - 2 * kCardPadding);
  const double textHeight = tipsLabel ? tipsLabel->sizeThatFits({textWidth, 0}).height : 0;
  const double cardHeight = kCardPadding + textHeight + kGap + kButtonHeight + kCardPadding;
  if (cardView)
    cardView->setFrame(Rect::make(kCardMargin, (bounds.size.height - cardHeight) / 2, cardWidth, cardHeight));
  if (tipsLabel) tipsLabel->setFrame(Rect::make(kCardPadding, kCardPadding, textWidth, textHeight));
  if (confimButton) {
    confimButton->setFrame(Rect::make(kCardPadding, kCardPadding + textHeight + kGap, textWidth, kButtonHeight));
  }
}

void KVALarmClockTipsViewController::confimButtonTapped() { dismissViewControllerAnimated(true); }
