#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "scalecontrol/KVWeightModel.h"
#include "screens/weight/KVWeightHistoryCell.h"
#include "ui/dialogs/KVAlertView.h"
#include "ui/navigation/KVBaseViewController.h"

// One member's weighing history: the six history curves in one 1326-point
// row, the date and time of the weighing being read as the title ("03月07日
// 08:15", or "Mar 07 08:15" in an interface language other than simplified
// Chinese, Korean and English), and the delete button for that weighing:
// after a confirmation and with a network, the record is deleted on the
// server first, then locally (both by the family-member service), and the
// curves are rebuilt; a failure keeps the record and says so. Delete does
// nothing until a weighing has been read. From the interface file
// "KVWeightHistoryViewController". Main thread.
class KVWeightHistoryViewController : public KVBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public KVAlertViewDelegate,
                                      public KVWeightHistoryCellDelegate {
 public:
  UI_CONTROLLER_CLASS(KVWeightHistoryViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVWeightHistoryViewController";
  static constexpr const char* kTableId = "weight.history.table";
  static constexpr const char* kTitleId = "weight.history.title";
  static constexpr const char* kBackId = "weight.history.back";
  static constexpr const char* kDeleteId = "weight.history.delete";
  static constexpr double kBarHeight = 64;
  static constexpr double kHeaderHeight = 8;

  KVWeightHistoryViewController() : KVBaseViewController(kNibName) {}
  ~KVWeightHistoryViewController() override;
  static std::shared_ptr<KVWeightHistoryViewController> initWithMemberId(const std::string& memberId);
  static std::shared_ptr<platform::ui::View> buildLayout();

  // "Mar" for 3; empty outside 1 to 12.
  static std::string monthNameForMonth(int month);
  // The title for a weighing's time in the current interface language.
  static std::string titleForDate(base::Date date);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void configDataSource();

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView&,
                                                         const platform::ui::IndexPath&) override {
    return KVWeightHistoryCell::kCellHeight;
  }
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t) override {
    return kHeaderHeight;
  }
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& tableView,
                                                                                     size_t section) override;
  void tableViewWillDisplayCellForRowAtIndexPath(platform::ui::TableView& tableView, platform::ui::TableViewCell& cell,
                                                 const platform::ui::IndexPath& indexPath) override;

  void createTimeForCurrentWeightRecord(base::Date date) override;
  void alertViewClickedButtonAtIndex(KVAlertView& alertView, long buttonIndex) override;

  void back();
  void deleteButtonAction();
  void willDeleteWeight();
  void didDeleteWeight();
  void showDeleteWeightFailureAlert();

  std::weak_ptr<platform::ui::TableView> tableView;
  std::weak_ptr<platform::ui::Label> naviLabel;
  std::string memberId;
  std::optional<KVWeightModel> model;
  std::optional<base::Date> createTime;
};
