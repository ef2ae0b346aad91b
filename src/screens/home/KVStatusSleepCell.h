#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TableViewCell.h"

class KVDayDetailChartSleepView;
class KVStatusCellModel;
namespace platform::ui {
class Label;
}

// Last night's sleep card on the home timeline: the sleep window, a sentence
// on the night's quality and the compact stage chart; or, for a night
// without sleep (no minutes asleep, or no stages), the empty state (the text
// "status_sleep_empty" over the chart's floor) with the other views dimmed to
// 0.2 and the title "public_lastSleep". Each
// configuration replaces the chart. Interface file "KVStatusSleepCell" (the
// reuse identifier); 128 pt high. Main thread.
class KVStatusSleepCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVStatusSleepCell, TableViewCell)
  static constexpr const char* kIdentifier = "KVStatusSleepCell";
  // Shown without a table lookup for a score outside 1 to 100.
  static constexpr const char* kScoreError = "睡眠指数错误";

  static std::shared_ptr<platform::ui::View> buildLayout();

  void awakeFromNib() {}
  void configureWithModel(const KVStatusCellModel& model);
  // 90-100 "sleepVeryWell", 80-89 "sleepWell", 60-79 "sleepGenerally",
  // 1-59 "sleepNotWell" (texts), else kScoreError.
  static std::string sleepDescriptionWithSleepScore(int64_t score);

  std::shared_ptr<platform::ui::Label> startTImeLabel, endTimeLabel, sleepTitle, emptyLabel;
  std::shared_ptr<platform::ui::View> sleepViewContainer, emptyView;
  std::vector<std::shared_ptr<platform::ui::View>> ViewsShouldHiddenWhenEmpty;
  std::shared_ptr<KVDayDetailChartSleepView> sleepView;

  using TableViewCell::TableViewCell;

 protected:
  void layoutSubviews() override;

 private:
  std::shared_ptr<platform::ui::View> emptyRule_;
};
