/*
 * Turns a connection state into a one-line banner. setErrorType() is the centre: it takes the look
 * for the type from lookOf(), or composes a connected line, applies it to the views and forces a
 * layout that reads the new text inset. showErrorTip() feeds it alternating types, and a tap on
 * retry goes out to the delegate. The views are reached through outlets that loadFromNib()
 * connects, so a banner made by buildLayout() alone has none of them set yet.
 */
#include "screens/devices/KVFunctionReminderErrorView.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/Localization.h"
#include "foundation/KVAPPLanguage.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/detail/Looks.h"
#include "ui/hud/KVRotationHUDRing.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"

using platform::ui::outlet;
using platform::ui::Rect;
using screens::devices::detail::imageNamed;

namespace {

// The text's left edge, 38, is the icon's 14 plus its side of 16 and a gap of 8.
constexpr double kIconLeft = 14;
constexpr double kIconSide = 16;
constexpr double kTextLeft = 38;
constexpr double kRetryWidth = 50;
constexpr double kRingRight = 14;
constexpr double kRetryRight = 2;
constexpr double kRetryPadding = 3;
constexpr double kRingGap = 2;

// What one error type shows. A missing text is also the switch between the two labels:
// setErrorType() then uses the connected line instead.
struct Look {
  const char* icon;                 // null: unchanged
  std::optional<std::string> text;  // none: the connected line
  bool spinner;
  bool retry;
  double inset;
};

// The inset is the space kept free at the right of the text. With retry it is 64, because the
// button can take 50 points plus 2 at the edge; in a width of 375 the text then ends at 311 and
// the widest button starts at 323.
Look lookOf(int64_t type) {
  constexpr const char* kRemind = "remind_lighthint_remind_icon";
  switch (type) {
    case KVFunctionReminderErrorTypeNoBind:
      return {kRemind, base::localized("functionRemind_error_noBind"), false, false, 14};
    case KVFunctionReminderErrorTypeConnecting:
      return {kRemind, base::localized("functionRemind_error_connecting"), true, false, 14};
    case KVFunctionReminderErrorTypeNearby:
      return {kRemind, base::localized("functionRemind_error_nearby"), false, true, 64};
    case KVFunctionReminderErrorTypeBluetoothRestart:
      return {kRemind, base::localized("functionRemind_error_blueToothRestart"), false, true, 64};
    case KVFunctionReminderErrorTypeBluetoothOff:
      return {"remind_lighthint_ bluetooth_icon", base::localized("functionRemind_error_blueTooth"), false, false, 14};
    // A connected line waits for nothing and has nothing to retry: no spinner
    // and no retry beside "connected".
    default:
      return {nullptr, std::nullopt, false, false, 14};
  }
}

// The connected line's marks: full-width in a Chinese interface, where
// they sit between Chinese words; a colon and a comma with a space after
// them in the other languages.
std::string connectedLine(int64_t type) {
  // The prefix test covers every Chinese variant, such as zh-Hans and zh-Hant.
  const bool chinese = KVAPPLanguage::bundlePreferredLocalization().starts_with("zh");
  const std::string colon = chinese ? "：" : ": ";
  const std::string comma = chinese ? "，" : ", ";
  switch (type) {
    case KVFunctionReminderErrorTypeBandConnected:
      return base::localized("band_alreadyConnect") + colon + base::localized("mydevice_zentrix_band");
    case KVFunctionReminderErrorTypeScaleConnected:
      return base::localized("scale_connected") + colon + base::localized("mydevice_body_fat_scale");
    // One "connected" prefix serves both devices: prefix, colon, band, comma, scale.
    case KVFunctionReminderErrorTypeBandAndScaleConnected:
      return base::localized("band_alreadyConnect") + colon + base::localized("mydevice_zentrix_band") + comma +
             base::localized("mydevice_body_fat_scale");
    default:
      // An empty line tells setErrorType() to leave the label's text as it is.
      return {};
  }
}

std::shared_ptr<platform::ui::Label> makeLabel(const char* id) {
  auto label = platform::ui::Label::create();
  label->setAccessibilityIdentifier(id);
  label->setFont(KVAppFonts::systemFontOfSize(13));
  label->setTextColor(KVAppColor::kvDarkTextColor());
  // Both labels share one frame, so they start hidden and setErrorType() reveals the one it needs.
  label->setHidden(true);
  return label;
}

}  // namespace

