#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "screens/training/KVTrainingCenterTableViewCell.h"
#include "screens/training/KVTrainingScreenInputs.h"
#include "screens/training/detail/CellListPage.h"
#include "training/KVTrainingCenterModel.h"
#include "ui/navigation/KVBaseViewController.h"

// The trainings of one hot topic: the copy cached under
// "hotTopicDetailData<topic>" from the moment the view loads, then the
// server's, which replaces the cache. The load starts when the topic is set
// (before the view exists) and only with a network; its table reload is
// posted to the main queue. A row opens the training's detail. From the
// interface file "KVHotTopicsViewController". Main thread.
class KVHotTopicsViewController
    : public screens::training::detail::CellListPage<KVHotTopicsViewController, KVTrainingCenterTableViewCell>,
      public KVHotTopicsScreen {
 public:
  UI_CONTROLLER_CLASS(KVHotTopicsViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVHotTopicsViewController";
  static constexpr const char* kTableId = "hotTopics.table";
  static constexpr const char* kTitleId = "hotTopics.title";
  static constexpr const char* kBackId = "hotTopics.back";
  static constexpr double kRowHeight = 125;

  KVHotTopicsViewController() : CellListPage(kNibName) {}
  ~KVHotTopicsViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void setTrainingId(const std::string& trainingId) override;
  void setNameTitle(const std::string& nameTitle) override { this->nameTitle = nameTitle; }
  // The topic's cache key.
  std::string cacheKey() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void backClick();

  std::string nameTitle;
  std::string trainingId;
  std::vector<KVTrainingCenterModel> dataArray;
  std::weak_ptr<platform::ui::Label> titleLabel;
  std::weak_ptr<platform::ui::TableView> tableView;

 private:
  friend CellListPage;
  size_t rowCount() const { return dataArray.size(); }
  void fillCell(KVTrainingCenterTableViewCell& cell, const platform::ui::IndexPath& indexPath) const;
  void openRow(size_t row);
};
