#include "screens/devices/KVBandViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "band/control/BandLogicBase.h"
#include "band/firmware/PeripheralFirmware.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "base/Localization.h"
#include "base/NotificationCenter.h"
#include "ble/core/BLEQueueManager.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlets.h"
#include "shell/KVBandBoundHooks.h"
#include "screens/devices/KVBandCell.h"
#include "screens/devices/KVBandPairingModeViewController.h"
#include "screens/devices/KVBandSearchViewController.h"
#include "screens/devices/KVDevicesUnbindViewController.h"
#include "screens/devices/KVFirmwareUpdateViewController.h"
#include "screens/devices/KVFunctionReminderHelper.h"
#include "screens/devices/KVReminderRecoverViewController.h"
#include "screens/devices/detail/DeviceLooks.h"
#include "screens/devices/detail/Looks.h"
#include "social/ZRStat.h"
#include "ui/hud/ZRProgressHUD.h"
#include "ui/lists/KVLimitTableView.h"
#include "ui/navigation/KVNavigationController.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/views/KVProgressLabel.h"

using platform::ui::Rect;
using platform::ui::outlet;
namespace looks = screens::devices::detail;

namespace {

constexpr double kRowHeight = 50;
constexpr double kUnbindHeight = 44;
constexpr double kMargin = 16;
constexpr double kImageGap = 8;

// A label's frame as wide as its text, centred on `x`, its bottom at `bottom`.
void placeCentred(platform::ui::Label* text, double x, double bottom) {
  if (!text) return;
  const platform::ui::Size size = text->sizeThatFits({0, 0});
  text->setFrame(Rect::make(x - size.width / 2, bottom - size.height, size.width, size.height));
}

}  // namespace

KVBandViewController::~KVBandViewController() {
  base::NotificationCenter::defaultCenter().removeObserver(this);
  if (tipsTimer_) tipsTimer_->invalidate();
}

double KVBandViewController::collapseDistance() { return looks::scaled(300) * looks::scaled(0.5); }

std::string KVBandViewController::pointTip(int index) {
  static const char* const kDots[] = {"", "\u00B7", "\u00B7\u00B7", "\u00B7\u00B7\u00B7"};
  return kDots[((index % 4) + 4) % 4];
}

std::string KVBandViewController::chargeTextFrom(base::Date charged, base::Date now) {
  const double elapsed = now.timeIntervalSinceDate(charged);
  const long days = static_cast<long>(std::trunc(elapsed / 86400));
  if (elapsed == 0 || days == 0) {
    const long hours = static_cast<long>(std::trunc(elapsed / 3600));
    if (hours < 1) return base::localized("band_power_fullYet");
    return base::stringWithFormat(base::localized("band_power_fullTime"), hours);
  }
  return base::stringWithFormat(base::localized("band_lastChargeDay"), days);
}

void KVBandViewController::connectOutlets() {
  const auto& root = view();
  notBindContainer = outlet<platform::ui::View>(root, kNotBindContainerId);
  buttonBindNewBand = outlet<platform::ui::Button>(root, kBindNewBandId);
  bindedContainer = outlet<platform::ui::View>(root, kBindedContainerId);
  tableView = outlet<KVLimitTableView>(root, kTableId);
  tableViewHeader = outlet<platform::ui::View>(root, kHeaderId);
  tableViewHeaderContainer = outlet<platform::ui::View>(root, kHeaderContainerId);
  unconnectButton = outlet<platform::ui::Button>(root, kUnbindId);
  connectedContainer = outlet<platform::ui::View>(root, kConnectedContainerId);
  imageViewConnected = outlet<platform::ui::ImageView>(root, kConnectedImageId);
  connectedBatteryContainer = outlet<platform::ui::View>(root, kBatteryContainerId);
  labelConnectedPowerNumber = outlet<KVProgressLabel>(root, kPowerNumberId);
  labelConnectedPowerPercent = outlet<platform::ui::Label>(root, kPowerPercentId);
  labelConnectedChargeDay = outlet<platform::ui::Label>(root, kChargeDayId);
  connectedLowPowerContainer = outlet<platform::ui::View>(root, kLowPowerContainerId);
  labelConnectedLowPower = outlet<platform::ui::Label>(root, kLowPowerLabelId);
  connectedFindingContainer = outlet<platform::ui::View>(root, kFindingContainerId);
  labelConnectedFinding = outlet<platform::ui::Label>(root, kFindingLabelId);
  notConnectedContainer = outlet<platform::ui::View>(root, kNotConnectedContainerId);
  imageViewNotConnected = outlet<platform::ui::ImageView>(root, kNotConnectedImageId);
  labelNotConnectedBottomTip = outlet<platform::ui::Label>(root, kBottomTipId);
  labelNotConnectedBottomPointTip = outlet<platform::ui::Label>(root, kPointTipId);
  canNotConnectedContainer = outlet<platform::ui::View>(root, kCanNotConnectContainerId);
  labelCanNotConnectedTip = outlet<platform::ui::Label>(root, kCanNotConnectTipId);
  buttonReConnected = outlet<platform::ui::Button>(root, kReconnectId);
  navigationContainer = outlet<platform::ui::View>(root, kNavigationContainerId);
  labelNavigationBandState = outlet<platform::ui::Label>(root, kNavigationStateId);
  buttonBack = outlet<platform::ui::Button>(root, kBackId);
}

