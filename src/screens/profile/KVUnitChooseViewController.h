#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "ui/lists/KVCellMarkSource.h"
#include "ui/navigation/KVBaseViewController.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

// The units screen: distance, weight and height, one tick per section. The
// save button shows only while the choice differs from the one the screen
// opened with; saving needs the network, goes to the server first and is
// stored locally only once the server took it, then the screen closes a
// second after its success message. Back leaves without saving. Main thread.
class KVUnitChooseViewController : public KVBaseViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVUnitChooseViewController, KVBaseViewController)
  static constexpr const char* kCellIdentifier = "KVUnitChooseCellIdentifer";
  static constexpr double kRowHeight = 50;
  static constexpr double kHeaderHeight = 32;
  static constexpr double kCloseDelay = 1;
  static constexpr const char* kTableId = "units.table";
  static constexpr const char* kSaveId = "units.save";

  KVUnitChooseViewController();
  ~KVUnitChooseViewController() override;

  const std::shared_ptr<platform::ui::Button>& doneBtn() const { return doneBtn_; }
  const std::shared_ptr<platform::ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<platform::ui::Label>& titleLbl() const { return titleLbl_; }
  const std::vector<platform::ui::IndexPath>& markedAry() const { return markedAry_; }
  const std::vector<platform::ui::IndexPath>& initialMarkedAry() const { return initialMarkedAry_; }

  void onBackBtn();
  void onFinishedBtn();

  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& table) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& table, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& table, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& table,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& table, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& table,
                                                                                     size_t section) override;
  void tableViewDidSelectRowAtIndexPath(platform::ui::TableView& table, const platform::ui::IndexPath& path) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void setMark(const platform::ui::IndexPath& path, bool marked);

  std::optional<KVCellMarkSource> cellMarkSource_;
  std::vector<platform::ui::IndexPath> markedAry_;
  std::vector<platform::ui::IndexPath> initialMarkedAry_;
  std::shared_ptr<platform::ui::Button> doneBtn_;
  std::shared_ptr<platform::ui::Button> backBtn_;
  std::shared_ptr<platform::ui::TableView> tableView_;
  std::shared_ptr<platform::ui::Label> titleLbl_;
};
