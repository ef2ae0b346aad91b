#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "screens/devices/KVBandRemindItem.h"

// The older, fixed menu of the band's two reminders: the call reminder (row
// 0, opening the older call reminder list) and the alarms (row 1, the alarm
// list), both drawn disabled yet opening their screens. A plain screen
// reached only through its interface file "KVBandRemindViewController",
// which no code opens. Main thread only.
class KVBandRemindViewController : public platform::ui::ViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVBandRemindViewController, platform::ui::ViewController)
  static constexpr const char* kNibName = "KVBandRemindViewController";
  static constexpr const char* kTableId = "bandRemind.table";
  static constexpr const char* kBackId = "bandRemind.back";
  static constexpr double kRowHeight = 80;

  KVBandRemindViewController() : ViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  const std::vector<KVBandRemindCellContent::Item>& dataArray() const { return dataArray_; }
  void backClick();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& t,
                                                         const platform::ui::IndexPath& path) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& t, const platform::ui::IndexPath& path) override;

  // Outlets.
  std::shared_ptr<platform::ui::TableView> myTableView;

 private:
  std::vector<KVBandRemindCellContent::Item> dataArray_;
};
