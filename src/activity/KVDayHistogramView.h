#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "activity/KVHistogramModel.h"
#include "base/Json.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/View.h"

class KVDayDetailSelectedVC;

// The 24-hour chart of one day: white step bars above a centre line, the
// night's sleep stages (and awake gaps) hanging below it, a time axis from
// the night's start (or 0:00) to 24:00 under them, and a description of the
// bars under the finger in a bar at the top. x(t) = (t − start) / span ×
// (W − 32) + 16 with W the screen's width. Bar styles: 1/7 deep, 2/8 light
// (7 and 8 the first or last of the night), 3 awake gap, 4 steps inside the
// night, 5 steps across its edge (and sleep of another state), 6 steps
// outside it. A tap highlights its group for 0.5 s; a slide until it ends.
// Steps that are all 0 draw bars of height 0. Main thread.
class KVDayHistogramView : public platform::ui::View, public KVHistogramViewDelegate {
 public:
  UI_VIEW_CLASS(KVDayHistogramView, View)
  using Text = platform::graphics::AttributedString;
  static constexpr double kTapResetSeconds = 0.5;

  static std::shared_ptr<KVDayHistogramView> initWithFrame(const platform::ui::Rect& frame);

  void drawHistogramViewWithStepsArrayWithSleepArray(const base::json& stepsArray, const base::json& sleepArray);
  void runPillarActionWithAnimate(bool animate);

  bool answersTapViews() const override { return true; }
  bool answersTapViewSlide() const override { return true; }
  bool answersTapViewSlideEnd() const override { return true; }
  void tapViewsWithIndexsWithIndexsModels(const std::vector<std::shared_ptr<platform::ui::View>>& views,
                                          const std::vector<size_t>& indexes,
                                          const std::vector<KVHistogramModel>& models) override;
  void tapViewSlideAtViesAtIndexWithIndexsModels(const std::vector<std::shared_ptr<platform::ui::View>>& views,
                                                 const std::vector<size_t>& indexes,
                                                 const std::vector<KVHistogramModel>& models) override;
  void tapViewSlideEnd() override;

  // --- the pure pieces
  static double xOf(double t, double startTimeLine, double totalTimeLine, double width);
  // The first axis label: the evening clock time for -360 <= timeMin < 0, else "0:00".
  static std::string firstAxisLabel(double timeMin);
  // 4, 3, 2 or 1 by the axis span.
  static double stepInset(double totalTimeLine);
  static std::string kvDayDetailStyleStatus(uint64_t style);
  // The description of a selected group (1 to 3 bars) from its models and entries.
  static Text descriptionOf(const std::vector<KVHistogramModel>& models, const std::vector<base::json>& entries);
  // The description of one bar: its period, then its status and duration or its steps.
  static Text setPillarContentLabelTapOneWithIndex(const KVHistogramModel& model, const base::json& entry);
  // The description of two or three bars merged: one period, steps, status and duration.
  static Text setPillarContentLabelSlideNeedMergeWithArray(const std::vector<KVHistogramModel>& models,
                                                           const std::vector<base::json>& entries);
  // The exchange sort both lists use, by start, so that entry i and bar i describe the same span.
  static std::vector<base::json> sortOutModelArray(std::vector<base::json> entries);
  static std::vector<KVHistogramModel> sortOutKVHistogramModelArray(std::vector<KVHistogramModel> models);

  double centerPlaceY = 0;
  double maxHeight = 0;
  double stepMax = -1;
  double timeMin = 0;
  double timeMax = 0;
  double startTimeLine = 0;
  double totalTimeLine = 1440;
  double sleepStartTime = 0;
  double sleepEndTime = 0;
  static constexpr double deepSleepAlpha = 0.28;
  static constexpr double lightSleepAlpha = 0.48;
  static constexpr double stepsColorAlpha = 0.78;
  std::vector<base::json> stepsDayArray, sleepsDayArray, allDayModelArray, sleepsModelArray;
  std::vector<KVHistogramModel> dayDataModelArray;
  std::weak_ptr<platform::ui::View> centerView;
  std::weak_ptr<platform::ui::View> centerLineView;
  std::weak_ptr<KVHistogramView> histogramView;
  std::shared_ptr<KVDayDetailSelectedVC> kvDayDetailSelecctedVC;
  std::vector<std::shared_ptr<platform::ui::View>> timeLabels;
  std::vector<std::shared_ptr<platform::ui::View>> ticks;

 private:
  std::vector<KVHistogramModel> sleepArrayConvertToChartBaseModel(const base::json& sleepArray);
  std::vector<KVHistogramModel> stepsArrayConvertToChartBaseModel(const base::json& stepsArray);
  // One step entry's bar; stepMax must be set.
  KVHistogramModel stepKVHistogramModelWithStepDictionary(const base::json& entry, double inset) const;
  // The highlight's red glow around a bar (the sober style, never used by the day chart, is not drawn).
  static void addShadowToViewWithSoberStyle(platform::ui::View& bar);
  void drawTimeLabel(platform::ui::View& center);
  void select(const std::vector<std::shared_ptr<platform::ui::View>>& views, const std::vector<size_t>& indexes,
              const std::vector<KVHistogramModel>& models);
  void setHightLightViewArray(const std::vector<std::shared_ptr<platform::ui::View>>& views,
                              const std::vector<KVHistogramModel>& models);
  void resetHighlightStateviewsWithNormalViewsAlpha();
  void resetPillarView();
  double x(double t) const;

  std::vector<std::shared_ptr<platform::ui::View>> highLightViewArray;
  std::vector<double> normalViewsAlphaArray;
  std::vector<std::shared_ptr<platform::ui::Layer>> highLightViewShadowArray;
};