void KVBandViewController::viewDidLoad() {
  KVBaseViewController::viewDidLoad();
  connectOutlets();
  auto weak = weakSelfAs<KVBandViewController>();
  looks::onTap(buttonBack, weak, &KVBandViewController::buttonBackTapped);
  looks::onTap(unconnectButton, weak, &KVBandViewController::buttonUnbindTapped);
  looks::onTap(buttonBindNewBand, weak, &KVBandViewController::buttonBindNewBandTapped);
  looks::onTap(buttonReConnected, weak, &KVBandViewController::reConnectedBand);

  // The header: s(300) + 20 high, collapsing over the collapse distance and
  // never pulled down. The kit's table takes offsets strictly inside its
  // band, so an allowance of exactly 0 would refuse the resting offset 0.
  if (tableViewHeader) tableViewHeader->setFrame(Rect::make(0, 0, view()->bounds().size.width, looks::scaled(300) + 20));
  if (tableView) {
    tableView->setMinDraggingOffsetY(collapseDistance());
    tableView->setMaxDraggingOffsetY(std::numeric_limits<double>::denorm_min());
  }
  statusBottomSpacing_ = looks::scaled(44);
  styleViews();

  subscribeBandState();
  if (navigationContainer) view()->bringSubviewToFront(navigationContainer);
  auto self = selfAs<KVBandViewController>();
  for (const char* name : KVBandCellModel::layoutNames()) {
    tableView->registerCellForReuseIdentifier(name, [](const std::string& identifier) {
      return platform::ui::TableViewCell::make<KVBandCell>(platform::ui::TableViewCellStyle::plain, identifier);
    });
  }
  tableView->rowHeight = kRowHeight;
  tableView->setBackgroundColor(KVAppColor::kvLightWhiteBackgroundColor());
  tableView->dataSource = std::static_pointer_cast<platform::ui::TableViewDataSource>(self);
  tableView->delegate = std::static_pointer_cast<platform::ui::TableViewDelegate>(self);
  for (const auto& clear : {connectedContainer, notConnectedContainer}) {
    if (clear) clear->setBackgroundColor(platform::ui::Color::clear());
  }

  if (labelConnectedPowerNumber) {
    labelConnectedPowerNumber->setAnimationDuration(0.5);
    labelConnectedPowerNumber->setIsReverse(true);
    labelConnectedPowerNumber->setProgressAnimated(100, false);
  }
  if (labelConnectedChargeDay) labelConnectedChargeDay->setText("");
  if (labelConnectedFinding) labelConnectedFinding->setText(base::localized("band_connectFinding"));
  if (unconnectButton) unconnectButton->setTitle(base::localized("zentrix_remove_zentrix"), platform::ui::ControlState::normal);

  auto press = platform::ui::LongPressGestureRecognizer::create();
  press->minimumPressDuration = kBroadcastPressSeconds;
  press->addTarget(weak, [weak](platform::ui::GestureRecognizer& recognizer) {
    if (auto screen = weak.lock()) screen->longPressed(recognizer);
  });
  tableView->addGestureRecognizer(press);
}

void KVBandViewController::styleViews() {
  auto font = [](const std::shared_ptr<platform::ui::Label>& text, platform::graphics::Font f) {
    if (text) text->setFont(std::move(f));
  };
  font(labelConnectedChargeDay, KVAppFonts::systemFontOfSize(15));
  font(labelConnectedFinding, KVAppFonts::systemFontOfSize(15));
  font(labelConnectedLowPower, KVAppFonts::systemFontOfSize(16));
  if (labelConnectedPowerNumber) {
    labelConnectedPowerNumber->setFont(KVAppFonts::avenirNextCondensedMediumOfSize(kPowerNumberBeginSize));
  }
  font(labelConnectedPowerPercent, KVAppFonts::avenirNextCondensedMediumOfSize(kPercentFontSize));
  font(labelNotConnectedBottomTip, KVAppFonts::systemFontOfSize(15));
}

