/*
 * Runs the firmware upgrade screen as three full-size panels in one root view (running, low
 * battery, failed), with one shown at a time. Appearing starts the work: the band path checks the
 * battery, subscribes to the upgrade signal, arms a watchdog and only then starts the upgrade.
 * Progress values redraw the ring and re-arm the watchdog, while signal errors, a silent watchdog
 * period and a missing band all end in upgradeFailed. The shared timeoutGeneration_ counter
 * decides which pending watchdog still counts. Views are found by accessibility identifier, so
 * buildLayout and connectOutlets must keep using the same strings.
 */
#include "screens/devices/KVFirmwareUpdateViewController.h"

#include <algorithm>
#include <cmath>

#include "band/schedule/KVMainLogic.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/KVAppCommon.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlets.h"
#include "platform/ui/Screen.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "social/ZRStat.h"
#include "ui/hud/KVMDCircularProgressView.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"

using platform::ui::outlet;
using platform::ui::Rect;
using screens::devices::detail::imageNamed;
namespace looks = screens::devices::detail;
using screens::devices::detail::scaled;

namespace {

// The title offset goes through scaled() before use; the margin and button height below are used
// as plain points.
constexpr double kTitleTop = 48;
constexpr double kSideMargin = 30;
constexpr double kButtonHeight = 44;

// One set of panel titles. The fields hold either string keys or finished text depending on the
// set, so a value can't be displayed without knowing which set it came from; styleViews makes that
// choice.
struct Texts {
  const char* normalTitle;
  const char* normalSubtitle;
  const char* failedTitle;
  const char* failedSubtitle;
  const char* lowPowerTitle;
  const char* lowPowerSubtitle;
};

// Band texts are string keys; the scale's are fixed.
constexpr Texts kBandTexts = {"band_upgrading",       "band_upgrade_closeTo_phone",
                              "band_upgradeError",    "band_closeTo_phone_retry",
                              "band_please_charging", "band_find_newSoft_power_above_five"};
// Finished text, which styleViews passes through without a lookup.
constexpr Texts kScaleTexts = {"体脂称升级中...", "请将手机靠近体脂称",
                               "体脂称升级失败",  "升级时，请将手机靠近体脂称",
                               "无法升级体脂称",  "体脂称电量不足，请更换电池"};

// Zero lines lifts the line limit, so long translations wrap. The layout code depends on this when
// it measures a label's height at a fixed width.
std::shared_ptr<platform::ui::Label> label(const char* id, const std::string& text = {}) {
  auto made = platform::ui::Label::create();
  made->setAccessibilityIdentifier(id);
  made->setText(text);
  made->setTextAlignment(platform::ui::TextAlignment::center);
  made->setTextColor(KVAppColor::kvDarkTextColor());
  made->setNumberOfLines(0);
  return made;
}

// The tint title colour is a default; the low-battery button and the two scale buttons replace it
// after creation.
std::shared_ptr<platform::ui::Button> button(const char* id, const std::string& title) {
  auto made = platform::ui::Button::create();
  made->setAccessibilityIdentifier(id);
  made->setTitle(title, platform::ui::ControlState::normal);
  made->setTitleColor(KVAppColor::kvAppTintColor(), platform::ui::ControlState::normal);
  made->titleLabel()->setTextAlignment(platform::ui::TextAlignment::center);
  return made;
}

// Centred content keeps the picture at its own size, which lets the layout give it a frame as wide
// as the screen.
std::shared_ptr<platform::ui::ImageView> image(const char* id, const std::string& name) {
  auto made = platform::ui::ImageView::create();
  made->setAccessibilityIdentifier(id);
  made->setContentMode(platform::ui::ContentsGravity::center);
  made->setImage(imageNamed(name));
  return made;
}

std::shared_ptr<platform::ui::View> container(const char* id) {
  auto made = platform::ui::View::create();
  made->setAccessibilityIdentifier(id);
  made->setBackgroundColor(platform::ui::Color::white());
  return made;
}

}  // namespace

