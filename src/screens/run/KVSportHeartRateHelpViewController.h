#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"

// The best heart-rate range by age: an explaining text row (194 points) and a
// chart row (647 points) whose inner table lists the column titles and
// eleven ages from 20 to 70, 50 points a row; a buy button opens the first
// cached shop entry's page ("tlDiscoveryShopItem"), or an empty page without
// one. Main thread only.
class KVSportHeartRateHelpViewController : public platform::ui::ViewController,
                                           public platform::ui::TableViewDataSource,
                                           public platform::ui::TableViewDelegate {
 public:
  UI_CONTROLLER_CLASS(KVSportHeartRateHelpViewController, platform::ui::ViewController)
  static constexpr const char* kTableId = "run.heartRate.table";
  static constexpr const char* kBuyId = "run.heartRate.buy";
  static constexpr const char* kTextCell = "KVSportHeartRateHelpTextTableViewCell";
  static constexpr const char* kChartCell = "KVSportHeartRateHelpChartTableViewCell";
  static constexpr double kTextRowHeight = 194;
  static constexpr double kChartRowHeight = 647;
  static constexpr double kBuyHeight = 50;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void buyWatchButtonAction();

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;

  std::shared_ptr<platform::ui::TableView> myTableView;
  std::shared_ptr<platform::ui::Button> buyButton;
};

// The explaining text row: the range in 16 points, an example in 14.
class KVSportHeartRateHelpTextTableViewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVSportHeartRateHelpTextTableViewCell, TableViewCell)
  using TableViewCell::TableViewCell;
  void build() override;
  std::shared_ptr<platform::ui::Label> rangeLabel, exampleLabel;

 protected:
  void layoutSubviews() override;
};

// The chart row: a title over the inner table of ages and ranges.
class KVSportHeartRateHelpChartTableViewCell : public platform::ui::TableViewCell,
                                               public platform::ui::TableViewDataSource,
                                               public platform::ui::TableViewDelegate {
 public:
  UI_VIEW_CLASS(KVSportHeartRateHelpChartTableViewCell, TableViewCell)
  static constexpr double kRowHeight = 50;
  static constexpr const char* kTitleRow = "KVSportHeartRateHelpChartTextTableViewCell";
  static constexpr const char* kNumberRow = "KVSportHeartRateHelpChartNumberTableViewCell";
  using TableViewCell::TableViewCell;
  void build() override;
  // The column titles, then the eleven ages.
  static std::vector<std::pair<std::string, std::string>> rows();

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;

  std::shared_ptr<platform::ui::Label> titleLabel;
  std::shared_ptr<platform::ui::TableView> chartTable;
  std::vector<std::pair<std::string, std::string>> data;

 protected:
  void layoutSubviews() override;
};

// One chart row: age and range side by side (the titles row in grey).
class KVSportHeartRateHelpChartRowCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVSportHeartRateHelpChartRowCell, TableViewCell)
  using TableViewCell::TableViewCell;
  void build() override;
  void updateWithFirstTitleSecondTitle(const std::string& first, const std::string& second);
  std::shared_ptr<platform::ui::Label> firstLabel, secondLabel;

 protected:
  void layoutSubviews() override;
};

// The chart's first row: the column titles.
class KVSportHeartRateHelpChartTextTableViewCell : public KVSportHeartRateHelpChartRowCell {
 public:
  UI_VIEW_CLASS(KVSportHeartRateHelpChartTextTableViewCell, KVSportHeartRateHelpChartRowCell)
  using KVSportHeartRateHelpChartRowCell::KVSportHeartRateHelpChartRowCell;
};

// Every later row: an age and its range.
class KVSportHeartRateHelpChartNumberTableViewCell : public KVSportHeartRateHelpChartRowCell {
 public:
  UI_VIEW_CLASS(KVSportHeartRateHelpChartNumberTableViewCell, KVSportHeartRateHelpChartRowCell)
  using KVSportHeartRateHelpChartRowCell::KVSportHeartRateHelpChartRowCell;
};
