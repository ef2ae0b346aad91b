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
#include "screens/devices/detail/BandActions.h"
#include "screens/devices/detail/BandHeaderPresenter.h"
#include "ui/dialogs/KVActionSheet.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/ScreenNames.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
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
//
// The controller wires the band's states and battery to the table and to
// two collaborators: the header presenter (detail/BandHeaderPresenter) shows
// the header and collapses it, the band actions (detail/BandActions) write
// find band, the wear position and the broadcast switch.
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
  static constexpr const char* kBroadcastStateKey = screens::devices::detail::BandActions::kBroadcastStateKey;
  static constexpr const char* kHand = screens::devices::detail::BandActions::kHand;
  static constexpr const char* kNecklace = screens::devices::detail::BandActions::kNecklace;
  static constexpr long kWearSheetTag = 100;
  using Header = screens::devices::detail::BandHeaderPresenter;
  static constexpr double kPowerNumberBeginSize = Header::kPowerNumberBeginSize;
  static constexpr double kPowerNumberEndSize = Header::kPowerNumberEndSize;
  static constexpr double kChargingBeginSize = Header::kChargingBeginSize;
  static constexpr double kChargingEndSize = Header::kChargingEndSize;
  static constexpr double kTipsInterval = Header::kTipsInterval;
  static constexpr int kTipsCountdown = Header::kTipsCountdown;
  static constexpr double kFindBandLock = screens::devices::detail::BandActions::kFindBandLock;
  static constexpr double kBroadcastPressSeconds = 1;
  static constexpr double kRecoverPromptDelay = 0.25;
  static constexpr int64_t kLowPowerLevel = Header::kLowPowerLevel;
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
  static constexpr double kPercentFontSize = Header::kPercentFontSize;

  KVBandViewController() : KVBaseViewController(kNibName) {}
  ~KVBandViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  // The header presenter's, see there.
  static double collapseDistance() { return Header::collapseDistance(); }
  static std::string chargeTextFrom(base::Date charged, base::Date now) { return Header::chargeTextFrom(charged, now); }
  static std::string pointTip(int index) { return Header::pointTip(index); }

  const KVBandCellModelFactory::Sections& dataSource() const { return dataSource_; }
  bool isConnected() const { return connected_; }
  void setConnected(bool connected);
  // Empty until the view is loaded.
  const std::optional<BandBatteryInfo>& batteryInfo() const;
  bool needToAnimatePowerNumberWhenAppear() const { return header_ && header_->needToAnimatePowerNumberWhenAppear(); }
  bool isAlreayTipFwUpgradeAtLowPower() const { return isAlreayTipFwUpgradeAtLowPower_; }
  bool isZentrixVibrating() const { return actions_.isFinding(); }
  bool hasTipsTimer() const { return header_ && header_->hasTipsTimer(); }
  int tipsCountdown() const { return header_ ? header_->tipsCountdown() : kTipsCountdown; }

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
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;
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
  void makeHeader();
  void setFindRowEnabled(bool enabled);
  void showBoundView(bool bound);
  void offerFirmwareUpdateIfNeeded();
  void restorePhoneCallSetting();
  void longPressed(platform::ui::GestureRecognizer& recognizer);

  KVBandCellModelFactory::Sections dataSource_;
  bool connected_ = false;
  base::Subscription bandStateDisposable_;
  base::Subscription batteryInfoDisposable_;
  bool isAlreayTipFwUpgradeAtLowPower_ = false;
  // Made with the outlets in viewDidLoad.
  std::shared_ptr<Header> header_;
  screens::devices::detail::BandActions actions_;
};