// Builds the tree without touching any controller instance, which is why it can be static. Child
// frames are left to viewDidLayoutSubviews, and titles that depend on the update type stay empty
// until styleViews fills them.
std::shared_ptr<platform::ui::View> KVFirmwareUpdateViewController::buildLayout() {
  auto root = platform::ui::View::create(platform::ui::Screen::main().bounds());
  root->setBackgroundColor(platform::ui::Color::white());

  auto normal = container(kNormalContainerId);
  normal->addSubview(label("labelNormalMainTitle"));
  normal->addSubview(label("labelNormalSubTitle"));
  auto ring = KVMDCircularProgressView::create();
  ring->setAccessibilityIdentifier("progressViewNormal");
  normal->addSubview(ring);
  // The number and its percent sign are separate labels because they use different font sizes;
  // viewDidLayoutSubviews centres them as a pair.
  normal->addSubview(label("labelNormalProgress", "0"));
  normal->addSubview(label("labelNormalProgressPercent", "%"));
  normal->addSubview(label("labelNormalProgressTip", base::localized("band_upgrade_progress_tip")));
  normal->addSubview(label("labelNormalBottomTip"));
  root->addSubview(normal);

  auto lowPower = container(kLowPowerContainerId);
  lowPower->addSubview(label("labelLowPowerMainTitle"));
  lowPower->addSubview(label("labelLowPowerSubTitle"));
  lowPower->addSubview(image("imageViewLowPower", "update_low_power"));
  lowPower->addSubview(label("labelLowPowerBottomTip", base::localized("band_upgrade_lowPower_tip")));
  auto ok = button("buttonLowPowerOK", base::localized("public_Iknow"));
  ok->setBackgroundColor(KVAppColor::kvAppTintColor());
  ok->setTitleColor(platform::ui::Color::white(), platform::ui::ControlState::normal);
  lowPower->addSubview(ok);
  root->addSubview(lowPower);

  auto failed = container(kFailedContainerId);
  failed->addSubview(label("labelFailedMainTitle"));
  failed->addSubview(label("labelFailedSubTitle"));
  failed->addSubview(image("imageViewFailed", "update_failed"));
  // Made by hand instead of through image() because it has no picture yet: showFailedContainer
  // sets one, for the scale only.
  auto scalePicture = platform::ui::ImageView::create();
  scalePicture->setAccessibilityIdentifier("failedImageView");
  scalePicture->setContentMode(platform::ui::ContentsGravity::center);
  failed->addSubview(scalePicture);
  failed->addSubview(label("labelFailedBottomTip"));
  // The failure panel carries two button rows, this one for the band and the next for the scale.
  // Both get the same frame, so showFailedContainer must hide one of them.
  auto buttons = platform::ui::View::create();
  buttons->setAccessibilityIdentifier("buttonContainer");
  buttons->addSubview(button("buttonFailedOK", base::localized("public_Iknow")));
  buttons->addSubview(button("buttonFailedRetry", base::localized("band_upgrade_retry")));
  failed->addSubview(buttons);
  auto scaleButtons = platform::ui::View::create();
  scaleButtons->setAccessibilityIdentifier("scalebuttonContainer");
  scaleButtons->addSubview(button("scaleTryagainButton", "重试"));
  scaleButtons->addSubview(button("scaleGiveupButton", "放弃"));
  auto line = platform::ui::View::create();
  line->setAccessibilityIdentifier("lineView");
  scaleButtons->addSubview(line);
  failed->addSubview(scaleButtons);
  root->addSubview(failed);
  return root;
}