void KVBandViewController::viewDidLayoutSubviews() {
  const Rect bounds = view()->bounds();
  const double width = bounds.size.width;
  const double height = bounds.size.height;
  for (const auto& full : {notBindContainer, bindedContainer}) {
    if (full) full->setFrame(Rect::make(0, 0, width, height));
  }
  if (navigationContainer) {
    navigationContainer->setFrame(Rect::make(0, 0, width, looks::kNavigationBarHeight));
    if (buttonBack) buttonBack->setFrame(Rect::make(0, 20, 44, 44));
    auto title = outlet<platform::ui::Label>(navigationContainer, kTitleId);
    if (title) title->setFrame(Rect::make(60, 20, width - 120, 26));
    if (labelNavigationBandState) labelNavigationBandState->setFrame(Rect::make(60, 46, width - 120, 16));
  }

  // Not bound: the picture, the guide and the bind button in the middle.
  if (notBindContainer) {
    const double side = looks::scaled(150);
    double y = height * 0.25;
    if (auto picture = outlet<platform::ui::ImageView>(notBindContainer, kNotBindImageId)) {
      picture->setFrame(Rect::make((width - side) / 2, y, side, side));
    }
    y += side + 24;
    if (auto tip = outlet<platform::ui::Label>(notBindContainer, kNotBindTipId)) {
      const double h = tip->sizeThatFits({width - 2 * kMargin * 2, 0}).height;
      tip->setFrame(Rect::make(2 * kMargin, y, width - 4 * kMargin, h));
      y += h + 24;
    }
    if (buttonBindNewBand) buttonBindNewBand->setFrame(Rect::make(2 * kMargin, y, width - 4 * kMargin, kUnbindHeight));
  }

  if (unconnectButton) {
    unconnectButton->setFrame(Rect::make(kMargin, height - kMargin - kUnbindHeight, width - 2 * kMargin, kUnbindHeight));
  }
  if (tableView) tableView->setFrame(Rect::make(0, 0, width, height - 2 * kMargin - kUnbindHeight));

  if (!tableViewHeader) return;
  const double headerHeight = tableViewHeader->bounds().size.height;
  const Rect header = Rect::make(0, 0, width, headerHeight);
  for (const auto& fill : {tableViewHeaderContainer, connectedContainer, notConnectedContainer}) {
    if (fill) fill->setFrame(header);
  }
  // The state pictures under the bar; the status text and the tip line
  // their bottom spacing above the header's bottom.
  const double side = looks::scaled(150);
  const double imageTop = looks::kNavigationBarHeight + kImageGap;
  for (const auto& picture : {imageViewConnected, imageViewNotConnected}) {
    if (picture) picture->setFrame(Rect::make((width - side) / 2, imageTop, side, side));
  }
  const double bottom = headerHeight - statusBottomSpacing_;
  const double areaTop = imageTop + side + kImageGap;
  const Rect area = Rect::make(0, areaTop, width, std::max(0.0, bottom - areaTop));
  // Collapsing, the battery and status views stop under the bar, where
  // their texts grow, rather than scroll away beneath it.
  const double collapsed = tableView ? tableView->contentOffset().y : 0;
  const double pin = std::max(0.0, collapsed + looks::kNavigationBarHeight - areaTop);
  for (const auto& part : {connectedBatteryContainer, connectedFindingContainer}) {
    if (part) part->setFrame(Rect::make(0, areaTop + pin, width, area.size.height));
  }
  const double areaHeight = area.size.height;
  placeCentred(labelConnectedFinding.get(), width / 2, areaHeight);
  // The number and its percent sign side by side; under them the charge
  // text, or the low-battery notice in its place.
  const platform::ui::Size numberSize =
      labelConnectedPowerNumber ? labelConnectedPowerNumber->sizeThatFits({0, 0}) : platform::ui::Size{};
  const platform::ui::Size percentSize =
      labelConnectedPowerPercent ? labelConnectedPowerPercent->sizeThatFits({0, 0}) : platform::ui::Size{};
  const double lineHeight = labelConnectedChargeDay ? labelConnectedChargeDay->sizeThatFits({0, 0}).height : 18;
  const double numberBottom = areaHeight - lineHeight - 2;
  const double numberLeft = (width - numberSize.width - percentSize.width) / 2;
  if (labelConnectedPowerNumber) {
    labelConnectedPowerNumber->setFrame(
        Rect::make(numberLeft, numberBottom - numberSize.height, numberSize.width, numberSize.height));
  }
  if (labelConnectedPowerPercent) {
    // On the number's baseline, roughly: the bottoms of the two faces meet.
    labelConnectedPowerPercent->setFrame(Rect::make(numberLeft + numberSize.width, numberBottom - percentSize.height - 4,
                                                    percentSize.width, percentSize.height));
  }
  if (labelConnectedChargeDay) labelConnectedChargeDay->setFrame(Rect::make(0, areaHeight - lineHeight, width, lineHeight));
  if (connectedLowPowerContainer) {
    connectedLowPowerContainer->setFrame(Rect::make(0, areaHeight - lineHeight - 2, width, lineHeight + 2));
    if (labelConnectedLowPower) labelConnectedLowPower->setFrame(connectedLowPowerContainer->bounds());
  }

  placeCentred(labelNotConnectedBottomTip.get(), width / 2, bottom);
  if (labelNotConnectedBottomPointTip && labelNotConnectedBottomTip) {
    const Rect tip = labelNotConnectedBottomTip->frame();
    labelNotConnectedBottomPointTip->setFrame(Rect::make(tip.maxX(), tip.minY(), 30, tip.size.height));
  }
  if (canNotConnectedContainer) {
    const double h = 76;
    canNotConnectedContainer->setFrame(Rect::make(0, bottom - h + 16, width, h));
    if (labelCanNotConnectedTip) labelCanNotConnectedTip->setFrame(Rect::make(2 * kMargin, 0, width - 4 * kMargin, 36));
    if (buttonReConnected) buttonReConnected->setFrame(Rect::make((width - 140) / 2, 40, 140, 32));
  }
}

