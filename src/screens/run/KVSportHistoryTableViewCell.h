#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableViewCell.h"

struct KVSportRunSummaryItem;

// The run history's row of one run: type icon and name, start date in the
// user's clock style, a source marker (watch run, or a phone run not yet
// synchronised), distance with its unit, time and pace. A swiped row shows a
// white bin over its delete button. From the interface file
// "KVSportHistoryTableViewCell". Main thread only.
class KVSportHistoryTableViewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVSportHistoryTableViewCell, TableViewCell)
  static constexpr const char* kNibName = "KVSportHistoryTableViewCell";
  static constexpr double kRowHeight = 88;

  using TableViewCell::TableViewCell;
  // A row from the interface file (reuse identifier kNibName), its outlets
  // connected; null when the file is missing.
  static std::shared_ptr<KVSportHistoryTableViewCell> fromNib();
  static std::shared_ptr<platform::ui::View> buildLayout();

  void awakeFromNib();
  void updateWithItem(const KVSportRunSummaryItem& item);
  // The start of a run as the rows show it, in the user's clock style.
  static std::string startTimeText(int64_t trackId);

  std::weak_ptr<platform::ui::ImageView> runTypeImageView;
  std::weak_ptr<platform::ui::Label> runTypeLabel, dateLabel;
  std::weak_ptr<platform::ui::ImageView> sourceImageView;
  std::weak_ptr<platform::ui::Label> sourceLabel, distanceLabel, unitLabel, consumeTimeLabel, paceLabel;
  std::weak_ptr<platform::ui::LayoutConstraint> runtypeVerticalConstraint;

 protected:
  void build() override;
  void layoutSubviews() override;
};