// Looks up each part by the identifier buildLayout gave it. This has to run before styleViews and
// the tap wiring, which read these members; styling, layout and panel switching test each pointer
// and skip a part that is null.
void KVFirmwareUpdateViewController::connectOutlets() {
  const auto& root = view();
  normalContainer = outlet<platform::ui::View>(root, kNormalContainerId);
  lowPowerContainer = outlet<platform::ui::View>(root, kLowPowerContainerId);
  failedContainer = outlet<platform::ui::View>(root, kFailedContainerId);
  labelNormalMainTitle = outlet<platform::ui::Label>(root, "labelNormalMainTitle");
  labelNormalSubTitle = outlet<platform::ui::Label>(root, "labelNormalSubTitle");
  labelNormalProgress = outlet<platform::ui::Label>(root, "labelNormalProgress");
  labelNormalProgressPercent = outlet<platform::ui::Label>(root, "labelNormalProgressPercent");
  labelNormalProgressTip = outlet<platform::ui::Label>(root, "labelNormalProgressTip");
  labelNormalBottomTip = outlet<platform::ui::Label>(root, "labelNormalBottomTip");
  progressViewNormal = outlet<KVMDCircularProgressView>(root, "progressViewNormal");
  labelLowPowerMainTitle = outlet<platform::ui::Label>(root, "labelLowPowerMainTitle");
  labelLowPowerSubTitle = outlet<platform::ui::Label>(root, "labelLowPowerSubTitle");
  labelLowPowerBottomTip = outlet<platform::ui::Label>(root, "labelLowPowerBottomTip");
  imageViewLowPower = outlet<platform::ui::ImageView>(root, "imageViewLowPower");
  buttonLowPowerOK = outlet<platform::ui::Button>(root, "buttonLowPowerOK");
  labelFailedMainTitle = outlet<platform::ui::Label>(root, "labelFailedMainTitle");
  labelFailedSubTitle = outlet<platform::ui::Label>(root, "labelFailedSubTitle");
  labelFailedBottomTip = outlet<platform::ui::Label>(root, "labelFailedBottomTip");
  imageViewFailed = outlet<platform::ui::ImageView>(root, "imageViewFailed");
  failedImageView = outlet<platform::ui::ImageView>(root, "failedImageView");
  buttonContainer = outlet<platform::ui::View>(root, "buttonContainer");
  scalebuttonContainer = outlet<platform::ui::View>(root, "scalebuttonContainer");
  lineView = outlet<platform::ui::View>(root, "lineView");
  buttonFailedOK = outlet<platform::ui::Button>(root, "buttonFailedOK");
  buttonFailedRetry = outlet<platform::ui::Button>(root, "buttonFailedRetry");
  scaleTryagainButton = outlet<platform::ui::Button>(root, "scaleTryagainButton");
  scaleGiveupButton = outlet<platform::ui::Button>(root, "scaleGiveupButton");
}

void KVFirmwareUpdateViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  // Gives the date a value until an upgrade starts; startUpdateFirmware overwrites it for each
  // attempt.
  updateStartDate_ = platform::Clock::current().now();
  connectOutlets();
  styleViews();
  // The handlers get a weak reference because the buttons belong to this controller's own view
  // tree; a strong one would form a cycle and keep the screen alive.
  auto weak = weakSelfAs<KVFirmwareUpdateViewController>();
  looks::onTap(buttonLowPowerOK, weak, &KVFirmwareUpdateViewController::buttonOKTapped);
  looks::onTap(buttonFailedOK, weak, &KVFirmwareUpdateViewController::buttonOKTapped);
  looks::onTap(buttonFailedRetry, weak, &KVFirmwareUpdateViewController::buttonRetryTapped);
  looks::onTap(scaleTryagainButton, weak, &KVFirmwareUpdateViewController::scaleTryAgainClick);
  looks::onTap(scaleGiveupButton, weak, &KVFirmwareUpdateViewController::scaleGvieupClick);
  // The running panel is the first thing seen. The battery is read only once the screen has
  // appeared, and may then switch to the low-battery panel.
  showNormalContainer();
}

