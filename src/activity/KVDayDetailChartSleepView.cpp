/*
 * Draws one night as a row of stage bars and explains the touched one in a pop-up. Construction
 * turns the model's stage list into bars whose index is the position in that list, and the pop-up
 * later uses the index to look its texts up in the same list. Taps arrive through the bar's
 * delegate call and undo themselves after a delay; a long press goes through the chart's own
 * recognizer and is undone when the finger lifts. Both paths colour bars through one method, which
 * also sets their shadow and stacking order.
 */
#include "activity/KVDayDetailChartSleepView.h"

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailChartPopView.h"
#include "activity/KVDayDetailHelper.h"
#include "activity/KVDayDetailSleepModel.h"
#include "banddata/KVBandSummary.h"
#include "platform/Dispatch.h"
#include "platform/ui/GestureRecognizer.h"
#include "ui/style/UIColorExtension.h"

namespace {

// Serves both as the layer's blur radius and as the amount the shadow outline is widened on each
// side.
constexpr double kShadowRadius = 4;

// Keeps one item per entry, in order, and skips none: a bar's index must stay valid as an index
// into sleepArray(). A null model or a value that is not an array gives an empty list.
std::vector<StageSleepItem> stagesOf(const KVDayDetailSleepModel* model) {
  std::vector<StageSleepItem> stages;
  if (!model) return stages;
  const base::json array = model->sleepArray();
  if (!array.is_array()) return stages;
  for (const base::json& entry : array) stages.push_back(StageSleepItem::itemWithDictionary(entry));
  return stages;
}

// Spans of 3 and -10 both count as 6, while 7 stays 7. As the result is always positive, the sum
// over a non-empty list is never zero and can be divided by.
double countedSpan(const StageSleepItem& stage) {
  // In 64 bits, then as a real: a stop before its start is short too.
  const double span = static_cast<double>(stage.stopTime) - static_cast<double>(stage.startTime);
  return span < KVDayDetailChartSleepView::kMinimumSpan ? KVDayDetailChartSleepView::kCountedShortSpan : span;
}

}  // namespace

// --- CStageView

std::shared_ptr<CStageView> CStageView::initWithFrame(const platform::ui::Rect& frame) {
  auto bar = std::make_shared<CStageView>();
  bar->setFrame(frame);
  bar->setBackgroundColor(UIColorExtension::colorWithHEXStr("FAFAFA"));
  bar->barView = platform::ui::View::create(bar->bounds());
  // Touches are meant for the outer bar, which carries the index, mode and delegate.
  bar->barView->setUserInteractionEnabled(false);
  bar->addSubview(bar->barView);
  return bar;
}

void CStageView::setBarViewColor(std::optional<platform::ui::Color> color) { barView->setBackgroundColor(color); }

// The y coordinate grows downwards, so a height of 20 in a bar 50 high puts the inner bar at y =
// 30.
void CStageView::updateBarViewHeight(double height) {
  const platform::ui::Rect inner = barView->frame();
  barView->setFrame({{inner.origin.x, bounds().size.height - height}, {inner.size.width, height}});
}

// The delegate is held weakly, so a touch after the chart is gone does nothing; the end caps are
// never given one.
void CStageView::touchesBegan(const std::vector<platform::ui::Touch>& /*touches*/) {
  if (auto told = delegate.lock()) told->cStageViewSelectedInViewAtIndexWithTageMode(*this, index, mode);
}

// --- KVDayDetailChartSleepView

std::shared_ptr<KVDayDetailChartSleepView> KVDayDetailChartSleepView::initWithFrameWithSleepDataPopSleepDetailEnable(
    const platform::ui::Rect& frame, std::shared_ptr<const KVDayDetailSleepModel> model, bool popSleepDetailEnable) {
  auto chart = std::make_shared<KVDayDetailChartSleepView>();
  chart->setFrame(frame);
  if (popSleepDetailEnable) {
    chart->barHeight_NonRem = 70;
    chart->barHeight_Rem = 50;
    chart->barHeight_Awake = 90;
    chart->addLongPressGesture();
    chart->setUserInteractionEnabled(true);
  } else {
    chart->barHeight_NonRem = 36;
    chart->barHeight_Rem = 24;
    chart->barHeight_Awake = 48;
    chart->setUserInteractionEnabled(false);
  }
  chart->sleepModel_ = std::move(model);
  // Comes last because the bars are sized from the frame, the three heights and the model set
  // above.
  chart->initSleepBarViews();
  return chart;
}

void KVDayDetailChartSleepView::addLongPressGesture() {
  auto press = platform::ui::LongPressGestureRecognizer::create();
  press->minimumPressDuration = kLongPressSeconds;
  press->allowableMovement = 0;
  // A weak reference keeps the recognizer's action from holding the chart alive.
  std::weak_ptr<KVDayDetailChartSleepView> weak = weakSelfAs<KVDayDetailChartSleepView>();
  press->addAction([weak](platform::ui::GestureRecognizer& recognizer) {
    if (auto chart = weak.lock()) chart->longPressedOnView(recognizer);
  });
  addGestureRecognizer(press);
}

