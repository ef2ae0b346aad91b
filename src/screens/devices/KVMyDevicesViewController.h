#pragma once

#include <cstdint>
#include <memory>

#include "base/Subscription.h"
#include "platform/ui/TableView.h"
#include "screens/devices/KVFunctionReminderErrorView.h"
#include "screens/devices/KVMyDevicesCellModel.h"
#include "ui/navigation/KVBaseViewController.h"
#include "ui/navigation/ScreenNames.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// What the user has bound (the band and the watch; the scale never counts
// here), each with a battery picture and a last-synchronisation text, then
// the band's call reminder and alarms; with nothing bound an add-device view
// instead. A connection banner over the list tells whether the band and the
// scale are connected and offers a retry. Rows open their screens by class
// name. Follows the band's state and battery while shown; refreshes the
// watch binding from the cloud on each appearance; rebuilds its rows on the
// notice "UNBindBandRefreshDevicesUI". Created plainly; views from the
// interface file "KVMyDevicesViewController". Main thread only.
//
// Whether the scale is connected is asked again at every connection check,
// so the banner's scale texts end when the scale goes.
class KVMyDevicesViewController : public KVBaseViewController,
                                  public platform::ui::TableViewDataSource,
                                  public platform::ui::TableViewDelegate,
                                  public KVFunctionReminderErrorDelegate {
 public:
  UI_CONTROLLER_CLASS(KVMyDevicesViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVMyDevicesViewController";
  static constexpr const char* kRefreshNotification = "UNBindBandRefreshDevicesUI";
  static constexpr const char* kBandClassName = ui::screen::KVBandViewController;
  static constexpr const char* kWatchGuideClassName = ui::screen::KVWatchGuideController;
  static constexpr const char* kPhoneReminderClassName = ui::screen::KVPhoneReminderViewController;
  static constexpr const char* kAlarmClassName = ui::screen::KVAlarmClockViewController;
  static constexpr double kSlideDuration = 0.382;
  static constexpr double kContainerHeight = 44;
  static constexpr double kRowHeight = 80;
  static constexpr double kShortRowHeight = 50;
  static constexpr double kSectionHeaderHeight = 16;
  // Accessibility identifiers of the interface file's parts: the outlet names.
  static constexpr const char* kNavigationId = "myDevices.navigation";
  static constexpr const char* kTitleId = "navigationTitle";
  static constexpr const char* kBackId = "myDevices.back";
  static constexpr const char* kDeviceViewId = "deviceView";
  static constexpr const char* kTableId = "deviceTableView";
  static constexpr const char* kContainerId = "connectingContainer";
  static constexpr const char* kAddDeviceViewId = "addDeviceView";
  static constexpr const char* kKnowMoreId = "konwMoreView";
  static constexpr const char* kKnowMoreNoDeviceId = "konwMoreView_noDevice";
  static constexpr const char* kSupportLabelId = "tarlinSupportLabel";
  static constexpr const char* kAddDevicesButtonId = "addDeviceToUnbindButton";

  KVMyDevicesViewController() : KVBaseViewController(kNibName) {}
  ~KVMyDevicesViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  const KVMyDevicesCellModelFactory::Sections& dataSource() const { return dataSource_; }
  bool isConnectedZentrix() const { return connectedZentrix_; }
  bool isConnectedScale() const { return connectedScale_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void configDataSource();
  void configWatchBindState();
  void checkConnectedState();
  void setConnectingContainerHiddenAnimated(bool hidden, bool animated);
  void subscribeBandState();
  void subscribeBatteryInfo();
  void reconnectZentrix();
  void reconnect() override;
  void addDevices();
  void back();
  void addDeviceViewTapped();
  // What a band state does to the page; the state subscription calls it.
  void handleBandState(int64_t state);

  // Table.
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

  // Outlets.
  std::shared_ptr<platform::ui::TableView> deviceTableView;
  std::shared_ptr<platform::ui::View> deviceView, addDeviceView, konwMoreView, konwMoreView_noDevice,
      connectingContainer, navigationContainer;
  std::shared_ptr<KVFunctionReminderErrorView> errorView;
  std::shared_ptr<platform::ui::Label> navigationTitle, tarlinSupportLabel;
  std::shared_ptr<platform::ui::Button> addDeviceToUnbindButton, buttonBack;
  // The banner container's top offset: 0 shown, -44 hidden.
  double connectingContainerTopConstraint = 0;
  double addDeviceTopConstraint = 60;

 private:
  void connectOutlets();
  void showDeviceView(bool show);
  void refreshBandBatteryIcon();

  KVMyDevicesCellModelFactory::Sections dataSource_;
  bool connectedZentrix_ = false;
  bool connectedScale_ = false;
  base::Subscription bandStateDisposable_;
  base::Subscription batteryInfoDisposable_;
};
