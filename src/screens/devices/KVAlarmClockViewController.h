#pragma once

#include <memory>
#include <optional>

#include "base/Subscription.h"
#include "platform/ui/TableView.h"
#include "screens/devices/KVAlarmClockCell.h"
#include "screens/devices/KVAlarmClockCellModelFactory.h"
#include "screens/devices/KVAlarmClockDetailViewController.h"
#include "screens/devices/KVFunctionReminderErrorView.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The band's alarms: switch each on or off, add one (up to ten), open one in
// editing mode, delete one. Every change goes to the band through the alarm
// list model; changes are possible only while the band is connected, so the
// screen follows the band's states with the connecting bar and the
// connection banner (sliding away in 0.382 s once connected) and locks the
// rows meanwhile. Shows the tips page after the first saved alarm, once per
// installation ("KVClockSaved"), and uploads changed settings each time it
// disappears. Created plainly; views from the interface file
// "KVAlarmClockViewController". Main thread only.
class KVAlarmClockViewController : public KVBaseViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate,
                                   public KVAlarmClockCellModelFactoryDelegate,
                                   public KVAlarmClockCellDelegate,
                                   public KVAlarmClockDetailDelegate,
                                   public KVAlertViewDelegate,
                                   public KVFunctionReminderErrorDelegate {
 public:
  UI_CONTROLLER_CLASS(KVAlarmClockViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVAlarmClockViewController";
  static constexpr const char* kTableId = "alarmList.table";
  static constexpr const char* kTableContainerId = "alarmList.tableContainer";
  static constexpr const char* kEmptyId = "alarmList.empty";
  static constexpr const char* kEmptyTipId = "alarmList.emptyTip";
  static constexpr const char* kContainerId = "alarmList.connecting";
  static constexpr const char* kAddId = "alarmList.add";
  static constexpr const char* kEditId = "alarmList.edit";
  static constexpr const char* kBackId = "alarmList.back";
  static constexpr const char* kTipsSavedKey = "KVClockSaved";
  static constexpr const char* kEnergyEvent = "1100002";
  static constexpr double kSlideDuration = 0.382;
  static constexpr double kEmptyFadeDuration = 0.2;
  static constexpr double kContainerHeight = 44;
  static constexpr double kRowHeight = 79;
  static constexpr double kAddHeight = 49;
  static constexpr size_t kMaxAlarms = 10;
  // The delete confirmation's buttons.
  static constexpr long kDeleteCancelIndex = 0;
  static constexpr long kDeleteConfirmIndex = 1;

  KVAlarmClockViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  bool isConnected() const { return connected_; }
  const std::optional<platform::ui::IndexPath>& indexPathWillBeDelete() const { return indexPathWillBeDelete_; }
  const std::optional<platform::ui::IndexPath>& indexPathDidSwitch() const { return indexPathDidSwitch_; }

  void buttonAddTapped();
  void buttonEditTapped();
  void buttonBackTapped();
  void reconnect() override;
  void setConnectingContainerHiddenAnimated(bool hidden, bool animated);
  void setTableViewEditingAnimated(bool editing, bool animated);
  void checkIfNoAnyAlarmClocks();
  void subscribeBandState();
  void unSubscribeBandState();

  // The model's report.
  void alarmClockItemOperationDidSync(const AlarmClockItem& item, int64_t operation, bool success) override;
  // The rows.
  void alarmClockCellButtonDeleteDidTapped(KVAlarmClockCell& cell, platform::ui::Button& sender) override;
  void alarmClockCellSwitchAlarmClockValueDidChanged(KVAlarmClockCell& cell, platform::ui::Switch& sender) override;
  // The add and edit screen.
  void alarmClockDetailViewControllerDidAddAlarmClockCellModel(
      KVAlarmClockDetailViewController& screen, const std::shared_ptr<KVAlarmClockCellModel>& model) override;
  void alarmClockDetailViewControllerDidEditAlarmClockCellModel(
      KVAlarmClockDetailViewController& screen, const std::shared_ptr<KVAlarmClockCellModel>& model) override;
  void alarmClockDetailViewControllerDidDeleteAlarmClockCellModel(
      KVAlarmClockDetailViewController& screen, const std::shared_ptr<KVAlarmClockCellModel>& model) override;
  void showShutDownClockTips() override;
  // The delete confirmation.
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& t,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& t, size_t section) override;
  std::optional<platform::ui::TableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(
      platform::ui::TableView& t, const platform::ui::IndexPath& path) override;
  std::optional<std::optional<platform::ui::IndexPath>> tableViewWillSelectRowAtIndexPath(
      platform::ui::TableView& t, const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& t, const platform::ui::IndexPath& path) override;

  // Outlets.
  std::shared_ptr<KVFunctionReminderErrorView> errorView;
  std::shared_ptr<platform::ui::View> emptyContainer, tableViewContainer, connectingContainer;
  std::shared_ptr<platform::ui::Label> labelEmptyTip, navigationTitle;
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::Button> buttonEdit, buttonAdd;
  // The bar's top offset: 0 shown, -44 hidden.
  double connectingContainerTopConstraint = 0;

 private:
  const KVAlarmClockCellModelFactory::Section& rows() const;
  void handleBandState(int64_t state);
  void showAlert(const std::string& message);
  void pushDetail(std::shared_ptr<KVAlarmClockCellModel> model, uint64_t viewType);
  void layoutBelowBar(double offset);

  bool connected_ = false;
  std::optional<platform::ui::IndexPath> indexPathWillBeDelete_;
  std::optional<platform::ui::IndexPath> indexPathDidSwitch_;
  base::Subscription bandStateDisposable_;
};