std::shared_ptr<platform::ui::View> KVFunctionReminderErrorView::buildLayout() {
  // The screen's width is only a starting size; layoutSubviews() works from the actual bounds. The
  // banner must be made as a shared_ptr because connectOutlets() calls shared_from_this().
  auto banner = std::make_shared<KVFunctionReminderErrorView>(
      Rect::make(0, 0, platform::ui::Screen::main().bounds().size.width, kHeight));
  banner->setAccessibilityIdentifier(kBannerId);
  banner->setBackgroundColor(KVAppColor::kvConnectingColor());
  auto icon = platform::ui::ImageView::create();
  icon->setAccessibilityIdentifier(kIconId);
  icon->setContentMode(platform::ui::ContentsGravity::resizeAspect);
  banner->addSubview(icon);
  banner->addSubview(makeLabel(kItemNameId));
  banner->addSubview(makeLabel(kConnectedItemNameId));
  // One arc turning as a whole: the home screen's ring chases two arcs
  // round, which in a one-line banner reads as a broken circle.
  std::shared_ptr<KVRotationHUDRing> ring = std::make_shared<KVPlainRotationRing>();
  ring->setAccessibilityIdentifier(kRotationId);
  ring->setStrokeColor(KVAppColor::kvAppTintColor());
  ring->setEndAngle(1.5 * M_PI);
  ring->setHidden(true);
  // The interface file's ring spins for the banner's life; the banner only shows or hides it.
  ring->startRotate();
  banner->addSubview(ring);
  auto retry = platform::ui::Button::create();
  retry->setAccessibilityIdentifier(kRetryId);
  retry->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  retry->titleLabel()->setFont(KVAppFonts::systemFontOfSize(13));
  retry->setHidden(true);
  banner->addSubview(retry);
  return banner;
}

std::shared_ptr<KVFunctionReminderErrorView> KVFunctionReminderErrorView::loadFromNib() {
  auto loaded = platform::ui::NibRegistry::shared().loadNibNamed(kNibName);
  // A failed load and a root view of another class both end in null here, and the layout built in
  // code takes over. Either way the outlets are connected afterwards.
  auto banner = loaded.ok() ? std::dynamic_pointer_cast<KVFunctionReminderErrorView>(*loaded) : nullptr;
  if (!banner) banner = std::dynamic_pointer_cast<KVFunctionReminderErrorView>(buildLayout());
  banner->connectOutlets();
  return banner;
}

void KVFunctionReminderErrorView::connectOutlets() {
  auto self = shared_from_this();
  imageViewIcon = outlet<platform::ui::ImageView>(self, kIconId);
  labelItemName = outlet<platform::ui::Label>(self, kItemNameId);
  labelConnectedItemName = outlet<platform::ui::Label>(self, kConnectedItemNameId);
  buttonRetry = outlet<platform::ui::Button>(self, kRetryId);
  rotationView = outlet<KVRotationHUDRing>(self, kRotationId);
  if (buttonRetry) {
    // The banner owns the button and the button keeps the action, so strong captures of either
    // would keep both alive for good.
    std::weak_ptr<KVFunctionReminderErrorView> weak = std::static_pointer_cast<KVFunctionReminderErrorView>(self);
    std::weak_ptr<platform::ui::Button> weakButton = buttonRetry;
    buttonRetry->addAction([weak, weakButton] {
      auto sender = weakButton.lock();
      if (auto banner = weak.lock()) banner->buttonRetryTapped(sender.get());
    });
  }
}