// Follows the stage code, not the field names: code 1, deep sleep, takes barHeight_Rem, and code 2
// takes barHeight_Awake.
double KVDayDetailChartSleepView::heightOf(int64_t mode) const {
  switch (mode) {
    case 1:
      return barHeight_Rem;
    case 2:
      return barHeight_Awake;
    default:
      return barHeight_NonRem;  // light sleep; also the height of a code without colour
  }
}

// Two passes: the first sums the counted spans, the second gives each bar its share of the width
// between the caps. With W = 332 there are 300 pt to share; spans of 60, 3 and 234 count as 60, 6
// and 234, so the bars are 60, 6 and 234 pt wide and start at 16, 76 and 82.
void KVDayDetailChartSleepView::initSleepBarViews() {
  const std::vector<StageSleepItem> stages = stagesOf(sleepModel_.get());
  if (stages.empty()) return;
  const double W = bounds().size.width;
  const double H = bounds().size.height;
  double total = 0;
  for (const StageSleepItem& stage : stages) total += countedSpan(stage);
  // Needs the chart to be owned by a shared_ptr already, so this cannot run from a constructor.
  // The bars store it as a weak_ptr, which avoids an ownership cycle.
  std::shared_ptr<CStageViewDelegate> self = selfAs<KVDayDetailChartSleepView>();
  double x = kCapWidth;
  for (size_t i = 0; i < stages.size(); ++i) {
    const double h = heightOf(stages[i].isDeepSleep);
    const double w = (W - 2 * kCapWidth) * countedSpan(stages[i]) / total;
    auto bar = CStageView::initWithFrame({{x, H - h}, {w, h}});
    bar->stageType = CStageView::kStageTypeSleep;
    bar->index = static_cast<int64_t>(i);
    bar->mode = stages[i].isDeepSleep;
    // Unselected, the call does not consult bars_, which is still being filled here; it also gives
    // the bar its clear shadow.
    bar->setBarViewColor(colorForStageModeSelected(*bar, bar->mode, false));
    bar->delegate = self;
    addSubview(bar);
    bars_.push_back(bar);
    x += w;
  }
  // Caps become subviews but do not enter bars_, so they affect neither stageBars() nor the test
  // for the last stage.
  for (int64_t cap : {CStageView::kLeftCap, CStageView::kRightCap}) {
    const StageSleepItem& stage = cap == CStageView::kLeftCap ? stages.front() : stages.back();
    auto bar = CStageView::initWithFrame(rectForItemWithIndex(stage.isDeepSleep, cap));
    bar->stageType = CStageView::kStageTypeSleep;
    bar->index = cap;
    bar->mode = stage.isDeepSleep;
    bar->setBarViewColor(colorForStageModeSelected(*bar, bar->mode, false));
    addSubview(bar);
  }
}

// Every index other than kLeftCap gives the rectangle at the right edge.
platform::ui::Rect KVDayDetailChartSleepView::rectForItemWithIndex(int64_t mode, int64_t index) const {
  const double h = heightOf(mode);
  const double x = index == CStageView::kLeftCap ? 0 : bounds().size.width - kCapWidth;
  return {{x, bounds().size.height - h}, {kCapWidth, h}};
}

void KVDayDetailChartSleepView::addShadowToViewSelectedSleeoMode(CStageView& bar, bool selected, int64_t sleeoMode) {
  auto layer = bar.layer();
  // Deselecting only makes the colour clear; offset, opacity and radius are the same in both
  // states.
  layer->setShadowColor(selected ? platform::ui::Color::fromWhite(0, sleeoMode == 1 ? 0.28 : 0.21)
                                 : platform::ui::Color::clear());
  layer->setShadowOffset({0, 0});
  layer->setShadowOpacity(1);
  layer->setShadowRadius(kShadowRadius);
  const platform::ui::Rect b = bar.bounds();
  bar.shadowPath = platform::graphics::Path::rect(
      {{b.origin.x - kShadowRadius, b.origin.y}, {b.size.width + 2 * kShadowRadius, b.size.height}});
}

std::optional<platform::ui::Color> KVDayDetailChartSleepView::colorForStageModeSelected(CStageView& bar, int64_t mode,
                                                                                        bool selected) {
  static const char* const kColours[] = {"9348DC", "7D23D4", "C55AFD"};
  // An unknown code leaves before the shadow and the stacking order are touched.
  if (mode < 0 || mode > 2) return std::nullopt;
  addShadowToViewSelectedSleeoMode(bar, selected, bar.mode);
  if (selected) {
    // Sent to the back, an end bar has its shadow covered by the neighbouring cap. A single stage
    // is both first and last and takes this branch too.
    const bool end = bar.index == 0 || bar.index == static_cast<int64_t>(bars_.size()) - 1;
    if (end) {
      sendSubviewToBack(bar.selfAs<CStageView>());
    } else {
      bringSubviewToFront(bar.selfAs<CStageView>());
    }
  }
  return UIColorExtension::colorWithHEXStr(kColours[mode]);
}

