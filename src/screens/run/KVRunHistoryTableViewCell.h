#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

struct KVSportRunSummaryItem;

// The older design of a run row, with the run's sync state as a coloured
// badge. Built but registered nowhere: the history shows
// KVSportHistoryTableViewCell. Main thread only; made with TableViewCell::make.
class KVRunHistoryTableViewCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVRunHistoryTableViewCell, TableViewCell)
  using TableViewCell::TableViewCell;

  void updateWithItem(const KVSportRunSummaryItem& item);
  // 0 "未上传云端", 1 "概要和详情", 2 "已上传云端", 3 "本地仅概要"; others change nothing.
  void setFsSyncState(int64_t state);
  // 0 hides the badge; 1 "新上传云端", 2 "新云端下载", 3 "新云端删除"; others change nothing.
  void setFsNewSyncState(int64_t state);
  void fsExportButtonPressed() {}

  std::shared_ptr<platform::ui::Label> startTimeLabel;
  std::shared_ptr<platform::ui::ImageView> syncIconImageView;
  std::shared_ptr<platform::ui::Label> syncStatusLabel, distanceLabel, unitLabel, spentTimeLabel, avgPaceLabel,
      fsSyncStateLabel;
  std::shared_ptr<platform::ui::View> bottomSeporator;
  std::shared_ptr<platform::ui::Button> fsExportDataButton;

 protected:
  void build() override;
  void layoutSubviews() override;

 private:
  void badge(const char* text, const platform::ui::Color& colour);
};