// Applies fonts, colours and the texts for the update type. The type is read here, once per view
// load, so setUpdateType has to be called before the view loads for the titles to match.
void KVFirmwareUpdateViewController::styleViews() {
  if (buttonLowPowerOK) buttonLowPowerOK->layer()->setCornerRadius(4);
  if (labelNormalBottomTip) {
    labelNormalBottomTip->setAttributedText(
        platform::graphics::AttributedString("", KVMDStyleHelper::multiLineStyleAttributes()));
  }
  if (auto ring = progressViewNormal) {
    ring->setBackgroundRingWidth(5);
    ring->setProgressRingWidth(5);
    ring->setTrackTintColor(KVAppColor::kvIndicatorBackgroundColor());
    ring->setProgressGradientPoints({{30, 0}, {0, 30}});
    // The same colour at all three stops makes the gradient draw as one solid colour.
    const auto orange = KVAppColor::kvProgressTintColor();
    ring->setProgressGradientColors({orange, orange, orange});
  }
  for (const auto& title : {labelNormalMainTitle, labelFailedMainTitle, labelLowPowerMainTitle}) {
    if (title) title->setFont(KVAppFonts::systemFontOfSize(18));
  }
  for (const auto& small : {labelNormalSubTitle, labelFailedSubTitle, labelLowPowerSubTitle, labelLowPowerBottomTip}) {
    if (small) small->setFont(KVAppFonts::systemFontOfSize(14));
  }
  if (labelNormalProgressTip) labelNormalProgressTip->setFont(KVAppFonts::systemFontOfSize(16));
  if (labelNormalProgress) labelNormalProgress->setFont(KVAppFonts::avenirNextCondensedMediumOfSize(72));
  if (labelNormalProgressPercent) labelNormalProgressPercent->setFont(KVAppFonts::avenirNextCondensedMediumOfSize(20));
  for (const auto& scaleButton : {scaleTryagainButton, scaleGiveupButton}) {
    if (scaleButton) scaleButton->setTitleColor(KVAppColor::kvDarkTextColor(), platform::ui::ControlState::normal);
  }
  if (lineView) lineView->setBackgroundColor(KVAppColor::kvFatScalePopButtonSeperatorColor());

  const Texts& texts = updateType_ == 1 ? kScaleTexts : kBandTexts;
  // Scale texts are returned as they are, while band texts are keys and go through the
  // localization lookup.
  auto text = [&](const char* key) { return updateType_ == 1 ? std::string(key) : base::localized(key); };
  if (labelNormalMainTitle) labelNormalMainTitle->setText(text(texts.normalTitle));
  if (labelNormalSubTitle) labelNormalSubTitle->setText(text(texts.normalSubtitle));
  if (labelFailedMainTitle) labelFailedMainTitle->setText(text(texts.failedTitle));
  if (labelFailedSubTitle) labelFailedSubTitle->setText(text(texts.failedSubtitle));
  if (labelLowPowerMainTitle) labelLowPowerMainTitle->setText(text(texts.lowPowerTitle));
  if (labelLowPowerSubTitle) labelLowPowerSubTitle->setText(text(texts.lowPowerSubtitle));
}