// ---- appearing ----

void KVBandViewController::viewWillAppear(bool animated) {
  KVBaseViewController::viewWillAppear(animated);
  platform::ui::Application::sharedApplication().setStatusBarStyle(platform::ui::StatusBarStyle::lightContent, false);
  // The screen draws its own bar.
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true, animated);
  if (KVBandInfo::defaultBandInfo()->hasBindedBand()) {
    setConnected(BandLogic::shareInstance()->isConnectedBand());
    if (labelNavigationBandState) labelNavigationBandState->setText(base::localized("band_connecting_state"));
    startTipsTimer();
    showBoundView(true);
  } else {
    showBoundView(false);
    if (labelNavigationBandState) labelNavigationBandState->setText("");
  }
  subscribeBandState();
  subscribeBatteryInfo();
}

void KVBandViewController::viewDidAppear(bool animated) {
  KVBaseViewController::viewDidAppear(animated);
  if (!KVBandInfo::defaultBandInfo()->hasBindedBand() || !connected_) return;
  if (needToAnimatePowerNumberWhenAppear_) {
    needToAnimatePowerNumberWhenAppear_ = false;
    if (auto current = KVBandInfo::defaultBandInfo()->currentBatteryInfo(); current && labelConnectedPowerNumber) {
      labelConnectedPowerNumber->setProgressAnimated(looks::shownBatteryLevel(current->batteryLevel()), true);
    }
  }
  offerFirmwareUpdateIfNeeded();
}

void KVBandViewController::offerFirmwareUpdateIfNeeded() {
  if (!PeripheralFirmware::isNeedUpgradeZenTrixFw()) return;
  KVLOG("Need update ZenTrix fw....");
  if (KVAppCommonInfo::defaultAppCommonInfo()->appSignForWithoutUpgradeFW() || isAlreayTipFwUpgradeAtLowPower_) return;
  isAlreayTipFwUpgradeAtLowPower_ = true;
  presentViewController(std::make_shared<KVFirmwareUpdateViewController>(), true);
}

void KVBandViewController::viewWillDisappear(bool animated) {
  KVBaseViewController::viewWillDisappear(animated);
  bandStateDisposable_.unsubscribe();
  batteryInfoDisposable_.unsubscribe();
}

void KVBandViewController::showBoundView(bool bound) {
  if (notBindContainer) notBindContainer->setHidden(bound);
  if (bindedContainer) bindedContainer->setHidden(!bound);
}

// ---- the band's state ----

