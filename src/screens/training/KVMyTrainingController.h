#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/TableView.h"
#include "screens/training/KVMyTrainingCell.h"
#include "screens/training/KVTrainingScreenInputs.h"
#include "screens/training/detail/CellListPage.h"
#include "training/KVMyTrainingModel.h"
#include "training/KVTrainingCenterModel.h"
#include "ui/navigation/KVBaseViewController.h"

// All the trainings the user did, as the centre gave them, converted once.
// A row opens the training's detail; swiping one deletes it: the server
// hides it from the user's history first, then the row goes; the last one
// leaves the no-cell view. From the interface file "KVMyTrainingController".
// Main thread.
class KVMyTrainingController : public screens::training::detail::CellListPage<KVMyTrainingController, KVMyTrainingCell>,
                               public KVMyTrainingScreen {
 public:
  UI_CONTROLLER_CLASS(KVMyTrainingController, KVBaseViewController)
  static constexpr const char* kNibName = "KVMyTrainingController";
  static constexpr const char* kTableId = "myTrainings.table";
  static constexpr const char* kNoCellId = "myTrainings.noCell";
  static constexpr const char* kBackId = "myTrainings.back";
  static constexpr double kRowHeight = 125;
  static constexpr double kTopInset = -20;

  KVMyTrainingController() : CellListPage(kNibName) {}
  ~KVMyTrainingController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setCellArray(const std::vector<KVTrainingCenterModel>& cellArray) override { this->cellArray = cellArray; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void loadData();
  void backButtonClicked();

  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView&, size_t) override { return 0; }
  std::optional<double> tableViewHeightForFooterInSection(platform::ui::TableView&, size_t) override { return 0; }
  std::optional<platform::ui::TableViewCellEditingStyle> tableViewEditingStyleForRowAtIndexPath(
      platform::ui::TableView&, const platform::ui::IndexPath&) override {
    return platform::ui::TableViewCellEditingStyle::remove;
  }
  void tableViewCommitEditingStyleForRowAtIndexPath(platform::ui::TableView& tableView,
                                                    platform::ui::TableViewCellEditingStyle style,
                                                    const platform::ui::IndexPath& indexPath) override;
  bool implementsCommitEditingStyle() const override { return true; }

  std::vector<KVTrainingCenterModel> cellArray;
  // Made once from cellArray.
  std::optional<std::vector<KVMyTrainingModel>> cells;
  std::weak_ptr<platform::ui::TableView> tableView;
  std::weak_ptr<platform::ui::View> noCellView;

 private:
  friend CellListPage;
  size_t rowCount() const { return cells ? cells->size() : 0; }
  void fillCell(KVMyTrainingCell& cell, const platform::ui::IndexPath& indexPath) const;
  void openRow(size_t row);
};
