#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace platform::ui {
class Timer;
}

// One bar of a bar chart: its base point, full size, colour, kind and the
// span of time it stands for (minutes). Plain value.
struct KVHistogramModel {
  platform::ui::Color color = platform::ui::Color::clear();
  double startTime = 0;
  double endTime = 0;
  double placeX = 0;
  double placeY = 0;
  double width = 0;
  double height = 0;
  // 0 draws fully opaque.
  double alpha = 0;
  // 0 grows upward from placeY, 1 downward.
  uint64_t pillarDirection = 0;
  // The bar's kind, as the chart that builds it means it.
  uint64_t detailStyle = 0;
};

namespace activity {

// What both bar layers share: bar views that grow one after another, 4 pt
// every 0.005 s, on a main-loop timer that holds its layer weakly (and so
// stops when the layer is gone), with rounded corners on the free end.
// Main thread.
class HistogramBars {
 public:
  static constexpr double kMovePlace = 4;
  static constexpr double kPillarTime = 0.005;

  // A bar view's origin: (placeX, placeY - height) upward, (placeX, placeY) downward.
  static platform::ui::Point pillarPlace(const KVHistogramModel& model);
  // A bar view at its origin, the model's width, 0 high, in its colour.
  static std::shared_ptr<platform::ui::View> makePillarView(const KVHistogramModel& model);
  // (sum of heights) / step × interval.
  static double totalTime(const std::vector<KVHistogramModel>& models, double step, double interval);
  // Masks the bar to a rectangle rounded (radius 1) at its free end:
  // direction 0 the top corners, 1 the bottom ones, 2 the left, others the right.
  static void setRoundCornerDirection(platform::ui::View& bar, uint64_t direction);
  // One growth tick over the bars from `index`; answers the next index.
  static size_t growStep(const std::vector<KVHistogramModel>& models,
                         const std::vector<std::shared_ptr<platform::ui::View>>& bars, size_t index, double step);
  static void showAtOnce(const std::vector<KVHistogramModel>& models,
                         const std::vector<std::shared_ptr<platform::ui::View>>& bars);
};

// A running growth of a bar layer's bars: from the first bar, one tick every
// `interval`, until the last is full; starting again restarts it. The timer
// holds `owner` weakly and stops when the owner is gone; `models` and `bars`
// are the owner's and must live as long as it does.
class HistogramGrowth {
 public:
  void start(std::weak_ptr<void> owner, const std::vector<KVHistogramModel>* models,
             const std::vector<std::shared_ptr<platform::ui::View>>* bars, double step, double interval);
  void stop();

 private:
  std::shared_ptr<platform::ui::Timer> timer_;
  size_t index_ = 0;
};

}  // namespace activity

class KVHistogramView;

// Told about taps and slides on the day histogram's bars; every operation is
// optional (answers* says whether it is implemented).
class KVHistogramViewDelegate {
 public:
  virtual ~KVHistogramViewDelegate() = default;
  virtual bool answersTapViews() const { return false; }
  virtual bool answersTapViewSlide() const { return false; }
  virtual bool answersTapViewSlideEnd() const { return false; }
  virtual void tapViewsWithIndexsWithIndexsModels(const std::vector<std::shared_ptr<platform::ui::View>>& /*views*/,
                                                  const std::vector<size_t>& /*indexes*/,
                                                  const std::vector<KVHistogramModel>& /*models*/) {}
  virtual void tapViewSlideAtViesAtIndexWithIndexsModels(
      const std::vector<std::shared_ptr<platform::ui::View>>& /*views*/, const std::vector<size_t>& /*indexes*/,
      const std::vector<KVHistogramModel>& /*models*/) {}
  virtual void tapViewSlideEnd() {}
};

// The day histogram's bar layer: one bar view and one transparent button per
// model (the button as tall as the layer less 30 pt, styles 5 and 6 widened
// 3 pt a side, tag 100 + index), bars growing from 0, and bars that belong
// together in time selected as a group on a tap or under a sliding long
// press (0.3 s). Main thread.
class KVHistogramView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVHistogramView, View)
  static constexpr int kButtonTagBase = 100;

  static std::shared_ptr<KVHistogramView> initWithFrameDataList(const platform::ui::Rect& frame,
                                                                std::vector<KVHistogramModel> models);

  void showPillarViewWithAnimated(bool animated);
  double getPillarTotalTime() const { return totalTime_; }
  void setupPillarTimeMovePlace(double interval, double step);
  static platform::ui::Point getPillarPlaceWithChartBaseModel(const KVHistogramModel& model) {
    return activity::HistogramBars::pillarPlace(model);
  }
  // The group of each bar, by the pairing rules of the day chart's styles.
  static std::vector<std::vector<size_t>> kvDetailComputeNeedBackViewsIndexs(
      const std::vector<KVHistogramModel>& models);

  void pillarPressedUpInside(size_t index);
  void longPressedOnView(platform::ui::GestureRecognizer& recognizer);
  void restAllPillarViewColor();

  const std::vector<KVHistogramModel>& dataList() const { return dataList_; }
  const std::vector<std::shared_ptr<platform::ui::View>>& pillarViewList() const { return pillars_; }
  const std::vector<std::shared_ptr<platform::ui::View>>& pillarButtonList() const { return buttons_; }
  const std::vector<std::vector<size_t>>& backViewsIndexsArray() const { return groups_; }
  std::weak_ptr<KVHistogramViewDelegate> delegate;

 private:
  void createPillarView();
  void runPillarAction();
  void report(size_t index, bool slide);

  std::vector<KVHistogramModel> dataList_;
  std::vector<std::shared_ptr<platform::ui::View>> pillars_;
  std::vector<std::shared_ptr<platform::ui::View>> buttons_;
  std::vector<std::vector<size_t>> groups_;
  activity::HistogramGrowth growth_;
  double step_ = activity::HistogramBars::kMovePlace;
  double interval_ = activity::HistogramBars::kPillarTime;
  double totalTime_ = 0;
};