void KVBandViewController::subscribeBandState() {
  bandStateDisposable_.unsubscribe();
  auto weak = weakSelfAs<KVBandViewController>();
  auto logic = BandLogic::shareInstance();
  bandStateDisposable_ = logic->bandStateSignal().subscribeNext([weak](const int64_t& state) {
    KVLOG(base::stringWithFormat("band vc, received sigal = %@", static_cast<long>(state)));
    if (auto self = weak.lock()) self->handleBandState(state);
  });
  logic->startConnect();
}

void KVBandViewController::handleBandState(int64_t state) {
  auto stateLine = [this](const char* key) {
    if (labelNavigationBandState) labelNavigationBandState->setText(base::localized(key));
  };
  switch (state) {
    case kBandStateConnecting:
      stateLine("band_connecting_state");
      startTipsTimer();
      break;
    case kBandStateConnectFailed:
    case kBandStateBluetoothOff:
    case kBandStateDisconnected:
      stateLine("band_disConnect_state");
      setConnected(false);
      stopTipsTimer();
      break;
    case kBandStateConnected:
      stateLine("band_connect_state");
      stopTipsTimer();
      looks::readBatteryWithNotify();
      setConnected(true);
      break;
    default:
      break;
  }
}

void KVBandViewController::showConnectedView(bool connected) {
  if (connectedContainer) connectedContainer->setHidden(!connected);
  if (notConnectedContainer) notConnectedContainer->setHidden(connected);
}

void KVBandViewController::setConnected(bool connected) {
  connected_ = connected;
  showConnectedView(connected);
  if (connected) showBatteryView();
  // The rows ignore touches while not connected; the table itself does not,
  // as the cannot-connect view's button sits in its header.
  if (tableView) {
    tableView->allowsSelection = connected;
    tableView->setScrollEnabled(connected);
  }
  dataSource_ = KVBandCellModelFactory::sharedInstance()->bandCellModelsWithConnectingState(connected);
  if (tableView) tableView->reloadData();
}

// ---- the battery ----

void KVBandViewController::subscribeBatteryInfo() {
  batteryInfoDisposable_.unsubscribe();
  auto weak = weakSelfAs<KVBandViewController>();
  auto logic = BandLogic::shareInstance();
  batteryInfoDisposable_ =
      logic->batteryInfoSignal().subscribeNext([weak](const std::optional<BandBatteryInfo>& record) {
        if (!record) return;
        if (auto self = weak.lock()) self->showBatteryInfoAnimated(record, true);
      });
  if (!logic->isConnectedBand()) return;
  showBatteryInfoAnimated(KVBandInfo::defaultBandInfo()->currentBatteryInfo(), false);
  looks::readBatteryWithNotify();
}

void KVBandViewController::showBatteryView() {
  if (connectedBatteryContainer) connectedBatteryContainer->setHidden(false);
  if (connectedFindingContainer) connectedFindingContainer->setHidden(true);
}

void KVBandViewController::showStatusView(const std::string& text) {
  if (connectedBatteryContainer) connectedBatteryContainer->setHidden(true);
  if (connectedFindingContainer) connectedFindingContainer->setHidden(false);
  if (labelConnectedFinding) {
    labelConnectedFinding->setHidden(false);
    labelConnectedFinding->setText(text);
  }
  view()->setNeedsLayout();
}

void KVBandViewController::showBatteryInfoAnimated(const std::optional<BandBatteryInfo>& record, bool animated) {
  if (!record) {
    showBatteryView();
    if (labelConnectedChargeDay) labelConnectedChargeDay->setText("");
    setFindRowEnabled(true);
    return;
  }
  const int64_t status = record->batteryStatus();
  if (status == BandBatteryInfo::kStatusCharging || status == BandBatteryInfo::kStatusFull) {
    showStatusView(base::localized(status == BandBatteryInfo::kStatusCharging ? "band_charging" : "band_power_full"));
    setFindRowEnabled(false);
    batteryInfo_ = record;
    return;
  }
  showBatteryView();
  const int64_t level = looks::shownBatteryLevel(record->batteryLevel());
  updatePowerLevel(level);
  // The validity check puts a charge date that is not in the past at now.
  BandBatteryInfo checked = *record;
  if (checked.isValid() && checked.lastChargeDate()) {
    const base::Date now = platform::Clock::current().now();
    KVLOG(base::stringWithFormat("[Band VC] charging date = %@, cur date = %@",
                                 checked.lastChargeDate()->timeIntervalSince1970(), now.timeIntervalSince1970()));
    if (labelConnectedChargeDay) labelConnectedChargeDay->setText(chargeTextFrom(*checked.lastChargeDate(), now));
    if (labelConnectedPowerNumber) labelConnectedPowerNumber->setProgressAnimated(level, animated);
  } else if (labelConnectedChargeDay) {
    labelConnectedChargeDay->setText("");
  }
  setFindRowEnabled(true);
  batteryInfo_ = record;
  view()->setNeedsLayout();
}

