/*
 * Drives the header of the band screen through the views and the host it was given.
 * showBatteryInfoAnimated picks between the battery view and a status text, and updatePowerLevel
 * animates the number or leaves that to animatePendingPowerNumber when the screen is not in a
 * window. While the band is being sought, startTipsTimer animates dots and, when its countdown
 * ends, brings up the cannot-connect view unless the host reports a connection. layout computes
 * the frames from the header's height and the collapsed distance, while collapse adjusts fonts and
 * fading. Missing views are skipped.
 */
#include "screens/devices/detail/BandHeaderPresenter.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/KVProgressLabel.h"

namespace screens::devices::detail {

using platform::ui::Rect;

namespace {

constexpr double kImageGap = 8;
constexpr double kMargin = 16;

// A label's frame as wide as its text, centred on `x`, its bottom at `bottom`.
void placeCentred(platform::ui::Label* text, double x, double bottom) {
  if (!text) return;
  // The zero size asks for the text's natural size. A text 60 by 18 with x at 160 and bottom at
  // 200 gets its origin at 130, 182.
  const platform::ui::Size size = text->sizeThatFits({0, 0});
  text->setFrame(Rect::make(x - size.width / 2, bottom - size.height, size.width, size.height));
}

}  // namespace

BandHeaderPresenter::BandHeaderPresenter(BandHeaderViews views, Host host)
    : views_(std::move(views)), host_(std::move(host)), statusBottomSpacing_(scaled(44)) {
  auto font = [](const std::shared_ptr<platform::ui::Label>& text, platform::graphics::Font f) {
    if (text) text->setFont(std::move(f));
  };
  font(views_.chargeDay, KVAppFonts::systemFontOfSize(15));
  font(views_.finding, KVAppFonts::systemFontOfSize(15));
  font(views_.lowPower, KVAppFonts::systemFontOfSize(16));
  if (views_.powerNumber) {
    views_.powerNumber->setFont(KVAppFonts::avenirNextCondensedMediumOfSize(kPowerNumberBeginSize));
  }
  font(views_.powerPercent, KVAppFonts::avenirNextCondensedMediumOfSize(kPercentFontSize));
  font(views_.bottomTip, KVAppFonts::systemFontOfSize(15));
}

BandHeaderPresenter::~BandHeaderPresenter() {
  // The timer repeats, so it is stopped here and not left to run on. A tick that came later would
  // find its weak reference expired.
  if (tipsTimer_) tipsTimer_->invalidate();
}

void BandHeaderPresenter::setFirstLooks() {
  for (const auto& clear : {views_.connectedContainer, views_.notConnectedContainer}) {
    if (clear) clear->setBackgroundColor(platform::ui::Color::clear());
  }
  if (views_.powerNumber) {
    views_.powerNumber->setAnimationDuration(0.5);
    views_.powerNumber->setIsReverse(true);
    // Set without animation, so the number stands at 100 at once until a level is shown.
    views_.powerNumber->setProgressAnimated(100, false);
  }
  if (views_.chargeDay) views_.chargeDay->setText("");
  if (views_.finding) views_.finding->setText(base::localized("band_connectFinding"));
}

// The scroll distance over which collapse takes the fonts from their begin to their end size; it
// divides there, so it must not be 0.
double BandHeaderPresenter::collapseDistance() { return scaled(300) * scaled(0.5); }

std::string BandHeaderPresenter::pointTip(int index) {
  static const char* const kDots[] = {"", "\u00B7", "\u00B7\u00B7", "\u00B7\u00B7\u00B7"};
  // In C++ the remainder of a negative number is negative, hence the added 4: index -1 gives -1,
  // then 3, so three dots. Index 5 gives one dot.
  return kDots[((index % 4) + 4) % 4];
}

std::string BandHeaderPresenter::chargeTextFrom(base::Date charged, base::Date now) {
  const double elapsed = now.timeIntervalSinceDate(charged);
  // Whole days, cut and not rounded: 47 hours count as 1 day. Below a full day the text goes by
  // hours, so 7200 seconds give 2 hours and 1800 seconds give the just-charged text.
  const long days = static_cast<long>(std::trunc(elapsed / 86400));
  if (elapsed == 0 || days == 0) {
    const long hours = static_cast<long>(std::trunc(elapsed / 3600));
    if (hours < 1) return base::localized("band_power_fullYet");
    return base::stringWithFormat(base::localized("band_power_fullTime"), hours);
  }
  return base::stringWithFormat(base::localized("band_lastChargeDay"), days);
}

// ---- the views shown ----

void BandHeaderPresenter::showStateLine(const char* key) {
  // An empty key clears the line and is not looked up. The key is dereferenced, so it must not be
  // null.
  if (views_.stateLine) views_.stateLine->setText(*key ? base::localized(key) : std::string());
}

void BandHeaderPresenter::showConnectedView(bool connected) {
  if (views_.connectedContainer) views_.connectedContainer->setHidden(!connected);
  if (views_.notConnectedContainer) views_.notConnectedContainer->setHidden(connected);
}

void BandHeaderPresenter::showBatteryView() {
  if (views_.batteryContainer) views_.batteryContainer->setHidden(false);
  if (views_.findingContainer) views_.findingContainer->setHidden(true);
}

void BandHeaderPresenter::showStatusView(const std::string& text) {
  if (views_.batteryContainer) views_.batteryContainer->setHidden(true);
  if (views_.findingContainer) views_.findingContainer->setHidden(false);
  if (views_.finding) {
    // hideStatusText may have hidden the label on its own, so showing the container is not enough.
    views_.finding->setHidden(false);
    views_.finding->setText(text);
  }
  // The label is as wide as its text and centred, so a new text needs a new frame.
  host_.setNeedsLayout();
}

void BandHeaderPresenter::hideStatusText() {
  if (views_.finding) views_.finding->setHidden(true);
}

// ---- the battery ----

void BandHeaderPresenter::showBatteryInfoAnimated(const std::optional<BandBatteryInfo>& record, bool animated) {
  // Without a record the battery view is shown with no charge text, while the number and
  // batteryInfo_ keep what they had.
  if (!record) {
    showBatteryView();
    if (views_.chargeDay) views_.chargeDay->setText("");
    host_.setFindRowEnabled(true);
    return;
  }
  const int64_t status = record->batteryStatus();
  // Charging and full replace the number by a text and switch the find row off; the steps for
  // level and charge date further down are not reached.
  if (status == BandBatteryInfo::kStatusCharging || status == BandBatteryInfo::kStatusFull) {
    showStatusView(base::localized(status == BandBatteryInfo::kStatusCharging ? "band_charging" : "band_power_full"));
    host_.setFindRowEnabled(false);
    batteryInfo_ = record;
    return;
  }
  showBatteryView();
  const int64_t level = shownBatteryLevel(record->batteryLevel());
  // Has to run before batteryInfo_ is replaced below, because updatePowerLevel compares the new
  // level with the one kept there; the other way round it would find them equal and do nothing.
  updatePowerLevel(level);
  // The validity check puts a charge date that is not in the past at now.
  BandBatteryInfo checked = *record;
  // The check works on a copy because it may change the date, and it comes first in the condition
  // so that the date read afterwards is the checked one. batteryInfo_ still receives the record as
  // it arrived.
  if (checked.isValid() && checked.lastChargeDate()) {
    const base::Date now = platform::Clock::current().now();
    KVLOG(base::stringWithFormat("[Band VC] charging date = %@, cur date = %@",
                                 checked.lastChargeDate()->timeIntervalSince1970(), now.timeIntervalSince1970()));
    if (views_.chargeDay) views_.chargeDay->setText(chargeTextFrom(*checked.lastChargeDate(), now));
    // Sets the number even when updatePowerLevel returned early on an unchanged level, here with
    // the animation the caller chose.
    if (views_.powerNumber) views_.powerNumber->setProgressAnimated(level, animated);
  } else if (views_.chargeDay) {
    views_.chargeDay->setText("");
  }
  host_.setFindRowEnabled(true);
  batteryInfo_ = record;
  host_.setNeedsLayout();
}

void BandHeaderPresenter::updatePowerLevel(int64_t level) {
  // An unchanged level leaves the number and the low-battery notice as they are. With no record
  // kept yet, the level goes through.
  if (batteryInfo_ && shownBatteryLevel(batteryInfo_->batteryLevel()) == level) return;
  if (host_.isInWindow()) {
    if (views_.powerNumber) views_.powerNumber->setProgressAnimated(level, true);
  } else {
    // An animation outside a window would not be seen, so it is kept for
    // animatePendingPowerNumber.
    needToAnimatePowerNumberWhenAppear_ = true;
  }
  // The notice takes the charge text's place.
  const bool low = level <= kLowPowerLevel;
  if (views_.lowPowerContainer) views_.lowPowerContainer->setHidden(!low);
  if (views_.chargeDay) views_.chargeDay->setHidden(low);
}

void BandHeaderPresenter::animatePendingPowerNumber(const std::optional<BandBatteryInfo>& current) {
  if (!needToAnimatePowerNumberWhenAppear_) return;
  // Cleared before the record is tested, so a pending animation is used up even when there is no
  // current record. The level comes from the record passed in, not from the one that set the flag.
  needToAnimatePowerNumberWhenAppear_ = false;
  if (current && views_.powerNumber) {
    views_.powerNumber->setProgressAnimated(shownBatteryLevel(current->batteryLevel()), true);
  }
}

// ---- the reading view ----

void BandHeaderPresenter::startTipsTimer() {
  showConnectedView(false);
  if (views_.bottomTip) {
    views_.bottomTip->setHidden(false);
    views_.bottomTip->setText(base::localized("battery_level_reading"));
  }
  if (views_.pointTip) views_.pointTip->setHidden(false);
  // A second start replaces the running timer; otherwise both would tick and use up the countdown
  // twice as fast.
  if (tipsTimer_) tipsTimer_->invalidate();
  tipsIndex_ = 0;
  tipsCountdown_ = kTipsCountdown;
  // Needs the presenter to be owned by a shared_ptr. Without one the weak reference is empty and
  // the ticks do nothing.
  auto weak = weak_from_this();
  tipsTimer_ = platform::ui::Timer::scheduled(kTipsInterval, true, weak, [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->tipsTick();
  });
  host_.setNeedsLayout();
}

void BandHeaderPresenter::tipsTick() {
  if (views_.pointTip) views_.pointTip->setText(pointTip(tipsIndex_));
  tipsIndex_ = (tipsIndex_ + 1) % 4;
  // With a countdown of 3 the third tick brings up the view. Later ticks go below 0 and do not
  // match again; the timer itself runs on until stopTipsTimer.
  if (--tipsCountdown_ == 0) showCanNotConnectView();
}

void BandHeaderPresenter::showCanNotConnectView() {
  // The connection may have come about while the countdown ran, and then the connected state must
  // not be overwritten.
  if (host_.isConnected()) return;
  showStateLine("band_disConnect_state_cannot");
  showConnectedView(false);
  if (views_.canNotConnectContainer) views_.canNotConnectContainer->setHidden(false);
  // The dots go with the tip line they follow.
  if (views_.bottomTip) views_.bottomTip->setHidden(true);
  if (views_.pointTip) views_.pointTip->setHidden(true);
}

void BandHeaderPresenter::hideCanNotConnectView() {
  if (views_.canNotConnectContainer) views_.canNotConnectContainer->setHidden(true);
}

void BandHeaderPresenter::stopTipsTimer() {
  // No timer means no reading in progress, so the tip is left alone. The reset below makes a
  // repeated call end here too, and the unknown-level text is set once for each stop.
  if (!tipsTimer_) return;
  tipsTimer_->invalidate();
  tipsTimer_.reset();
  if (views_.pointTip) views_.pointTip->setHidden(true);
  if (views_.bottomTip) views_.bottomTip->setText(base::localized("battery_level_unknown"));
  host_.setNeedsLayout();
}

// ---- collapse and layout ----

void BandHeaderPresenter::collapse(double y) {
  const double distance = collapseDistance();
  if (views_.finding) {
    // Linear in y: the begin size at 0, the end size at the full collapse distance, halfway
    // between them at half of it. y is not limited here.
    views_.finding->setFont(
        KVAppFonts::systemFontOfSize(kChargingBeginSize + y * (kChargingEndSize - kChargingBeginSize) / distance));
  }
  if (views_.powerNumber) {
    views_.powerNumber->setFont(KVAppFonts::avenirNextCondensedMediumOfSize(
        kPowerNumberBeginSize + y * (kPowerNumberEndSize - kPowerNumberBeginSize) / distance));
  }
  // Fades faster than the fonts change on a fixed scale of 100 points: y at 50 gives 0.5, y at 100
  // gives 0.
  const double alpha = 1 - y / 100;
  // The casts give the list a single element type, which a braced list in a range loop requires.
  for (const auto& faded : {std::static_pointer_cast<platform::ui::View>(views_.connectedImage),
                            views_.lowPowerContainer, std::static_pointer_cast<platform::ui::View>(views_.chargeDay)}) {
    if (faded) faded->setAlpha(alpha);
  }
}

void BandHeaderPresenter::layout(double width, double collapsed) {
  if (!views_.header) return;
  const double headerHeight = views_.header->bounds().size.height;
  const Rect header = Rect::make(0, 0, width, headerHeight);
  for (const auto& fill : {views_.headerContainer, views_.connectedContainer, views_.notConnectedContainer}) {
    if (fill) fill->setFrame(header);
  }
  // The state pictures under the bar; the status text and the tip line
  // their bottom spacing above the header's bottom.
  const double side = scaled(150);
  const double imageTop = kNavigationBarHeight + kImageGap;
  for (const auto& picture : {views_.connectedImage, views_.notConnectedImage}) {
    if (picture) picture->setFrame(Rect::make((width - side) / 2, imageTop, side, side));
  }
  const double bottom = headerHeight - statusBottomSpacing_;
  const double areaTop = imageTop + side + kImageGap;
  // The space between the pictures and the bottom spacing; in a low header it would turn negative,
  // so it stops at 0.
  const Rect area = Rect::make(0, areaTop, width, std::max(0.0, bottom - areaTop));
  // Collapsing, the battery and status views stop under the bar, where
  // their texts grow, rather than scroll away beneath it.
  const double pin = std::max(0.0, collapsed + kNavigationBarHeight - areaTop);
  for (const auto& part : {views_.batteryContainer, views_.findingContainer}) {
    if (part) part->setFrame(Rect::make(0, areaTop + pin, width, area.size.height));
  }
  // The positions of the battery and status texts are measured from the top of their containers
  // and not from the header's, so they move along with the pin.
  const double areaHeight = area.size.height;
  placeCentred(views_.finding.get(), width / 2, areaHeight);
  // The number and its percent sign side by side; under them the charge
  // text, or the low-battery notice in its place.
  const platform::ui::Size numberSize =
      views_.powerNumber ? views_.powerNumber->sizeThatFits({0, 0}) : platform::ui::Size{};
  const platform::ui::Size percentSize =
      views_.powerPercent ? views_.powerPercent->sizeThatFits({0, 0}) : platform::ui::Size{};
  // The measured line height sets the room under the number; 18 stands in when there is no charge
  // label.
  const double lineHeight = views_.chargeDay ? views_.chargeDay->sizeThatFits({0, 0}).height : 18;
  const double numberBottom = areaHeight - lineHeight - 2;
  // Centres number and percent sign as a pair: at a width of 320, with 60 and 20 for the two, the
  // number starts at 120 and the sign ends at 200, leaving 120 on both sides.
  const double numberLeft = (width - numberSize.width - percentSize.width) / 2;
  if (views_.powerNumber) {
    views_.powerNumber->setFrame(
        Rect::make(numberLeft, numberBottom - numberSize.height, numberSize.width, numberSize.height));
  }
  if (views_.powerPercent) {
    // On the number's baseline, roughly: the bottoms of the two faces meet.
    views_.powerPercent->setFrame(Rect::make(numberLeft + numberSize.width, numberBottom - percentSize.height - 4,
                                             percentSize.width, percentSize.height));
  }
  if (views_.chargeDay) views_.chargeDay->setFrame(Rect::make(0, areaHeight - lineHeight, width, lineHeight));
  if (views_.lowPowerContainer) {
    // Covers the charge line and the gap of 2 above it: in an area 100 high with a line of 18 it
    // runs from 80 to 100, directly under the number.
    views_.lowPowerContainer->setFrame(Rect::make(0, areaHeight - lineHeight - 2, width, lineHeight + 2));
    if (views_.lowPower) views_.lowPower->setFrame(views_.lowPowerContainer->bounds());
  }

  placeCentred(views_.bottomTip.get(), width / 2, bottom);
  if (views_.pointTip && views_.bottomTip) {
    // Read after the tip was placed just above. The dots start at its right edge in a fixed width,
    // so the tip stays still while their count changes.
    const Rect tip = views_.bottomTip->frame();
    views_.pointTip->setFrame(Rect::make(tip.maxX(), tip.minY(), 30, tip.size.height));
  }
  if (views_.canNotConnectContainer) {
    const double h = 76;
    // Reaches 16 below the usual text bottom. Inside its 76 points the tip takes the first 36 and
    // the button runs from 40 to 72.
    views_.canNotConnectContainer->setFrame(Rect::make(0, bottom - h + 16, width, h));
    if (views_.canNotConnectTip) {
      views_.canNotConnectTip->setFrame(Rect::make(2 * kMargin, 0, width - 4 * kMargin, 36));
    }
    if (views_.reconnect) views_.reconnect->setFrame(Rect::make((width - 140) / 2, 40, 140, 32));
  }
}

}  // namespace screens::devices::detail