void KVFunctionReminderErrorView::setErrorType(int64_t type) {
  // errorType_ starts at 0, which is no enumerator, so the first real type is applied in full.
  if (type == errorType_) return;
  errorType_ = type;
  const Look look = lookOf(type);
  if (look.text) {
    if (labelConnectedItemName) labelConnectedItemName->setHidden(true);
    if (imageViewIcon) imageViewIcon->setImage(imageNamed(look.icon));
    // With an empty text the label keeps both its old words and its hidden state.
    if (labelItemName && !look.text->empty()) {
      labelItemName->setText(*look.text);
      labelItemName->setHidden(false);
    }
  } else {
    // The icon is not touched on this path, so the one set by an earlier type stays.
    const std::string line = connectedLine(type);
    if (labelConnectedItemName) {
      if (!line.empty()) labelConnectedItemName->setText(line);
      labelConnectedItemName->setHidden(false);
    }
    // The connected line takes the text's place; both shown would overlap.
    if (labelItemName) labelItemName->setHidden(true);
  }
  // layoutSubviews() reads this value, so it has to be set before the layout is forced below.
  labelItemNameRightConstraint = look.inset;
  if (buttonRetry) {
    buttonRetry->setHidden(!look.retry);
    // The title is set even for a hidden button, since the layout measures it in either case.
    buttonRetry->setTitle(base::localized("retry"), platform::ui::ControlState::normal);
  }
  if (rotationView) rotationView->setHidden(!look.spinner);
  // Marking and then laying out at once puts the new frames in place before this method returns.
  setNeedsLayout();
  layoutIfNeeded();
}

void KVFunctionReminderErrorView::showErrorTip() {
  // The count is not reset by other types: after Nearby and then Connecting, the next failure
  // still shows BluetoothRestart. Because successive tips differ, a second failure in a row is not
  // swallowed by the same-type check in setErrorType().
  ++errorTipShowingTimes_;
  setErrorType(errorTipShowingTimes_ % 2 == 1 ? KVFunctionReminderErrorTypeNearby
                                              : KVFunctionReminderErrorTypeBluetoothRestart);
}

void KVFunctionReminderErrorView::buttonRetryTapped(platform::ui::Button* /*sender*/) {
  // The banner does not change its own type on a tap; whoever reconnects has to set the next one.
  // Without a living delegate the tap does nothing.
  if (auto delegate = delegate_.lock()) delegate->reconnect();
}

void KVFunctionReminderErrorView::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  const double width = b.size.width, height = b.size.height;
  if (imageViewIcon) {
    imageViewIcon->setFrame(Rect::make(kIconLeft, (height - kIconSide) / 2, kIconSide, kIconSide));
  }
  // In a width of 375 the text gets 375 - 38 - 14 = 323 points, or 273 with the wide inset. The
  // floor of 0 covers a banner narrower than the margins.
  const Rect text = Rect::make(kTextLeft, 0, std::max(0.0, width - kTextLeft - labelItemNameRightConstraint), height);
  if (labelItemName) labelItemName->setFrame(text);
  if (labelConnectedItemName) labelConnectedItemName->setFrame(text);
  // The retry button as wide as its title (at most 50 points) at the right
  // edge, so that the ring fits between it and the text's end.
  double retryLeft = width;
  if (buttonRetry) {
    // A title 30 points wide gives a button of 30 + 2 * 3 = 36, starting at 375 - 2 - 36 = 337. A
    // title of 48 would need 54 and is held to 50, starting at 323.
    const double title = buttonRetry->titleLabel()->sizeThatFits({kRetryWidth, height}).width;
    const double retryWidth = std::min(kRetryWidth, title + 2 * kRetryPadding);
    retryLeft = width - kRetryRight - retryWidth;
    // A hidden button gets a frame as well, which is why the ring's position below depends on
    // isHidden() and not on retryLeft alone.
    buttonRetry->setFrame(Rect::make(retryLeft, 0, retryWidth, height));
  }
  if (rotationView) {
    // The ring is square, with the side it reports itself. For a side of 20 in a width of 375, x
    // is 375 - 14 - 20 = 341 alone, or 337 - 2 - 20 = 315 beside a retry button starting at 337.
    const double side = rotationView->rotationViewHeight();
    // Beside the retry button when both show, else at the right edge.
    const double x = buttonRetry && !buttonRetry->isHidden() ? retryLeft - kRingGap - side : width - kRingRight - side;
    rotationView->setFrame(Rect::make(x, (height - side) / 2, side, side));
  }
}
