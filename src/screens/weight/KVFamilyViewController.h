#pragma once

#include <memory>
#include <optional>

#include "platform/ui/TableView.h"
#include "screens/weight/KVFamilyCellModelFactory.h"
#include "ui/navigation/KVBaseViewController.h"

// The family list: one row per member (72 points) in creation order, then
// the add row (50 points), under a 16-point section header. A member row
// opens the member editor in edit mode, the add row in add mode unless the
// family is full (16 rows or more: "家庭成员已满", nothing opens). The rows
// are rebuilt on "RefreshFamilyMemberList" and "NewMemberAddSuccessed" from
// load until release. From the interface file "KVFamilyViewController".
// Main thread.
class KVFamilyViewController : public KVBaseViewController,
                               public platform::ui::TableViewDataSource,
                               public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVFamilyViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVFamilyViewController";
  static constexpr const char* kTableId = "family.table";
  static constexpr const char* kBackId = "family.back";
  static constexpr const char* kTitleId = "family.title";
  static constexpr const char* kFullText = "家庭成员已满";
  static constexpr size_t kFullRows = 16;
  static constexpr double kHeaderHeight = 16;
  static constexpr double kMemberRowHeight = 72;
  static constexpr double kAddRowHeight = 50;
  static constexpr double kBarHeight = 64;

  KVFamilyViewController() : KVBaseViewController(kNibName) {}
  ~KVFamilyViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void back();
  void refreshMemberList();
  const KVFamilyCellModelFactory::Models& dataSource() const { return dataSource_; }

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& indexPath) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t) override {
    return kHeaderHeight;
  }
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& indexPath) override;

  std::weak_ptr<platform::ui::TableView> tableView;

 private:
  void push(const std::shared_ptr<platform::ui::ViewController>& screen);

  KVFamilyCellModelFactory::Models dataSource_;
};