void KVBandViewController::updatePowerLevel(int64_t level) {
  if (batteryInfo_ && looks::shownBatteryLevel(batteryInfo_->batteryLevel()) == level) return;
  if (view()->window()) {
    if (labelConnectedPowerNumber) labelConnectedPowerNumber->setProgressAnimated(level, true);
  } else {
    needToAnimatePowerNumberWhenAppear_ = true;
  }
  // The notice takes the charge text's place.
  const bool low = level <= kLowPowerLevel;
  if (connectedLowPowerContainer) connectedLowPowerContainer->setHidden(!low);
  if (labelConnectedChargeDay) labelConnectedChargeDay->setHidden(low);
}

void KVBandViewController::setFindRowEnabled(bool enabled) {
  auto row = KVBandCellModelFactory::sharedInstance()->rowOfType(KVBandCellModel::kItemFindBand);
  if (!row || row->enabled == enabled) return;
  if (enabled && !BandLogic::shareInstance()->isConnectedBand()) return;
  row->enabled = enabled;
  if (!tableView) return;
  if (auto cell = std::dynamic_pointer_cast<KVBandCell>(tableView->cellForRowAtIndexPath({0, 0}))) {
    cell->setEnabledWithModel(*row);
  }
}

// ---- the reading view ----

void KVBandViewController::startTipsTimer() {
  showConnectedView(false);
  if (labelNotConnectedBottomTip) {
    labelNotConnectedBottomTip->setHidden(false);
    labelNotConnectedBottomTip->setText(base::localized("battery_level_reading"));
  }
  if (labelNotConnectedBottomPointTip) labelNotConnectedBottomPointTip->setHidden(false);
  if (tipsTimer_) tipsTimer_->invalidate();
  tipsIndex_ = 0;
  tipsCountdown_ = kTipsCountdown;
  auto weak = weakSelfAs<KVBandViewController>();
  tipsTimer_ = platform::ui::Timer::scheduled(kTipsInterval, true, weak, [weak](platform::ui::Timer&) {
    if (auto self = weak.lock()) self->tipsTick();
  });
  view()->setNeedsLayout();
}

void KVBandViewController::tipsTick() {
  if (labelNotConnectedBottomPointTip) labelNotConnectedBottomPointTip->setText(pointTip(tipsIndex_));
  tipsIndex_ = (tipsIndex_ + 1) % 4;
  if (--tipsCountdown_ == 0) showCanNotConnectView();
}

void KVBandViewController::showCanNotConnectView() {
  if (connected_) return;
  if (labelNavigationBandState) labelNavigationBandState->setText(base::localized("band_disConnect_state_cannot"));
  showConnectedView(false);
  if (canNotConnectedContainer) canNotConnectedContainer->setHidden(false);
  // The dots go with the tip line they follow.
  if (labelNotConnectedBottomTip) labelNotConnectedBottomTip->setHidden(true);
  if (labelNotConnectedBottomPointTip) labelNotConnectedBottomPointTip->setHidden(true);
}

void KVBandViewController::stopTipsTimer() {
  if (!tipsTimer_) return;
  tipsTimer_->invalidate();
  tipsTimer_.reset();
  if (labelNotConnectedBottomPointTip) labelNotConnectedBottomPointTip->setHidden(true);
  if (labelNotConnectedBottomTip) labelNotConnectedBottomTip->setText(base::localized("battery_level_unknown"));
  view()->setNeedsLayout();
}

void KVBandViewController::reConnectedBand() {
  if (canNotConnectedContainer) canNotConnectedContainer->setHidden(true);
  stopTipsTimer();
  subscribeBandState();
  subscribeBatteryInfo();
}

// ---- rows ----

std::optional<size_t> KVBandViewController::numberOfSectionsInTableView(platform::ui::TableView&) {
  return dataSource_.size();
}

size_t KVBandViewController::tableViewNumberOfRowsInSection(platform::ui::TableView&, size_t section) {
  return section < dataSource_.size() ? dataSource_[section].size() : 0;
}

