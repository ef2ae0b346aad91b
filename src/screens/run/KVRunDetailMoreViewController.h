#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Json.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "social/ZRSocialHandlerProtocol.h"
#include "sport/KVSportRunItem.h"
#include "ui/navigation/KVBaseViewController.h"

// A split row: its number with the unit, the split's pace and the time run
// so far. From the interface file "KVRunDetailMoreTableViewCell".
class KVRunDetailMoreTableViewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVRunDetailMoreTableViewCell, TableViewCell)
  static constexpr const char* kNibName = "KVRunDetailMoreTableViewCell";
  using TableViewCell::TableViewCell;
  static std::shared_ptr<platform::ui::View> buildLayout();
  // A row from the interface file, its outlets connected; null when missing.
  static std::shared_ptr<KVRunDetailMoreTableViewCell> fromNib();
  // Row `row` (from 0) showing a split's "time" and "totalTime".
  void updateWithSplitRow(const base::json& split, size_t row);

  std::weak_ptr<platform::ui::Label> indexContent, unitLabel, paceContent, spentTimeContent, speedContent;
  std::weak_ptr<platform::ui::View> bottomSeparator;
  double bottomSeparatorHeightConstraint = 0.5;

 protected:
  void build() override;
  void layoutSubviews() override;
};

// The column titles over the splits; its view is the table's section header.
// From the interface file "KVRunDetailMoreTableViewHeader".
class KVRunDetailMoreTableViewHeader : public platform::ui::ViewController {
 public:
  UI_CONTROLLER_CLASS(KVRunDetailMoreTableViewHeader, platform::ui::ViewController)
  static constexpr const char* kNibName = "KVRunDetailMoreTableViewHeader";
  KVRunDetailMoreTableViewHeader() : ViewController(kNibName) {}
  static std::shared_ptr<platform::ui::View> buildLayout();
  void viewDidLoad() override;

  std::weak_ptr<platform::ui::Label> distanceTitle, spentTimeTitle, paceTitle;
  std::weak_ptr<platform::ui::View> bottomSeparator;
  double bottomSeparatorHeightConstraint = 0.5;
};

// The splits of one finished run, a row per whole kilometre or mile (the
// user's unit), under the run's average and best split pace; shares a
// picture of the whole page, every row laid out, with two footer lines.
// From the interface file "KVRunDetailMoreViewController". Main thread only.
class KVRunDetailMoreViewController : public KVBaseViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public ZRSocialShareImageProtocol {
 public:
  UI_CONTROLLER_CLASS(KVRunDetailMoreViewController, KVBaseViewController)
  static constexpr const char* kNibName = "KVRunDetailMoreViewController";
  static constexpr double kRowHeight = 73;
  static constexpr double kHeaderHeight = 32;
  static constexpr double kNavigationHeight = 64;
  static constexpr double kFooterFontSize = 12;
  // Past this many points a side the shared picture is scaled down to fit.
  static constexpr double kMaxImageSide = 16384;
  static constexpr const char* kShareTitle = "Tarlina";
  static constexpr const char* kTopId = "run.splits.top";
  static constexpr const char* kTitleId = "run.splits.title";
  static constexpr const char* kAvgTitleId = "run.splits.avgTitle";
  static constexpr const char* kAveragePaceId = "run.splits.averagePace";
  static constexpr const char* kHighTitleId = "run.splits.highTitle";
  static constexpr const char* kBestPaceId = "run.splits.bestPace";
  static constexpr const char* kTableId = "run.splits.table";
  static constexpr const char* kBackId = "run.splits.back";
  static constexpr const char* kShareId = "run.splits.share";

  KVRunDetailMoreViewController() : KVBaseViewController(kNibName) {}
  ~KVRunDetailMoreViewController() override;
  static std::shared_ptr<platform::ui::View> buildLayout();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void onBackBtn();
  void onShareBtn();
  void calculation();
  // Composes destineImage; false (and no picture) when it cannot be drawn.
  bool combineImges();
  std::string getTrackTime() const;
  static std::string getCurrentTime();
  static std::string valideDateString(long value);
  // The splits of a split text in the distance `metres` allows: whole units
  // fewer than the splits drop the last, unfinished one (only one).
  static std::vector<base::json> splitsForDistance(const std::optional<std::string>& splitText, double metres);
  // The smallest positive "time"; 0 when none.
  static int64_t bestSplitTime(const std::vector<base::json>& splits);

  std::optional<size_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForHeaderInSection(platform::ui::TableView& tableView, size_t section) override;
  std::optional<std::shared_ptr<platform::ui::View>> tableViewViewForHeaderInSection(platform::ui::TableView& tableView,
                                                                                     size_t section) override;

  std::string zrShareImageWithTitle() override { return kShareTitle; }
  std::optional<base::Bytes> zrShareImageWithImageData() override;
  std::string zrShareImageWithDescription() override { return {}; }
  std::string zrShareImageWithWebpageUrl() override;

  std::shared_ptr<KVSportRunDetailItem> detailItem;
  std::optional<KVSportRunSummaryItem> summaryItem;
  std::vector<base::json> dataArray;
  std::shared_ptr<KVRunDetailMoreTableViewHeader> tableViewHeader;
  std::shared_ptr<const platform::graphics::Image> destineImage;

  std::weak_ptr<platform::ui::View> topView;
  std::weak_ptr<platform::ui::Label> titleLbl, avgTitleLbl, averagePaceLbl, highTitleLbl, bestPaceLbl;
  std::weak_ptr<platform::ui::TableView> tableView;

 private:
  std::shared_ptr<platform::ui::Layer> topGradient_;
};