// Places all three panels on every pass, hidden ones included, so switching panels needs no new
// layout. It also runs after each progress change, because the percentage is centred by its
// measured width.
void KVFirmwareUpdateViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  const double textWidth = width - 2 * kSideMargin;
  for (const auto& panel : {normalContainer, lowPowerContainer, failedContainer}) {
    if (panel) panel->setFrame(Rect::make(0, 0, width, height));
  }
  // Sets a label at y with the height its text needs at textWidth, and returns its bottom edge so
  // calls can be chained. A null label returns y unchanged and takes no space.
  auto place = [&](const std::shared_ptr<platform::ui::Label>& text, double y) {
    if (!text) return y;
    const double h = text->sizeThatFits({textWidth, 0}).height;
    text->setFrame(Rect::make(kSideMargin, y, textWidth, h));
    return y + h;
  };
  // Returns the bottom of the subtitle. If the scaled top is 48 and the title is 22 high, the
  // subtitle starts at 48 + 22 + 10 = 80.
  auto stackTitles = [&](const std::shared_ptr<platform::ui::Label>& title,
                         const std::shared_ptr<platform::ui::Label>& subtitle) {
    return place(subtitle, place(title, scaled(kTitleTop)) + 10);
  };

  const double ringSide = scaled(kRingWidth);
  double y = stackTitles(labelNormalMainTitle, labelNormalSubTitle);
  // The ring starts at 30 % of the height unless long titles push it lower. With a height of 600,
  // titles ending at 100 leave it at 180, while titles ending at 170 move it to 200.
  const double ringTop = std::max(y + 30, height * 0.3);
  if (progressViewNormal) progressViewNormal->setFrame(Rect::make((width - ringSide) / 2, ringTop, ringSide, ringSide));
  if (labelNormalProgress && labelNormalProgressPercent) {
    const auto number = labelNormalProgress->sizeThatFits({});
    const auto percent = labelNormalProgressPercent->sizeThatFits({});
    // Centres number and percent sign as one unit: with a width of 320, a number 60 wide and a
    // sign 15 wide, the number starts at 122.5 and the sign at 182.5.
    const double left = (width - number.width - percent.width) / 2;
    const double top = ringTop + (ringSide - number.height) / 2;
    labelNormalProgress->setFrame(Rect::make(left, top, number.width, number.height));
    // The sign sits 12 points above the bottom of the number's frame, since the large font's frame
    // extends below its digits.
    labelNormalProgressPercent->setFrame(
        Rect::make(left + number.width, top + number.height - percent.height - 12, percent.width, percent.height));
  }
  place(labelNormalProgressTip, ringTop + ringSide + 24);
  place(labelNormalBottomTip, height - 80);

  y = stackTitles(labelLowPowerMainTitle, labelLowPowerSubTitle);
  // Uses the same vertical rule as the ring, so the picture keeps its place when the panels change
  // and the titles are of similar length.
  if (imageViewLowPower) imageViewLowPower->setFrame(Rect::make(0, std::max(y + 30, height * 0.3), width, ringSide));
  if (labelLowPowerBottomTip) {
    const double h = labelLowPowerBottomTip->sizeThatFits({textWidth, 0}).height;
    // Worked out from the bottom up: with a height of 667 the button starts at 607, the text must
    // end at 591, and a text 40 high therefore starts at 551.
    labelLowPowerBottomTip->setFrame(Rect::make(kSideMargin, height - 16 - kButtonHeight - 16 - h, textWidth, h));
  }
  if (buttonLowPowerOK) {
    buttonLowPowerOK->setFrame(Rect::make(kSideMargin, height - 16 - kButtonHeight, textWidth, kButtonHeight));
  }

  y = stackTitles(labelFailedMainTitle, labelFailedSubTitle);
  // Both failure pictures share this frame. Only one is visible with content, depending on the
  // update type.
  const Rect picture = Rect::make(0, std::max(y + 30, height * 0.3), width, ringSide);
  if (imageViewFailed) imageViewFailed->setFrame(picture);
  if (failedImageView) failedImageView->setFrame(picture);
  place(labelFailedBottomTip, picture.origin.y + picture.size.height + 16);
  const Rect row = Rect::make(0, height - kButtonHeight - 16, width, kButtonHeight);
  for (const auto& buttons : {buttonContainer, scalebuttonContainer}) {
    if (buttons) buttons->setFrame(row);
  }
  const double half = width / 2;
  // From here the frames are relative to the button row, not to the panel, because these views are
  // children of the two row containers.
  if (buttonFailedOK) buttonFailedOK->setFrame(Rect::make(0, 0, half, kButtonHeight));
  if (buttonFailedRetry) buttonFailedRetry->setFrame(Rect::make(half, 0, half, kButtonHeight));
  if (scaleTryagainButton) scaleTryagainButton->setFrame(Rect::make(0, 0, half, kButtonHeight));
  if (scaleGiveupButton) scaleGiveupButton->setFrame(Rect::make(half, 0, half, kButtonHeight));
  if (lineView) {
    // One device pixel expressed in points, so the separator stays a hairline at any screen scale.
    // It straddles the middle and leaves 8 points free above and below.
    const double pixel = 1 / platform::ui::Screen::main().scale();
    lineView->setFrame(Rect::make(half - pixel / 2, 8, pixel, kButtonHeight - 16));
  }
}

void KVFirmwareUpdateViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::darkContent, false);
  ZRStat::logCountEventID("BandRomUpgrade");
  // Paired with startAutoSync in viewWillDisappear; the two must stay balanced or synchronisation
  // would remain off after the screen closes.
  KVMainLogic::shareInstance()->stopAutoSync();
}

