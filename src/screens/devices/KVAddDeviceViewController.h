#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/TableView.h"
#include "screens/devices/KVMyDevicesCellModel.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The kinds of device the application looks after, the band and the sports
// watch, leading to the band settings screen or the watch guide; view type 2
// marks those already bound and drops the header and footer. The rows are
// built again each time the page shows. With the simplified-Chinese
// interface a bottom button leads to the device introduction page. Created
// plainly (view type 0) or with setViewType; views from the interface file
// "KVAddDeviceViewController". Main thread only.
class KVAddDeviceViewController : public KVBaseViewController,
                                  public platform::ui::TableViewDataSource,
                                  public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVAddDeviceViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVAddDeviceViewController";
  static constexpr const char* kCellIdentifier = "AddDeviceCell";
  enum ViewType : int64_t { kViewTypePlain = 0, kViewTypeCompact = 2 };
  static constexpr long kDetailTag = 1;
  static constexpr double kRowHeight = 80;
  static constexpr double kHeaderHeight = 45;
  static constexpr double kBottomHeight = 80;
  // Accessibility identifiers of the interface file's parts.
  static constexpr const char* kNavigationId = "addDevice.navigation";
  static constexpr const char* kTitleId = "addDevice.title";
  static constexpr const char* kBackId = "addDevice.back";
  static constexpr const char* kTableId = "addDevice.table";
  static constexpr const char* kBottomViewId = "addDevice.bottom";
  static constexpr const char* kSupportButtonId = "addDevice.support";
  static constexpr const char* kHeaderLabelId = "addDevice.headerLabel";
  static constexpr const char* kFooterLabelId = "addDevice.footerLabel";

  KVAddDeviceViewController() : KVBaseViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();

  int64_t viewType() const { return viewType_; }
  void setViewType(int64_t type) { viewType_ = type; }
  const std::vector<KVMyDevicesCellModelFactory::Row>& dataSource() const { return dataSource_; }
  // The table's distance above the bottom: 80 with the bottom button, else 0.
  double tableViewBottomConstraint() const { return tableViewBottomConstraint_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;

  void back();
  void supportDevice();

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& tableView,
                                                                                     size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForFooterInSection(platform::ui::TableView& tableView,
                                                                                     size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& path) override;

  // Outlets.
  std::shared_ptr<platform::ui::TableView> tableView;
  std::shared_ptr<platform::ui::View> bottomButtonView, navigationContainer;
  std::shared_ptr<platform::ui::Button> supportButton, backButton;

 private:
  // The top inset and the two rows, then a reload.
  void rebuildRows();

  int64_t viewType_ = kViewTypePlain;
  std::vector<KVMyDevicesCellModelFactory::Row> dataSource_;
  double tableViewBottomConstraint_ = 0;
};
