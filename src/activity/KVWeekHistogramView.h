#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "activity/KVHistogramModel.h"
#include "platform/ui/View.h"

namespace platform::ui {
class ImageView;
class Label;
class Timer;
}  // namespace platform::ui

class KVHistogramViewWeek;

// What the week bar layer reports; both optional.
class KVHistogramViewWeekDelegate {
 public:
  virtual ~KVHistogramViewWeekDelegate() = default;
  virtual bool answersTapViewAtIndex() const { return false; }
  virtual bool answersTapViewUpInsideAtIndex() const { return false; }
  // A finger went down on bar `index`.
  virtual void tapViewAtIndexAtView(size_t /*index*/, const std::shared_ptr<platform::ui::View>& /*bar*/) {}
  // It was lifted inside the bar.
  virtual void tapViewUpInsideAtIndexAtView(size_t /*index*/, const std::shared_ptr<platform::ui::View>& /*bar*/) {}
};

// The week charts' bar layer: a bar view per model (sorted by placeX), each
// with a button of the model's full size as its child (tag 100 + index),
// growing one after another or shown at once. Main thread.
class KVHistogramViewWeek : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVHistogramViewWeek, View)

  static std::shared_ptr<KVHistogramViewWeek> initWithFrameDataList(const platform::ui::Rect& frame,
                                                                    std::vector<KVHistogramModel> models);
  void showPillarViewWithAnimated(bool animated);
  double getPillarTotalTime() const { return totalTime_; }
  void setupPillarTimeMovePlace(double interval, double step);

  const std::vector<KVHistogramModel>& dataList() const { return dataList_; }
  const std::vector<std::shared_ptr<platform::ui::View>>& pillarViewList() const { return pillars_; }
  std::weak_ptr<KVHistogramViewWeekDelegate> delegate;

 private:
  void pillarPressed(size_t index);
  void pillarPressedUpInside(size_t index);

  std::vector<KVHistogramModel> dataList_;
  std::vector<std::shared_ptr<platform::ui::View>> pillars_;
  activity::HistogramGrowth growth_;
  double step_ = activity::HistogramBars::kMovePlace;
  double interval_ = activity::HistogramBars::kPillarTime;
  double totalTime_ = 0;
};

// A week as seven bars, Monday to Sunday: steps (type 0) or minutes asleep
// (type 1) scaled to the full bar height H - 52 over the baseline at H - 22,
// bars at 11 + i·c + 10, c - 22 wide (c = (W - 20) / 7), at least 10 pt when
// above 0; day names under the baseline, a crown over the first tallest bar.
// A touched bar turns "F88B11" (steps) or "BF1CE3" (sleep), records
// "WeekDetailActivityChart" or "WeekDetailSleepChart" and shows its value
// for 0.8 s (its crown hides meanwhile). Lists other than 7 long are padded
// with zeros or cut; negative or not finite values count as 0. Main thread.
class KVWeekHistogramView : public platform::ui::View, public KVHistogramViewWeekDelegate {
 public:
  UI_VIEW_CLASS(KVWeekHistogramView, View)
  static constexpr int64_t kTypeSteps = 0;
  static constexpr int64_t kTypeSleep = 1;
  static constexpr double kRestoreSeconds = 0.8;
  static constexpr int kDays = 7;

  static std::shared_ptr<KVWeekHistogramView> initWithFrameAndModelArrayHistogramViewType(
      const platform::ui::Rect& frame, std::vector<double> values, int64_t type);

  void showWeekHisViewWithAnimated(bool animated);
  bool answersTapViewAtIndex() const override { return true; }
  void tapViewAtIndexAtView(size_t index, const std::shared_ptr<platform::ui::View>& bar) override;

  int64_t type = kTypeSteps;
  std::shared_ptr<KVHistogramViewWeek> histogramView;
  std::vector<std::string> dateNameArray;
  std::vector<std::shared_ptr<platform::ui::Label>> detailNumLabelArray;
  std::vector<std::shared_ptr<platform::ui::Label>> dayNameLabels;
  std::shared_ptr<platform::ui::ImageView> maxHeightImageView;
  size_t maxHeightIndex = 0;
  double maxHeight = 0;
  double centerY = 0;
  double pillarInterval = 11;
  platform::ui::Color histogramColor = platform::ui::Color::clear();
  std::shared_ptr<platform::ui::View> darkLineView;

 private:
  void build(const std::vector<double>& values);
};
