#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TableView.h"
#include "screens/devices/KVAlarmClockCellModel.h"
#include "screens/devices/KVAlarmClockDetailCellModel.h"
#include "screens/devices/KVAlarmClockSelectViewController.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class DatePicker;
class Label;
}  // namespace platform::ui
class KVAlarmClockDetailViewController;

// What the add and edit screen hands to the alarm list, which writes it.
class KVAlarmClockDetailDelegate {
 public:
  virtual ~KVAlarmClockDetailDelegate() = default;
  virtual void alarmClockDetailViewControllerDidAddAlarmClockCellModel(
      KVAlarmClockDetailViewController& screen, const std::shared_ptr<KVAlarmClockCellModel>& model) = 0;
  virtual void alarmClockDetailViewControllerDidEditAlarmClockCellModel(
      KVAlarmClockDetailViewController& screen, const std::shared_ptr<KVAlarmClockCellModel>& model) = 0;
  virtual void alarmClockDetailViewControllerDidDeleteAlarmClockCellModel(
      KVAlarmClockDetailViewController& screen, const std::shared_ptr<KVAlarmClockCellModel>& model) = 0;
  // After each save: the tips page, once.
  virtual void showShutDownClockTips() = 0;
};

// The alarm's add (view type 1) and edit (0) screen: a time picker on the
// current locale, calendar and time zone, the repeat row that opens the day
// picker and, when editing, the delete row. It talks to no band: save (today
// at the picked hour and minute) and delete hand its row to the delegate,
// then it pops; back pops and leaves the listed alarm alone (the row is the
// list's copy). Set `model`, the delegate and `viewType` before pushing it.
// Views from the interface file "KVAlarmClockDetailViewController". Main thread.
class KVAlarmClockDetailViewController : public KVBaseViewController,
                                         public platform::ui::TableViewDataSource,
                                         public platform::ui::TableViewDelegate,
                                         public KVAlarmClockSelectDelegate {
 public:
  UI_CONTROLLER_CLASS(KVAlarmClockDetailViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVAlarmClockDetailViewController";
  static constexpr const char* kTableId = "alarmDetail.table";
  static constexpr const char* kPickerId = "alarmDetail.picker";
  static constexpr const char* kSaveId = "alarmDetail.save";
  static constexpr const char* kBackId = "alarmDetail.back";
  static constexpr const char* kFooterLabelId = "alarmDetail.tips";
  static constexpr uint64_t kViewTypeEdit = 0;
  static constexpr uint64_t kViewTypeAdd = 1;
  static constexpr double kFooterHeight = 49;
  static constexpr double kRowHeight = 50;
  static constexpr const char* kEnergyEvent = "1100002";

  KVAlarmClockDetailViewController() : KVBaseViewController(kNibName) {}
  ~KVAlarmClockDetailViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  std::shared_ptr<KVAlarmClockCellModel> model;
  uint64_t viewType = kViewTypeEdit;
  void setDelegate(std::weak_ptr<KVAlarmClockDetailDelegate> delegate) { delegate_ = std::move(delegate); }
  const KVAlarmClockDetailCellModelFactory::Sections& dataSource() const { return dataSource_; }

  void buttonSaveTapped();
  void buttonBackTapped();
  // The picker on the current locale and calendar, showing the row's time.
  void configureDatePicker();
  void configureDataSource();
  void alarmClockSelectViewControllerDidSelectWeekdays(KVAlarmClockSelectViewController& picker,
                                                       const std::vector<int64_t>& weekdays) override;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& t,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& t, size_t section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView& t, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForFooterInSection(platform::ui::TableView& t,
                                                                                     size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& t, const platform::ui::IndexPath& path) override;

  // Outlets.
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::DatePicker> datePicker;
  std::shared_ptr<platform::ui::Button> buttonSave;
  std::shared_ptr<platform::ui::Label> navigationTitle;

 private:
  void pop();

  KVAlarmClockDetailCellModelFactory::Sections dataSource_;
  std::weak_ptr<KVAlarmClockDetailDelegate> delegate_;
};