std::shared_ptr<platform::ui::TableViewCell> KVBandViewController::tableViewCellForRowAtIndexPath(
    platform::ui::TableView& table, const platform::ui::IndexPath& path) {
  const auto& rows = dataSource_.at(path.section);
  const auto& model = rows.at(path.row);
  auto cell = std::static_pointer_cast<KVBandCell>(
      table.dequeueReusableCellWithIdentifierForIndexPath(model->layoutName(), path));
  auto info = KVBandInfo::defaultBandInfo();
  switch (model->itemType) {
    case KVBandCellModel::kItemWearPosition: {
      const std::string stored = info->getWearPosition();
      model->itemDetailName = stored == kHand       ? base::localized("band_wrist")
                              : stored == kNecklace ? base::localized("band_necklace")
                                                    : std::string();
      break;
    }
    case KVBandCellModel::kItemFirmwareVersion:
      model->itemDetailName = info->prettyBandFirmwareVersion();
      break;
    case KVBandCellModel::kItemBandId:
      model->itemDetailName = info->currentPeripheralDeviceID();
      break;
    case KVBandCellModel::kItemMacAddress:
      model->itemDetailName = info->prettyBandMacAddr();
      break;
    default:
      break;
  }
  cell->configureWithModel(model);
  cell->applyStyleAtIndexPathInDataSource(path, rows);
  cell->setUserInteractionEnabled(connected_);
  return cell;
}

void KVBandViewController::tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table,
                                                            const platform::ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  const auto& sections = KVBandCellModelFactory::sharedInstance()->bandCellModels();
  if (path.section >= sections.size() || path.row >= sections[path.section].size()) return;
  const auto& model = sections[path.section][path.row];
  if (model->itemType == KVBandCellModel::kItemFindBand) {
    if (!model->isEnabled()) return;
    findZentrix();
    ZRStat::logCountEventID("DeviceFindBand");
  } else if (model->itemType == KVBandCellModel::kItemWearPosition) {
    auto sheet = KVActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        "", weakSelfAs<KVBandViewController>(), base::localized("public_cancel"), "",
        {base::localized("band_wrist"), base::localized("band_necklace")});
    if (!sheet) return;
    sheet->setTag(kWearSheetTag);
    sheet->showInView(view());
  }
}

void KVBandViewController::actionSheetClickedButtonAtIndex(KVActionSheet& actionSheet, long buttonIndex) {
  if (actionSheet.tag() != kWearSheetTag || buttonIndex == actionSheet.cancelButtonIndex()) return;
  if (buttonIndex != 0 && buttonIndex != 1) return;
  setWearPosition(buttonIndex == 0 ? kHand : kNecklace);
  if (tableView) tableView->reloadData();
}

// ---- find band, wear position, broadcast ----

void KVBandViewController::findZentrix() {
  auto logic = BandLogic::shareInstance();
  if (isZentrixVibrating_ || !logic->isConnectedBand()) return;
  isZentrixVibrating_ = true;
  showStatusView(base::localized("band_searching"));
  auto weak = weakSelfAs<KVBandViewController>();
  BLEQueueManager::getQueueWithName("queue.band.vibrate")->async([weak] {
    BandLogic::shareInstance()->setupLogic()->vibrateConnectedBand();
    platform::mainQueue().async([weak] {
      auto self = weak.lock();
      if (self && self->labelConnectedFinding) self->labelConnectedFinding->setHidden(true);
    });
  });
  platform::mainQueue().after(kFindBandLock, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->isZentrixVibrating_ = false;
    self->showBatteryInfoAnimated(KVBandInfo::defaultBandInfo()->currentBatteryInfo(), false);
  });
}

void KVBandViewController::setWearPosition(const std::string& position) {
  if (position != kHand && position != kNecklace) return;
  auto info = KVBandInfo::defaultBandInfo();
  info->updateWearPosition(position);
  info->updateNendWriteBandWearPosition(true);
  if (!info->saveToFile()) KVERR("the band store was not saved");
  if (!BandLogic::shareInstance()->isConnectedBand()) return;
  // A refused write keeps the flag: the set-up after the next
  // synchronisation writes the position.
  const int64_t value = position == kHand ? 0 : 1;
  BandLogicBase::bandQueue()->async([value] {
    if (!BandLogic::shareInstance()->setupLogic()->writeWearPosition(value)) return;
    auto store = KVBandInfo::defaultBandInfo();
    store->updateNendWriteBandWearPosition(false);
    if (!store->saveToFile()) KVERR("the band store was not saved");
  });
}

