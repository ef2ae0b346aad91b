#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Path.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

class CStageView;
class KVDayDetailSleepModel;
namespace platform::ui {
class GestureRecognizer;
}

// Told when a stage bar is touched.
class CStageViewDelegate {
 public:
  virtual ~CStageViewDelegate() = default;
  virtual void cStageViewSelectedInViewAtIndexWithTageMode(CStageView& view, int64_t index, int64_t mode) = 0;
};

// One bar of a stage chart: a coloured inner bar, bottom-aligned, over the
// bar's own "FAFAFA" background. Stage bars have indices 0, 1, ...; the end
// caps -1 (left) and -2 (right). A touch tells the delegate, if any.
class CStageView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(CStageView, View)
  static constexpr int64_t kNoMode = -99;
  static constexpr int64_t kLeftCap = -1;
  static constexpr int64_t kRightCap = -2;
  static constexpr int64_t kStageTypeSleep = 1;
  static constexpr int64_t kStageTypeSteps = 2;

  static std::shared_ptr<CStageView> initWithFrame(const platform::ui::Rect& frame);

  void setBarViewColor(std::optional<platform::ui::Color> color);
  // The inner bar h high, at the bar's bottom, same x and width.
  void updateBarViewHeight(double height);
  void touchesBegan(const std::vector<platform::ui::Touch>& touches) override;

  float yVal() const { return yVal_; }
  int64_t index = 0;
  int64_t mode = kNoMode;
  int64_t stageType = kStageTypeSleep;
  std::weak_ptr<CStageViewDelegate> delegate;
  std::shared_ptr<platform::ui::View> barView;
  // The shadow's outline as the chart last set it (the bounds widened 4 pt
  // left and right); the renderer draws the layer's own shadow.
  platform::graphics::Path shadowPath;

 private:
  float yVal_ = 0;
};

// Base of the day charts.
class KVDayDetailChartBase : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVDayDetailChartBase, View)
  using View::View;
};

// One night as bottom-aligned bars, one per stage of the sleep model's
// sleepArray: widths follow the spans (a span below 7, a stop before its
// start included, counts as 6) over the width from 16 to W - 16, heights and
// colours the stage (0 light "9348DC", 1 deep "7D23D4", 2 awake "C55AFD";
// another code gets no colour), with end caps of the first and last stage to
// the edges, which take no touches. Interactive (the day card): heights 70,
// 50, 90; a tap highlights a bar with its pop-up for 1 s; a long press
// (0.3 s) slides the highlight and the pop-up, 35 pt above the chart, from
// bar to bar. Compact (home cards): heights 36, 24, 48, and no touches. A
// model without stages draws nothing. Main thread.
class KVDayDetailChartSleepView : public KVDayDetailChartBase, public CStageViewDelegate {
 public:
  UI_VIEW_CLASS(KVDayDetailChartSleepView, KVDayDetailChartBase)
  static constexpr double kCapWidth = 16;
  static constexpr double kMinimumSpan = 7;
  static constexpr double kCountedShortSpan = 6;
  static constexpr double kPopOffset = -35;
  static constexpr double kUnselectDelay = 1;
  static constexpr double kLongPressSeconds = 0.3;

  static std::shared_ptr<KVDayDetailChartSleepView> initWithFrameWithSleepDataPopSleepDetailEnable(
      const platform::ui::Rect& frame, std::shared_ptr<const KVDayDetailSleepModel> model, bool popSleepDetailEnable);

  // The colour of a stage code (none for others); sets the bar's shadow for
  // the known codes and, when selected, brings it forward (the first and last
  // stage bars go behind their siblings instead).
  std::optional<platform::ui::Color> colorForStageModeSelected(CStageView& bar, int64_t mode, bool selected);
  // The bar's shadow: dark around a selected bar (darker for deep sleep,
  // stage code 1), clear otherwise; its outline the bounds widened 4 pt left
  // and right.
  static void addShadowToViewSelectedSleeoMode(CStageView& bar, bool selected, int64_t sleeoMode);
  void showPopViewWithTageViewAutoHide(int64_t index, CStageView& bar, bool autoHide);
  void hidePopView();
  platform::ui::Rect rectForItemWithIndex(int64_t mode, int64_t index) const;
  void cStageViewSelectedInViewAtIndexWithTageMode(CStageView& view, int64_t index, int64_t mode) override;
  void longPressedOnView(platform::ui::GestureRecognizer& recognizer);

  const std::shared_ptr<const KVDayDetailSleepModel>& sleepModel() const { return sleepModel_; }
  double barHeight_NonRem = 0;
  double barHeight_Rem = 0;
  double barHeight_Awake = 0;
  // The stage bars in list order (caps not included).
  const std::vector<std::shared_ptr<CStageView>>& stageBars() const { return bars_; }

 private:
  void initSleepBarViews();
  double heightOf(int64_t mode) const;
  void addLongPressGesture();

  std::shared_ptr<const KVDayDetailSleepModel> sleepModel_;
  std::vector<std::shared_ptr<CStageView>> bars_;
};
