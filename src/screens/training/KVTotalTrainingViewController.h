#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "screens/training/KVTotalTrainingCell.h"
#include "screens/training/KVTrainingSelectView.h"
#include "screens/training/detail/CellListPage.h"
#include "training/KVTrainingModel.h"
#include "ui/navigation/KVBaseViewController.h"

// The whole catalogue of trainings under the filter bar (body part,
// difficulty, suitable gender). It shows the cached catalogue until the
// load of this visit lands (then cached), and the filters work on the
// catalogue shown, again after a load; the table shows the filtered list,
// so the no-result view lies over an empty table. Each visit starts with
// the three "不限" filters and forgets the remembered rows. A row opens the
// training's detail. From the interface file "KVTotalTrainingViewController".
// Main thread.
class KVTotalTrainingViewController
    : public screens::training::detail::CellListPage<KVTotalTrainingViewController, KVTotalTrainingCell> {
 public:
  UI_CONTROLLER_CLASS(KVTotalTrainingViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVTotalTrainingViewController";
  static constexpr const char* kTableId = "totalTraining.table";
  static constexpr const char* kNoResultId = "totalTraining.noResult";
  static constexpr const char* kBackId = "totalTraining.back";
  static constexpr double kRowHeight = 160;
  static constexpr double kBarTop = 64;
  static constexpr double kBarHeight = 36;

  // The filters' values in order, the first putting no restriction.
  static const std::vector<std::vector<std::string>>& filterValues();
  // Whether a training passes the three titles (a title starting with
  // "不限" restricts nothing).
  static bool passes(const KVTrainingModel& model, const std::vector<std::string>& titles);

  KVTotalTrainingViewController() : CellListPage(kNibName) {}
  ~KVTotalTrainingViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void createUI();
  void setUpArray();
  void loadData();
  void updateResultDataSource();
  void backBtnClicked();

  // The catalogue of the load of this visit (empty until it landed).
  std::vector<KVTrainingModel> dataArray;
  // The filtered list the table shows.
  std::vector<KVTrainingModel> resultDataArray;
  std::weak_ptr<platform::ui::TableView> trainingTabView;
  std::weak_ptr<platform::ui::View> noResultView;
  std::shared_ptr<KVTrainingSelectView> sortView;
  std::vector<std::vector<std::string>> menuArray;

 private:
  friend CellListPage;
  size_t rowCount() const { return resultDataArray.size(); }
  void fillCell(KVTotalTrainingCell& cell, const platform::ui::IndexPath& indexPath) const;
  void openRow(size_t row);
  // What the filters work on: the loaded catalogue, else the cached one.
  const std::vector<KVTrainingModel>& catalogue() const { return loaded_ ? dataArray : cached_; }
  std::vector<std::string> titles() const;

  std::vector<KVTrainingModel> cached_;
  bool loaded_ = false;
  std::optional<base::ObserverToken> updateObserver_;
};
