#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

class KVWeekDetailTabModel;
class KVWeekHistogramView;
class KVWeekModel;
namespace platform::ui {
class Button;
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// What a week page reports to its screen; the page sends each operation
// only to a delegate that answers it.
class KVWeekCollectionCellDelegate {
 public:
  virtual ~KVWeekCollectionCellDelegate() = default;
  virtual bool answersRefreshData() const { return true; }
  virtual bool answersStepsShareButtonTouch() const { return true; }
  virtual bool answersSleepShareButtonTouch() const { return true; }
  // Retry the week shown.
  virtual void refreshData() = 0;
  virtual void stepsShareButtonTouch() = 0;
  virtual void sleepShareButtonTouch() = 0;
};

// A tab of a week page: type 0 steps, 1 sleep. The title and icon, three
// captions with their values (attributed, 19 pt), the share button
// ("dayDetail_share") and the week's bar chart, made anew at each drawing
// (x 10, y 62, screen width - 20 wide, 158 high on a 5.5-inch phone and 132
// elsewhere, then pinned by constraints to 152 high); the separator at its
// foot. Captions take the 11-point system font outside simplified Chinese
// on 3.5- and 4-inch phones. Interface file "KVWeekDetailTabCell" (its reuse
// identifier). Main thread.
class KVWeekDetailTabCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVWeekDetailTabCell, TableViewCell)
  static constexpr const char* kIdentifier = "KVWeekDetailTabCell";
  static constexpr double kChartTop = 62;
  static constexpr double kPinnedChartHeight = 152;
  using TableViewCell::TableViewCell;

  static std::shared_ptr<platform::ui::View> buildLayout();
  static double chartHeight();

  void awakeFromNib();
  void drawView();
  void setDataWithModel(const KVWeekDetailTabModel& model);

  int64_t type = 0;
  std::shared_ptr<const KVWeekModel> weekModel;
  std::shared_ptr<platform::ui::Label> titleLabel, leftTitleLabel, middleTitleLabel, rightTitleLabel, leftTextLabel,
      middleTextLabel, rightTextLabel;
  std::shared_ptr<platform::ui::ImageView> titleImageView;
  std::shared_ptr<platform::ui::Button> shareButton;
  std::shared_ptr<platform::ui::View> bottomView;
  std::shared_ptr<KVWeekHistogramView> weekHisView;
  // What the share button does: set by the page for the tab the row shows.
  std::function<void()> shareAction;

 protected:
  void layoutSubviews() override;

 private:
  std::vector<std::shared_ptr<platform::ui::LayoutConstraint>> chartConstraints_;
};

// A page of the week screen, in one of four states chosen at every drawing
// from its model's kind: data (0: the two tab rows; a week whose steps,
// distance and kcal are all exactly 0 shows no data instead), no data (1),
// failed (2, or any kind outside 0 to 3: the failed overlay with its retry)
// and loading (3: with a network the HUD's spinner "public_loading" and the
// loading overlay; without one the HUD's error "public_netError" and the
// overlays as they were). Every drawing first dismisses the one HUD. Rows
// are 290 points high on a 5.5-inch phone and 255 elsewhere; the page table
// scrolls only on 3.5- and 4-inch phones. Interface file
// "KVWeekDetailCollectionCell" (its reuse identifier). Main thread.
class KVWeekDetailCollectionCell : public platform::ui::CollectionViewCell,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate {
 public:
  UI_VIEW_CLASS(KVWeekDetailCollectionCell, CollectionViewCell)
  static constexpr const char* kIdentifier = "KVWeekDetailCollectionCell";
  using CollectionViewCell::CollectionViewCell;

  static std::shared_ptr<platform::ui::View> buildLayout();
  static double rowHeight();

  void awakeFromNib();
  void drawCollectionViewCell();
  void refreshButtonTouch();
  void stepsShareButtonTouch();
  void sleepShareButtonTouch();

  size_t tableViewNumberOfRowsInSection(platform::ui::TableView& tableView, size_t section) override;
  std::shared_ptr<platform::ui::TableViewCell> tableViewCellForRowAtIndexPath(
      platform::ui::TableView& tableView, const platform::ui::IndexPath& path) override;
  std::optional<double> tableViewHeightForRowAtIndexPath(platform::ui::TableView& tableView,
                                                         const platform::ui::IndexPath& path) override;

  std::shared_ptr<const KVWeekModel> weekModel;
  std::weak_ptr<KVWeekCollectionCellDelegate> delegate;
  std::shared_ptr<platform::ui::TableView> detailTableView;
  std::shared_ptr<platform::ui::View> loadingView, emptyView, loadFaileView, promptView, tableCenterView;
  std::shared_ptr<platform::ui::Button> refreshButton;

 protected:
  void layoutSubviews() override;

 private:
  void showLoading();
};