// The upgrade starts here and not in viewWillAppear, so a quick failure or a dismissal happens on
// a screen that is already presented.
void KVFirmwareUpdateViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  if (updateType_ == 0) {
    updateFirmwareIfNeeded();
  } else {
    scaleUpdateFirmwareIfNeeded();
  }
}

void KVFirmwareUpdateViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  // Runs however the screen is left, after success, failure or a low battery, so no exit path has
  // to restart synchronisation itself.
  KVMainLogic::shareInstance()->startAutoSync();
}

void KVFirmwareUpdateViewController::updateFirmwareIfNeeded() {
  std::optional<BandBatteryInfo> battery = KVBandInfo::defaultBandInfo()->currentBatteryInfo();
  // The limit is inclusive: 5 stops the upgrade, 6 lets it go ahead. An unknown battery level does
  // not block it either.
  if (battery && battery->batteryLevel() <= kLowPowerLevel) {
    showLowPowerContainer();
    ZRStat::logCountEventID("BandRomUpgradeLowPower");
    return;
  }
  startUpdateFirmware();
}

// Begins one attempt, the first or a retry. The display goes back to zero, and the signal is
// subscribed to before the upgrade is started so that early values or errors are not missed.
void KVFirmwareUpdateViewController::startUpdateFirmware() {
  platform::Console::write("Firmware Upgrading VC starting.....");
  if (progressViewNormal) progressViewNormal->setProgressAnimated(0, false);
  if (labelNormalProgress) labelNormalProgress->setText("0");
  view()->setNeedsLayout();
  auto weak = weakSelfAs<KVFirmwareUpdateViewController>();
  // The callbacks hold the controller weakly because it owns the subscription, and they do nothing
  // once it is gone.
  upgradeSubscription_ = BandLogic::shareInstance()->fwUpgradeSignal().subscribeNextErrorCompleted(
      [weak](const double& percent) {
        if (auto self = weak.lock()) self->showProgress(percent);
      },
      [weak](const base::Error&) {
        if (auto self = weak.lock()) self->upgradeFailed();
      },
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Voids the pending watchdog; otherwise it could still report a failure after the success,
        // while the screen is closing.
        ++self->timeoutGeneration_;
        self->dismissViewControllerAnimated(true);
        const double seconds = platform::Clock::current().now().timeIntervalSinceDate(self->updateStartDate_);
        ZRStat::logCountEventIDAttributes("BandRomUpgradeSuccess", {{"Time", base::stringWithFormat("%f", seconds)}});
      });
  // Restarts the clock so that the reported duration covers this attempt alone, without earlier
  // attempts or the time spent on the failure panel.
  updateStartDate_ = platform::Clock::current().now();
  if (!KVBandInfo::defaultBandInfo()->hasBindedBand()) {
    // The controller ignores the start without a band: nothing would ever move the ring.
    KVLogger::err("Firmware Upgrading VC: no band is bound");
    // Also drops the subscription made above, so a later retry starts from a clean state.
    upgradeFailed();
    return;
  }
  // Armed before the start, so an upgrade that never sends a first value still runs into the
  // timeout.
  armProgressTimeout();
  BandLogic::shareInstance()->startUpgradeFW();
}

// Takes a percentage from 0 to 100 and limits values outside it. For example, 42.7 sets the ring
// to 0.427 and the label to "42", and 120 is shown as a full ring and "100".
void KVFirmwareUpdateViewController::showProgress(double percent) {
  // NaN would pass through the clamp, and converting it to long is undefined. Returning this early
  // also means it doesn't count as progress for the watchdog.
  if (std::isnan(percent)) return;
  const double clamped = std::clamp(percent, 0.0, 100.0);
  // Each numeric value restarts the full waiting time, even one equal to the last.
  armProgressTimeout();
  if (progressViewNormal) progressViewNormal->setProgressAnimated(clamped / 100, true);
  const std::string text = base::stringWithFormat("%ld", long(clamped));
  if (labelNormalProgress) labelNormalProgress->setText(text);
  // The label's width changes with its digits, as from "9" to "10", so the pair has to be centred
  // again.
  view()->setNeedsLayout();
  KVLogger::dbg(text);
}

