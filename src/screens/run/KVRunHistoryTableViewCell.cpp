/*
 * Builds the row's labels, icon, separator and button once in code, places them by frame on each
 * layout pass, and fills them from a run summary. The frames derive from the content view's size,
 * so the row adapts to the table's width. Filling the row and setting its badge are separate
 * steps: updateWithItem leaves the badge alone, and the two state setters share one label, so the
 * later call wins.
 */
#include "screens/run/KVRunHistoryTableViewCell.h"

#include "screens/run/KVRunUnitManager.h"
#include "screens/run/KVSportHistoryTableViewCell.h"
#include "screens/run/detail/DeleteBin.h"
#include "screens/run/detail/RunLook.h"
#include "sport/KVSportRunItem.h"
#include "sport/KVSportUnitsTool.h"

using platform::ui::Color;
using platform::ui::Rect;

void KVRunHistoryTableViewCell::build() {
  TableViewCell::build();
  const auto& content = contentView();
  // Iterates over the addresses of the shared_ptr members, so the assignment fills the members
  // themselves rather than copies.
  for (auto* label : {&startTimeLabel, &syncStatusLabel, &distanceLabel, &unitLabel, &spentTimeLabel, &avgPaceLabel,
                      &fsSyncStateLabel}) {
    *label = platform::ui::Label::create();
    (*label)->setFont(platform::ui::Font::systemFontOfSize(13));
    content->addSubview(*label);
  }
  // The badge has no text or colour until badge() gives it both and reveals it, so it must start
  // hidden.
  fsSyncStateLabel->setHidden(true);
  fsSyncStateLabel->setTextColor(Color::white());
  syncIconImageView = platform::ui::ImageView::create();
  syncIconImageView->setImage(screens::run::detail::image("run_result_attention_icon"));
  content->addSubview(syncIconImageView);
  bottomSeporator = platform::ui::View::create();
  bottomSeporator->setBackgroundColor(Color{0.827, 0.827, 0.827, 1});
  content->addSubview(bottomSeporator);
  fsExportDataButton = platform::ui::Button::create();
  content->addSubview(fsExportDataButton);
  unitLabel->setText(KVRunUnitManager::getCurrentDistanceUnit());
  syncStatusLabel->setText(screens::run::detail::runText("run_history_lbl_unsynced"));
}

void KVRunHistoryTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const platform::ui::Size box = contentView()->bounds().size;
  startTimeLabel->setFrame(Rect::make(16, 8, box.width / 2, 18));
  syncIconImageView->setFrame(Rect::make(box.width - 110, 10, 14, 14));
  syncStatusLabel->setFrame(Rect::make(box.width - 92, 8, 80, 18));
  fsSyncStateLabel->setFrame(Rect::make(box.width / 2, 8, 80, 18));
  distanceLabel->setFrame(Rect::make(16, 32, box.width / 3, 24));
  unitLabel->setFrame(Rect::make(16, 56, box.width / 3, 16));
  // The lower line is three columns of a third each. At a width of 375 they start at 16, 141 and
  // 266; the last gives up 16 points of width, so it ends at 375 and not beyond the edge.
  spentTimeLabel->setFrame(Rect::make(16 + box.width / 3, 36, box.width / 3, 20));
  avgPaceLabel->setFrame(Rect::make(16 + 2 * box.width / 3, 36, box.width / 3 - 16, 20));
  bottomSeporator->setFrame(Rect::make(0, box.height - 0.5, box.width, 0.5));
  screens::run::detail::coverDeleteButtonWithBin(*this);
}

void KVRunHistoryTableViewCell::updateWithItem(const KVSportRunSummaryItem& item) {
  // Both views are set for synced and unsynced runs alike, so a row that is filled again with
  // another run loses the earlier run's marker.
  syncStatusLabel->setHidden(item.isSynced);
  syncIconImageView->setHidden(item.isSynced);
  startTimeLabel->setText(KVSportHistoryTableViewCell::startTimeText(item.trackId));
  distanceLabel->setText(KVSportUnitsTool::distanceStringByMeter(item.dis));
  // A negative duration is shown as zero.
  spentTimeLabel->setText(KVSportUnitsTool::spentTimeStringByTime(std::max(item.run_time, 0)));
  avgPaceLabel->setText(KVSportUnitsTool::paceStringByAveragePace(item.avg_pace));
}

void KVRunHistoryTableViewCell::badge(const char* text, const Color& colour) {
  fsSyncStateLabel->setHidden(false);
  fsSyncStateLabel->setText(text);
  fsSyncStateLabel->setBackgroundColor(colour);
}

// No state here hides the badge; only setFsNewSyncState(0) does that.
void KVRunHistoryTableViewCell::setFsSyncState(int64_t state) {
  switch (state) {
    case 0:
      return badge("未上传云端", {0.839, 0.302, 0.365, 1});
    case 1:
      return badge("概要和详情", {0.016, 0.235, 0.129, 1});
    case 2:
      return badge("已上传云端", {0.631, 0.714, 0.294, 1});
    case 3:
      return badge("本地仅概要", {0.2, 0.592, 0.294, 1});
    default:
      return;
  }
}

void KVRunHistoryTableViewCell::setFsNewSyncState(int64_t state) {
  switch (state) {
    case 0:
      fsSyncStateLabel->setHidden(true);
      return;
    case 1:
      return badge("新上传云端", {0.298, 0.851, 0.392, 1});
    case 2:
      return badge("新云端下载", {0, 0.478, 1, 1});
    case 3:
      return badge("新云端删除", {1, 0.231, 0.188, 1});
    default:
      return;
  }
}
