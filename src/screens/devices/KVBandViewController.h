#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Subscription.h"
#include "ble/profile/BandBatteryInfo.h"
#include "platform/ui/TableView.h"
#include "screens/devices/KVBandCellModel.h"
#include "screenapi/KVLoginScreens.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/ScreenNames.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
class Timer;
}  // namespace platform::ui
class KVLimitTableView;
class KVProgressLabel;

// The bound band's screen: whether it is connected, its battery and last
// charge, and the rows find band, wear position, firmware version, band
// identifier and address; the unbind screen, and the band search while no
// band is bound. Follows the band controller's state and battery signals
// while shown; writes to the band only through its set-up logic on
// "queue.band" (the find-band vibration on "queue.band.vibrate"). Created
// plainly and pushed; views from the interface file "KVBandViewController".
// Main thread only.
//
// After a bind it opened, the wear position chosen on the next screen is
// stored and then the incoming-call setting is restored as after any bind:
// the recovery prompt 0.25 s later when a delay above 0 is stored, else the
// band's setting rewritten to off when it differs.
class KVBandViewController : public KVBaseViewController,
                             public platform::ui::TableViewDataSource,
                             public platform::ui::TableViewDelegate,
                             public KVBandSearchDelegate,
                             public KVActionSheetDelegate {
 public:
  UI_CONTROLLER_CLASS(KVBandViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVBandViewController";
  static constexpr const char* kMyDevicesClassName = ui::screen::KVMyDevicesViewController;
  static constexpr const char* kRefreshDevicesNotification = "UNBindBandRefreshDevicesUI";
  static constexpr const char* kBroadcastStateKey = "BLEBroadcastState";
  static constexpr const char* kHand = "HAND";
  static constexpr const char* kNecklace = "NECKLACE";
  static constexpr long kWearSheetTag = 100;
  static constexpr double kPowerNumberBeginSize = 30.72;
  static constexpr double kPowerNumberEndSize = 47.786667;
  static constexpr double kChargingBeginSize = 14;
  static constexpr double kChargingEndSize = 25.6;
  static constexpr double kTipsInterval = 0.5;
  static constexpr int kTipsCountdown = 120;
  static constexpr double kFindBandLock = 1;
  static constexpr double kBroadcastPressSeconds = 1;
  static constexpr double kRecoverPromptDelay = 0.25;
  static constexpr int64_t kLowPowerLevel = 15;
  // Accessibility identifiers of the interface file's parts: the outlet names.
  static constexpr const char* kNotBindContainerId = "notBindContainer";
  static constexpr const char* kBindNewBandId = "buttonBindNewBand";
  static constexpr const char* kBindedContainerId = "bindedContainer";
  static constexpr const char* kTableId = "tableView";
  static constexpr const char* kHeaderId = "tableViewHeader";
  static constexpr const char* kHeaderContainerId = "tableViewHeaderContainer";
  static constexpr const char* kUnbindId = "unconnectButton";
  static constexpr const char* kConnectedContainerId = "connectedContainer";
  static constexpr const char* kConnectedImageId = "imageViewConnected";
  static constexpr const char* kBatteryContainerId = "connectedBatteryContainer";
  static constexpr const char* kPowerNumberId = "labelConnectedPowerNumber";
  static constexpr const char* kPowerPercentId = "labelConnectedPowerPercent";
  static constexpr const char* kChargeDayId = "labelConnectedChargeDay";
  static constexpr const char* kLowPowerContainerId = "connectedLowPowerContainer";
  static constexpr const char* kLowPowerLabelId = "labelConnectedLowPower";
  static constexpr const char* kFindingContainerId = "connectedFindingContainer";
  static constexpr const char* kFindingLabelId = "labelConnectedFinding";
  static constexpr const char* kNotConnectedContainerId = "notConnectedContainer";
  static constexpr const char* kNotConnectedImageId = "imageViewNotConnected";
  static constexpr const char* kBottomTipId = "labelNotConnectedBottomTip";
  static constexpr const char* kPointTipId = "labelNotConnectedBottomPointTip";
  static constexpr const char* kCanNotConnectContainerId = "canNotConnectedContainer";
  static constexpr const char* kCanNotConnectTipId = "labelCanNotConnectedTip";
  static constexpr const char* kReconnectId = "buttonReConnected";
  static constexpr const char* kNavigationContainerId = "navigationContainer";
  static constexpr const char* kNavigationStateId = "labelNavigationBandState";
  static constexpr const char* kBackId = "buttonBack";
  static constexpr const char* kTitleId = "band.title";
  static constexpr const char* kNotBindImageId = "band.notBindImage";
  static constexpr const char* kNotBindTipId = "band.notBindTip";
  static constexpr double kPercentFontSize = 16;

  KVBandViewController() : KVBaseViewController(kNibName) {}
  ~KVBandViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // The length that collapses the header: s(300) x s(0.5), s the screen's
  // layout scale.
  static double collapseDistance();
  // "band_power_fullYet", "band_power_fullTime" with the hours or
  // "band_lastChargeDay" with the days since `charged`.
  static std::string chargeTextFrom(base::Date charged, base::Date now);
  // The dot line of a reading tick: "", "·", "··", "···".
  static std::string pointTip(int index);

  const KVBandCellModelFactory::Sections& dataSource() const { return dataSource_; }
  bool isConnected() const { return connected_; }
  void setConnected(bool connected);
  const std::optional<BandBatteryInfo>& batteryInfo() const { return batteryInfo_; }
  bool needToAnimatePowerNumberWhenAppear() const { return needToAnimatePowerNumberWhenAppear_; }
  bool isAlreayTipFwUpgradeAtLowPower() const { return isAlreayTipFwUpgradeAtLowPower_; }
  bool isZentrixVibrating() const { return isZentrixVibrating_; }
  bool hasTipsTimer() const { return tipsTimer_ != nullptr; }
  int tipsCountdown() const { return tipsCountdown_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Actions of the interface file.
  void buttonBackTapped();
  void buttonUnbindTapped();
  void buttonBindNewBandTapped();
  void reConnectedBand();

  void subscribeBandState();
  void subscribeBatteryInfo();
  void showBatteryInfoAnimated(const std::optional<BandBatteryInfo>& record, bool animated);
  void findZentrix();
  // "HAND" or "NECKLACE"; anything else is ignored.
  void setWearPosition(const std::string& position);
  // The hidden switch: the band's advertising while connected, toggled.
  void toggleBroadcast();
  void startTipsTimer();
  void stopTipsTimer();
  // What a band state does to the screen; the state subscription calls it.
  void handleBandState(int64_t state);

  // Table.
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

  void bandSearchViewControllerDidDismiss(KVBandSearchScreen& screen) override;
  void actionSheetClickedButtonAtIndex(KVActionSheet& actionSheet, long buttonIndex) override;

  // Outlets.
  std::shared_ptr<platform::ui::View> notBindContainer, bindedContainer, tableViewHeader, tableViewHeaderContainer,
      connectedContainer, connectedBatteryContainer, connectedLowPowerContainer, connectedFindingContainer,
      notConnectedContainer, canNotConnectedContainer, navigationContainer;
  std::shared_ptr<platform::ui::Button> buttonBindNewBand, unconnectButton, buttonReConnected, buttonBack;
  std::shared_ptr<KVLimitTableView> tableView;
  std::shared_ptr<platform::ui::ImageView> imageViewConnected, imageViewNotConnected;
  std::shared_ptr<KVProgressLabel> labelConnectedPowerNumber;
  std::shared_ptr<platform::ui::Label> labelConnectedPowerPercent, labelConnectedChargeDay, labelConnectedLowPower,
      labelConnectedFinding, labelNotConnectedBottomTip, labelNotConnectedBottomPointTip, labelCanNotConnectedTip,
      labelNavigationBandState;

 private:
  void connectOutlets();
  void styleViews();
  // The connected or the not-connected view in the header; `connected_` stays.
  void showConnectedView(bool connected);
  void showBatteryView();
  void showStatusView(const std::string& text);
  void updatePowerLevel(int64_t level);
  void setFindRowEnabled(bool enabled);
  void tipsTick();
  void showCanNotConnectView();
  void showBoundView(bool bound);
  void offerFirmwareUpdateIfNeeded();
  void restorePhoneCallSetting();
  void longPressed(platform::ui::GestureRecognizer& recognizer);

  KVBandCellModelFactory::Sections dataSource_;
  bool connected_ = false;
  std::optional<BandBatteryInfo> batteryInfo_;
  base::Subscription bandStateDisposable_;
  base::Subscription batteryInfoDisposable_;
  bool needToAnimatePowerNumberWhenAppear_ = false;
  bool isAlreayTipFwUpgradeAtLowPower_ = false;
  bool isZentrixVibrating_ = false;
  std::shared_ptr<platform::ui::Timer> tipsTimer_;
  int tipsIndex_ = 0;
  int tipsCountdown_ = kTipsCountdown;
  // The spacing under the status text and the tip line, for the layout.
  double statusBottomSpacing_ = 44;
};