// Earlier timers are not cancelled; each remembers the generation it was armed with and gives up
// if the counter has moved on. If progress raises it from 4 to 5, the timer holding 4 fires, sees
// 5 and returns, and only the one holding 5 can fail the upgrade.
void KVFirmwareUpdateViewController::armProgressTimeout() {
  const uint64_t generation = ++timeoutGeneration_;
  auto weak = weakSelfAs<KVFirmwareUpdateViewController>();
  platform::mainQueue().after(kProgressTimeout, [weak, generation] {
    auto self = weak.lock();
    if (!self || self->timeoutGeneration_ != generation) return;
    KVLogger::err(base::stringWithFormat("Firmware Upgrading VC: no progress for %d s", int(kProgressTimeout)));
    self->upgradeFailed();
  });
}

// The common end for signal errors, the watchdog and a missing band. Raising the counter first
// voids a pending timer, so one attempt is not reported as failed twice.
void KVFirmwareUpdateViewController::upgradeFailed() {
  ++timeoutGeneration_;
  // Keeps late values or a late completion from reaching the screen, where they could re-arm the
  // watchdog or close the failure panel.
  upgradeSubscription_.unsubscribe();
  showFailedContainer();
  const double seconds = platform::Clock::current().now().timeIntervalSinceDate(updateStartDate_);
  // The duration is cut to whole seconds here, so 61.9 is sent as 61; the success event sends the
  // fraction too.
  ZRStat::logCountEventIDAttributes("BandRomUpgradeFailed",
                                    {{"Time", base::stringWithFormat("%ld", long(seconds))},
                                     {"FirmwareVersion", KVBandInfo::defaultBandInfo()->prettyBandFirmwareVersion()},
                                     {"APPVersion", KVAppCommon::appShortVersion()}});
}

// Like the two methods below, it sets the hidden flag of all three panels, so the result doesn't
// depend on which one was showing.
void KVFirmwareUpdateViewController::showNormalContainer() {
  if (normalContainer) normalContainer->setHidden(false);
  if (lowPowerContainer) lowPowerContainer->setHidden(true);
  if (failedContainer) failedContainer->setHidden(true);
}

void KVFirmwareUpdateViewController::showLowPowerContainer() {
  if (normalContainer) normalContainer->setHidden(true);
  if (lowPowerContainer) lowPowerContainer->setHidden(false);
  if (failedContainer) failedContainer->setHidden(true);
}

void KVFirmwareUpdateViewController::showFailedContainer() {
  if (normalContainer) normalContainer->setHidden(true);
  if (lowPowerContainer) lowPowerContainer->setHidden(true);
  if (failedContainer) failedContainer->setHidden(false);
  // The band and the scale share this panel but differ in picture and button row, so each pair is
  // switched by this one flag.
  const bool scale = updateType_ == 1;
  // For the band this view never gets a picture, which is why it can stay visible over the same
  // frame as imageViewFailed.
  if (scale && failedImageView) failedImageView->setImage(imageNamed("update_phone_near"));
  if (imageViewFailed) imageViewFailed->setHidden(scale);
  if (buttonContainer) buttonContainer->setHidden(scale);
  if (scalebuttonContainer) scalebuttonContainer->setHidden(!scale);
}

// Serves both the low-battery and the failure button.
void KVFirmwareUpdateViewController::buttonOKTapped() { dismissViewControllerAnimated(true); }

// The panel is switched first so that a start that fails at once can still bring the failure panel
// back. It calls startUpdateFirmware directly, so the battery level is not read again.
void KVFirmwareUpdateViewController::buttonRetryTapped() {
  showNormalContainer();
  startUpdateFirmware();
}

void KVFirmwareUpdateViewController::scaleTryAgainClick() {
  showNormalContainer();
  scaleUpdateFirmwareIfNeeded();
}

void KVFirmwareUpdateViewController::scaleGvieupClick() { dismissViewControllerAnimated(true); }
