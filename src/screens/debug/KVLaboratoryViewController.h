#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "screens/debug/KVLaboratoryDataSource.h"

namespace platform::ui {
class Button;
}

// A laboratory list: one row per module entry, showing its title. Selecting
// a row opens the module: a nested list for "KVLaboratoryViewController",
// otherwise a controller made from the class name through the class
// registry and pushed (a name that makes no controller does nothing). Main
// thread only.
class KVLaboratoryViewController : public platform::ui::ViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVLaboratoryViewController, platform::ui::ViewController)
  static constexpr const char* kNibName = "KVLaboratoryViewController";
  static constexpr const char* kCellIdentifier = "KVLaboratoryTableViewCell";
  // Accessibility identifiers of the layout's parts.
  static constexpr const char* kTableId = "laboratory.table";
  static constexpr const char* kBackId = "laboratory.back";

  KVLaboratoryViewController() : ViewController(kNibName) {}
  static std::shared_ptr<KVLaboratoryViewController> create(KVLaboratoryModules datas = {});
  // The layout: a back button over the table.
  static std::shared_ptr<platform::ui::View> buildLayout();

  const KVLaboratoryModules& datasDic() const { return datasDic_; }
  // Copies the entries and reloads a loaded table.
  void setDatasDic(const KVLaboratoryModules& datas);

  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  void onBackBtn();

  void viewDidLoad() override;
  // The list shows its own back button in place of the navigation bar.
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& tableView,
                                        const platform::ui::IndexPath& indexPath) override;

 private:
  KVLaboratoryModules datasDic_;
  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::Button> backButton_;
};