void KVBandViewController::longPressed(platform::ui::GestureRecognizer& recognizer) {
  if (recognizer.state() != platform::ui::GestureRecognizer::State::began || !tableView) return;
  const auto path = tableView->indexPathForRowAtPoint(recognizer.locationInView(tableView.get()));
  if (!path || path->section != 0 || path->row != KVBandCellModel::kItemMacAddress) return;
  toggleBroadcast();
}

void KVBandViewController::toggleBroadcast() {
  if (!BandLogic::shareInstance()->isConnectedBand()) return;
  const bool advertising = platform::Preferences::standard().boolForKey(kBroadcastStateKey);
  BandLogicBase::bandQueue()->async([advertising] {
    const bool now = !advertising;
    if (!BandLogic::shareInstance()->setupLogic()->enableBroadcastDuringConnected(now)) return;
    auto& defaults = platform::Preferences::standard();
    (void)defaults.setObjectForKey(now, kBroadcastStateKey);
    (void)defaults.synchronize();
    platform::mainQueue().async([now] {
      ZRProgressHUD::showWithStatus(
          base::localized(now ? "lab_item_group_BLE_Broadcast_enable" : "lab_item_group_BLE_Broadcast_disable"));
    });
  });
}

// ---- header collapse ----

void KVBandViewController::scrollViewDidScroll(platform::ui::ScrollView& scrollView) {
  if (!connected_) return;
  const double y = scrollView.contentOffset().y;
  const double distance = collapseDistance();
  if (labelConnectedFinding) {
    labelConnectedFinding->setFont(
        KVAppFonts::systemFontOfSize(kChargingBeginSize + y * (kChargingEndSize - kChargingBeginSize) / distance));
  }
  if (labelConnectedPowerNumber) {
    labelConnectedPowerNumber->setFont(KVAppFonts::avenirNextCondensedMediumOfSize(
        kPowerNumberBeginSize + y * (kPowerNumberEndSize - kPowerNumberBeginSize) / distance));
  }
  const double alpha = 1 - y / 100;
  for (const auto& faded : {std::static_pointer_cast<platform::ui::View>(imageViewConnected), connectedLowPowerContainer,
                            std::static_pointer_cast<platform::ui::View>(labelConnectedChargeDay)}) {
    if (faded) faded->setAlpha(alpha);
  }
  view()->setNeedsLayout();
}

// ---- bind, unbind, back ----

void KVBandViewController::buttonBindNewBandTapped() {
  auto search = std::make_shared<KVBandSearchViewController>();
  search->setViewType(0);
  search->setDelegate(std::static_pointer_cast<KVBandSearchDelegate>(selfAs<KVBandViewController>()));
  auto navigation = platform::ui::NavigationController::withRootViewController<KVNavigationController>(search);
  navigation->setNavigationBarHidden(true);
  presentViewController(navigation, false);
}

void KVBandViewController::bandSearchViewControllerDidDismiss(KVBandSearchScreen&) {
  auto pairing = std::make_shared<KVBandPairingModeViewController>();
  auto weak = weakSelfAs<KVBandViewController>();
  pairing->setSaveBlock([weak](const std::string& position) {
    auto self = weak.lock();
    if (!self) return;
    self->setWearPosition(position);
    self->restorePhoneCallSetting();
  });
  if (auto navigation = navigationController()) navigation->pushViewController(pairing, false);
}

void KVBandViewController::restorePhoneCallSetting() {
  if (KVFunctionReminderHelper::integerValue(KVBandInfo::defaultBandInfo()->getPhoneCallNotify()) <= 0) {
    KVBandBoundHooks::rewritePhoneCallSetting();
    return;
  }
  auto weak = weakSelfAs<KVBandViewController>();
  platform::mainQueue().after(kRecoverPromptDelay, [weak] {
    if (auto self = weak.lock()) self->presentViewController(std::make_shared<KVReminderRecoverViewController>(), true);
  });
}

void KVBandViewController::buttonUnbindTapped() {
  ZRStat::logCountEventID("DeviceReleaseBand");
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<KVDevicesUnbindViewController>(), true);
  }
}

void KVBandViewController::buttonBackTapped() {
  auto navigation = navigationController();
  if (!navigation) return;
  for (const auto& screen : navigation->viewControllers()) {
    if (screen->isKindOfClass(kMyDevicesClassName) || std::string(screen->className()) == kMyDevicesClassName) {
      base::NotificationCenter::defaultCenter().postNotificationName(kRefreshDevicesNotification);
      navigation->popToViewController(screen, true);
      return;
    }
  }
  navigation->popViewControllerAnimated(true);
}