// Highlights the bar at once and queues the return to the plain colour. The delay equals the
// pop-up's own auto-hide time, so both end together, and the weak references let the chart or the
// bar disappear in the meantime.
void KVDayDetailChartSleepView::cStageViewSelectedInViewAtIndexWithTageMode(CStageView& view, int64_t index,
                                                                            int64_t mode) {
  view.setBarViewColor(colorForStageModeSelected(view, mode, true));
  showPopViewWithTageViewAutoHide(index, view, true);
  std::weak_ptr<KVDayDetailChartSleepView> weakChart = weakSelfAs<KVDayDetailChartSleepView>();
  std::weak_ptr<CStageView> weakBar = view.weakSelfAs<CStageView>();
  platform::mainQueue().after(kUnselectDelay, [weakChart, weakBar, mode] {
    auto chart = weakChart.lock();
    auto bar = weakBar.lock();
    if (chart && bar) bar->setBarViewColor(chart->colorForStageModeSelected(*bar, mode, false));
  });
}

void KVDayDetailChartSleepView::longPressedOnView(platform::ui::GestureRecognizer& recognizer) {
  if (recognizer.state() == platform::ui::GestureRecognizer::State::ended) {
    hidePopView();
    return;
  }
  const platform::ui::Point p = recognizer.locationInView(this);
  // Loops over its own copy of the list, because colouring a bar can reorder the chart's subviews
  // and showing a pop-up adds and removes some.
  const auto views = subviews();
  for (const auto& view : views) {
    auto bar = std::dynamic_pointer_cast<CStageView>(view);
    if (!bar) continue;
    const bool under = bar->frame().contains(p);
    const bool cap = bar->index == CStageView::kLeftCap || bar->index == CStageView::kRightCap;
    // Runs again for each new finger position: the stage bar under the finger is highlighted and
    // the others go plain. A cap under the finger matches neither branch. Each call makes a new
    // pop-up, whose showing removes the previous one, and without auto-hide it stays until the
    // press ends.
    if (under && !cap) {
      bar->setBarViewColor(colorForStageModeSelected(*bar, bar->mode, true));
      showPopViewWithTageViewAutoHide(bar->index, *bar, false);
    } else if (!under) {
      bar->setBarViewColor(colorForStageModeSelected(*bar, bar->mode, false));
    }
  }
}

// Resets all bars instead of tracking which one is highlighted.
void KVDayDetailChartSleepView::hidePopView() {
  const auto views = subviews();
  for (const auto& view : views) {
    if (view->isKindOfClass("KVDayDetailChartPopView")) {
      view->removeFromSuperview();
    } else if (auto bar = std::dynamic_pointer_cast<CStageView>(view)) {
      bar->setBarViewColor(colorForStageModeSelected(*bar, bar->mode, false));
    }
  }
}

void KVDayDetailChartSleepView::showPopViewWithTageViewAutoHide(int64_t index, CStageView& bar, bool autoHide) {
  // Caps have negative indices and no entry in the stage list; the check must precede the cast to
  // size_t, which would turn -1 into a huge index.
  if (!sleepModel_ || index < 0) return;
  const base::json stages = sleepModel_->sleepArray();
  const auto i = static_cast<size_t>(index);
  std::optional<std::string> period = KVDayDetailHelper::eachHistogramTimePeriodWithIndexWithDataArray(i, stages);
  std::optional<std::string> name = KVDayDetailHelper::eachHistogramSleepModeWithIndexWithDataArray(i, stages);
  std::optional<KVDayDetailHelper::Text> duration =
      KVDayDetailHelper::eachHistogramTotalTimeWithIndexWithDataArray(i, stages);
  // A missing name or period becomes empty text, and a missing duration is left out, so the pop-up
  // still appears.
  KVDayDetailHelper::Text content =
      KVDayDetailHelper::stringAttributedStringWithStringAttributed(name.value_or(""), false);
  if (duration) content.append(*duration);
  auto pop = KVDayDetailChartPopView::initWithTimeWithContent(
      KVDayDetailHelper::timeAttributedStringWithString(period.value_or("")), content);
  const platform::ui::Rect frame = bar.frame();
  // The arrow points at the bar's middle: a bar at x = 76, 6 pt wide, gives 79. The pop-up's view
  // starts at y = -35 and is 69 pt high, so the tip ends at y = 34 in the chart's coordinates.
  pop->showInViewAtPointAutoHide(shared_from_this(), {frame.origin.x + frame.size.width / 2, kPopOffset}, autoHide);
}
