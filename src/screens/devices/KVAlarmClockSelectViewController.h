#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TableView.h"
#include "screens/devices/KVAlarmClockCellModel.h"
#include "screens/devices/KVAlarmClockSelectCellModel.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui
class KVAlarmClockSelectViewController;

// Told of the days checked when the picker is left (weekday numbers 1 Sunday
// to 7 Saturday, in the order the list reports its selected rows).
class KVAlarmClockSelectDelegate {
 public:
  virtual ~KVAlarmClockSelectDelegate() = default;
  virtual void alarmClockSelectViewControllerDidSelectWeekdays(KVAlarmClockSelectViewController& picker,
                                                               const std::vector<int64_t>& weekdays) = 0;
};

// The repeat-day picker: the week's seven days in the locale's order, any
// number checked, a tap toggling one. Leaving by its back button is how the
// choice is confirmed; no day checked makes a one-off alarm. Set `model` and
// the delegate before pushing it. Views from the interface file
// "KVAlarmClockSelectViewController". Main thread only.
class KVAlarmClockSelectViewController : public KVBaseViewController,
                                         public platform::ui::TableViewDataSource,
                                         public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVAlarmClockSelectViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVAlarmClockSelectViewController";
  static constexpr const char* kTableId = "alarmSelect.table";
  static constexpr const char* kSaveId = "alarmSelect.save";
  static constexpr const char* kBackId = "alarmSelect.back";
  static constexpr double kRowHeight = 50;

  KVAlarmClockSelectViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  // The alarm's own row (the add and edit screen's), written only on leaving.
  std::shared_ptr<KVAlarmClockCellModel> model;
  void setDelegate(std::weak_ptr<KVAlarmClockSelectDelegate> delegate) { delegate_ = std::move(delegate); }
  const KVAlarmClockSelectCellModelFactory::Sections& dataSource() const { return dataSource_; }

  void buttonBackTapped();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& t,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& t, size_t section) override;

  // Outlets.
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::Button> buttonSave;
  std::shared_ptr<platform::ui::Label> navigationTitle;

 private:
  KVAlarmClockSelectCellModelFactory::Sections dataSource_;
  std::weak_ptr<KVAlarmClockSelectDelegate> delegate_;
};
