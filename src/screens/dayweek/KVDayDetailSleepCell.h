#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"

class KVDayDetailChartSleepView;
class KVDayDetailSleepModel;
class KVDayDetailTipsView;
namespace platform::ui {
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace platform::ui

// The sleep card of a day page: the quality score (condensed demi-bold 45)
// with "(unit)" and the sentence of users beaten, the clock times of falling
// asleep and waking ("hh:mm", a negative minute counted back from
// midnight), the time asleep and the deep, light and awake minutes as
// durations, bad-sleep marks beside the time asleep (its sub-score below
// 15), deep sleep (below 3) and awake (below 10) (a score that is not a
// number marks nothing; light sleep and the bedtime have none), the stage
// chart 130 high with pop-ups and, for a night with a bad-sleep suggestion,
// its tip card ("dailydetail_sleep_icon", in the tip card's own purple)
// tipsViewHeight high from y 420. Configuring with a model first removes the
// earlier chart and tip card and hides every mark; without a model nothing
// changes. Interface file "KVDayDetailSleepCell": the data card (reuse
// identifier "KVDayDetailSleepCell", 410 high) and the empty variant (no
// reuse identifier, only noSleepDataLabel). Main thread.
class KVDayDetailSleepCell : public platform::ui::TableViewCell {
 public:
  UI_VIEW_CLASS(KVDayDetailSleepCell, TableViewCell)
  static constexpr const char* kIdentifier = "KVDayDetailSleepCell";
  static constexpr double kCardHeight = 410;
  static constexpr double kTipTop = 420;
  static constexpr double kChartHeight = 130;
  static constexpr float kDurationScoreMark = 15;
  static constexpr float kDeepScoreMark = 3;
  static constexpr float kAwakeScoreMark = 10;
  using TableViewCell::TableViewCell;

  static std::shared_ptr<platform::ui::View> buildLayout();

  void awakeFromNib();
  void localizedLabelText();
  void configeWithModel(std::shared_ptr<const KVDayDetailSleepModel> model);
  void displaySleepData(const KVDayDetailSleepModel& model);
  void displaySleepAttributedData(const KVDayDetailSleepModel& model);
  void displayBadSleepData(const KVDayDetailSleepModel& model);
  void drawSleepChartView(const std::shared_ptr<const KVDayDetailSleepModel>& model);
  void drawSleepTipsView(const KVDayDetailSleepModel& model);

  // A figure's text as the platform reads it: its 32-bit value; none when it
  // is no number.
  static std::optional<float> scoreOf(const std::string& text);

  std::shared_ptr<platform::ui::Label> sleepQualityLabel, sleepScoreLabel, sleepUnitLabel, sleepExceedPercentLabel,
      sleepStartTimeLabel, sleepStartTimeContentLabel, sleepStopTimeLabel, sleepStopTimeContentLabel, sleepAllTimeLabel,
      sleepAllTimeContentLabel, deepSleepLabel, deepSleepContentLabel, lightSleepLabel, lightSleepContentLabel,
      awakeSleepLabel, awakeSleepContentLabel, sleepTipsLabel, noSleepDataLabel;
  std::shared_ptr<platform::ui::ImageView> sleepAllTimeBadView, deepSleepBadView, awakeSleepBadView, lightSleepBadView;
  std::shared_ptr<platform::ui::LayoutConstraint> lineBeforeAwakeWidthConstraint, lineBeforelightWidthConstraint;
  std::shared_ptr<platform::ui::View> line2, lineBeforeAwake, lineBeforeLight, sleepChartView, sleepTipsView;
  std::shared_ptr<KVDayDetailChartSleepView> chartView;
  std::shared_ptr<KVDayDetailTipsView> tipsView;
  double tipsViewHeight = 0;

 protected:
  void layoutSubviews() override;
};
