/*
 * Draws one day's sleep and steps as bars on a shared time axis and highlights the bars under a
 * finger. A draw first fixes the axis from the earliest sleep start, then turns the sleep entries
 * into models, then the step entries, which need the sleep window found on the way. Models and raw
 * entries are two lists sorted by start with the same routine, so an index reported for a bar also
 * finds its entry. A selection writes the description, undoes the former highlight and saves the
 * bars' look before changing it; a timer or the end of a slide puts that look back.
 */
#include "activity/KVDayHistogramView.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "activity/ActivityTimelineItems.h"
#include "activity/KVDayDetailHelper.h"
#include "activity/KVDayDetailPanels.h"
#include "base/Format.h"
#include "platform/Dispatch.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/KVMDStyleHelper.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::Color;
using platform::ui::View;
using Text = KVDayHistogramView::Text;

// With both ends at 0 the night is an empty window, so on a day without sleep a step entry such as
// 0 to 59 is classed as style 6.
constexpr double kSleepWindowUnset = 0;

double histogramScreenWidth() { return platform::ui::Screen::main().bounds().size.width; }
// One device pixel in points: 0.5 at scale 2. It is the centre line's thickness and also the
// offset that starts the sleep bars just below that line.
double pixel() { return 1 / platform::ui::Screen::main().scale(); }

// A number of an entry: missing, not a number or not finite reads 0.
double numberOf(const base::json& entry, const char* key) {
  // select() hands over a null entry for an index out of range, and this makes all its numbers
  // read 0.
  if (!entry.is_object()) return 0;
  auto found = entry.find(key);
  if (found == entry.end() || !found->is_number()) return 0;
  const double v = found->get<double>();
  return std::isfinite(v) ? v : 0;
}

// Used here for minutes and step counts, whatever the helper's name says.
int64_t wholeOf(double v) { return truncatedMetres(v); }

// The exchange sort both lists use, so that entry i and bar i describe the same span.
template <class T, class Start>
std::vector<T> exchangeSorted(std::vector<T> items, Start start) {
  // Written as i + 1 < size because size() - 1 would wrap around for an empty list.
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    for (size_t j = i + 1; j < items.size(); ++j) {
      // Ties are not swapped with each other, but the sort is not stable: starts 5a, 5b, 3 come
      // out as 3, 5b, 5a. Giving just one of the two lists another sort could therefore pair a bar
      // with the wrong entry.
      if (start(items[i]) > start(items[j])) std::swap(items[i], items[j]);
    }
  }
  return items;
}

Text piece(const std::optional<std::string>& start, const std::optional<std::string>& middle,
           const std::optional<std::string>& end, int merge) {
  return KVMDStyleHelper::kvDayDetailSelectedAttributedStringWithWithMiddleWithEndStringWithMerge(start, middle, end,
                                                                                                  merge);
}

Text periodPiece(int64_t start, int64_t stop) {
  return piece(std::nullopt,
               base::stringWithFormat("%@-%@", KVDayDetailHelper::timeConvertToClockTime(start),
                                      KVDayDetailHelper::timeConvertToClockTime(stop)),
               std::nullopt, 0);
}

Text statusPiece(const std::string& word) {
  return piece(std::nullopt, base::stringWithFormat("%@了", word), std::nullopt, 1);
}

// 135 minutes give 2 小时 and 15 分钟, 120 give 2 小时 alone, and 45 give 45 分钟 alone.
Text durationPieces(int64_t minutes) {
  Text text;
  if (minutes >= 60) {
    text.append(piece(std::nullopt, base::stringWithFormat("%ld", minutes / 60), std::string("小时"), 3));
    if (minutes % 60 > 0)
      text.append(piece(std::nullopt, base::stringWithFormat("%ld", minutes % 60), std::string("分钟"), 3));
  } else {
    text.append(piece(std::nullopt, base::stringWithFormat("%ld", minutes), std::string("分钟"), 3));
  }
  return text;
}

// Deep and light sleep, with their first-or-last variants. Style 5 is left out although a sleep
// entry of another state carries it too.
bool isSleepStyle(uint64_t style) { return style == 1 || style == 2 || style == 7 || style == 8; }

}  // namespace

// The vertical layout is fixed here from the frame's height: 320 puts the centre line at 211 and
// leaves 146 for the tallest step bar. Nothing in the drawing code works these two out again, so a
// later change of the frame does not move them.
std::shared_ptr<KVDayHistogramView> KVDayHistogramView::initWithFrame(const platform::ui::Rect& frame) {
  auto view = std::make_shared<KVDayHistogramView>();
  view->setFrame(frame);
  view->centerPlaceY = frame.size.height - 109;
  view->maxHeight = frame.size.height - 109 - 21 - 44;
  view->setUserInteractionEnabled(true);
  return view;
}

// Maps a minute to a horizontal position with 16 points of margin on both sides. With width 375,
// an axis from -120 and a span of 1560, minute 720 lands at 840 / 1560 × 343 + 16, about 200.7.
double KVDayHistogramView::xOf(double t, double startTimeLine, double totalTimeLine, double width) {
  // The negated test also catches a span that is not a number, so the division never sees it or a
  // zero.
  if (!(totalTimeLine > 0)) return 16;
  return (t - startTimeLine) / totalTimeLine * (width - 32) + 16;
}

double KVDayHistogramView::x(double t) const { return xOf(t, startTimeLine, totalTimeLine, histogramScreenWidth()); }

// Minutes before midnight become an evening clock time. -90 gives n = 90, hour 23 - 1 and minute
// 60 - 30, so "22:30"; -120 is a whole hour and gives 24 - 2, so "22:00".
std::string KVDayHistogramView::firstAxisLabel(double timeMin) {
  if (!(timeMin >= -360 && timeMin < 0)) return "0:00";
  const int64_t n = std::llabs(wholeOf(timeMin));
  const int64_t hour = n % 60 == 0 ? 24 - n / 60 : 23 - n / 60;
  const int64_t minute = n % 60 == 0 ? 0 : 60 - n % 60;
  return base::stringWithFormat("%ld:%.2ld", hour, minute);
}

// The longer the axis, the fewer points an hour gets, so the inset shrinks to leave the bar some
// width. An axis starting at -120 spans 1560 and still gets 4; one starting at -121 gets 3.
double KVDayHistogramView::stepInset(double totalTimeLine) {
  if (totalTimeLine <= 1560) return 4;
  if (totalTimeLine <= 1920) return 3;
  if (totalTimeLine <= 2280) return 2;
  return 1;
}

// The words do not tell the first or last stage of the night from the others. Styles 3, 4 and 5
// fall to the default and read as awake.
std::string KVDayHistogramView::kvDayDetailStyleStatus(uint64_t style) {
  switch (style) {
    case 1:
    case 7:
      return "深睡";
    case 2:
    case 8:
      return "浅睡";
    case 6:
      return "运动";
    default:
      return "清醒";
  }
}

// Safe to call again for new data: the old chart is dropped as one container and the selection
// panel is reused. The order matters, because x() reads the axis fields and the step models read
// the sleep window.
void KVDayHistogramView::drawHistogramViewWithStepsArrayWithSleepArray(const base::json& stepsArray,
                                                                       const base::json& sleepArray) {
  // Labels, ticks, centre line and bars are all inside this container, so removing it clears the
  // whole former drawing.
  if (auto previous = centerView.lock()) previous->removeFromSuperview();
  auto center = View::create(bounds());
  addSubview(center);
  centerView = center;
  if (!kvDayDetailSelecctedVC)
    kvDayDetailSelecctedVC = KVDayDetailSelectedVC::initWithFrame({{0, 0}, {histogramScreenWidth(), 44}});
  addSubview(kvDayDetailSelecctedVC);
  kvDayDetailSelecctedVC->setHidden(true);

  const base::json sleeps = sleepArray.is_array() ? sleepArray : base::json::array();
  const base::json steps = stepsArray.is_array() ? stepsArray : base::json::array();
  timeMin = 0;
  // The minimum starts from 0, so a night that begins after midnight leaves the axis starting at
  // 0:00.
  for (const base::json& entry : sleeps) timeMin = std::min(timeMin, numberOf(entry, "startTime"));
  timeMax = sleeps.empty() ? 0 : numberOf(sleeps.back(), "stopTime");
  startTimeLine = timeMin;
  // A night from -120 gives 1560, a day without earlier sleep 1440. This and startTimeLine must be
  // set before the first call of x().
  totalTimeLine = static_cast<double>(wholeOf(1440 - timeMin));

  auto line = View::create({{8, centerPlaceY}, {histogramScreenWidth() - 16, pixel()}});
  line->setBackgroundColor(Color::white());
  line->setAlpha(0.36);
  center->addSubview(line);
  centerLineView = line;
  drawTimeLabel(*center);

  allDayModelArray.clear();
  sleepsModelArray.clear();
  // Filled before the conversion below, which inserts an entry into this list for each awake gap
  // it finds.
  sleepsDayArray.assign(sleeps.begin(), sleeps.end());
  stepsDayArray.assign(steps.begin(), steps.end());
  // Must run before the step conversion: it sets sleepStartTime and sleepEndTime, which decide the
  // step bars' styles.
  std::vector<KVHistogramModel> models = sleepArrayConvertToChartBaseModel(sleeps);
  std::vector<KVHistogramModel> stepModels = stepsArrayConvertToChartBaseModel(steps);
  models.insert(models.end(), stepModels.begin(), stepModels.end());

  // Copied after the conversion, so that the inserted gap entries are included and the entries
  // match the models in number.
  std::vector<base::json> all = sleepsDayArray;
  all.insert(all.end(), stepsDayArray.begin(), stepsDayArray.end());
  allDayModelArray = sortOutModelArray(all);
  sleepsModelArray = sortOutModelArray(sleepsDayArray);

  auto bars = KVHistogramView::initWithFrameDataList({{0, 0}, {histogramScreenWidth() - 32, bounds().size.height}},
                                                     sortOutKVHistogramModelArray(models));
  bars->delegate = selfAs<KVDayHistogramView>();
  center->addSubview(bars);
  histogramView = bars;
  // Keeps the selection panel above the chart container.
  bringSubviewToFront(kvDayDetailSelecctedVC);
}

std::vector<base::json> KVDayHistogramView::sortOutModelArray(std::vector<base::json> entries) {
  return exchangeSorted(std::move(entries), [](const base::json& entry) { return numberOf(entry, "startTime"); });
}

std::vector<KVHistogramModel> KVDayHistogramView::sortOutKVHistogramModelArray(std::vector<KVHistogramModel> models) {
  return exchangeSorted(std::move(models), [](const KVHistogramModel& m) { return m.startTime; });
}

// Labels and ticks are placed with x(), so the axis must be set. The two lists are emptied first
// because they would otherwise still hold the views of the previous drawing.
void KVDayHistogramView::drawTimeLabel(View& center) {
  timeLabels.clear();
  ticks.clear();
  const std::vector<std::pair<double, std::string>> labels = {
      {startTimeLine, firstAxisLabel(timeMin)}, {360, "6:00"}, {720, "12:00"}, {1080, "18:00"}, {1440, "24:00"}};
  for (const auto& [t, text] : labels) {
    auto label = std::make_shared<platform::ui::Label>();
    // The frame is 50 wide and starts 25 to the left, so the centred text sits right on its
    // minute.
    label->setFrame({{x(t) - 25, centerPlaceY + 80}, {50, 30}});
    label->setFont(KVAppFonts::systemFontOfSize(11));
    label->setTextColor(Color::white());
    label->setTextAlignment(platform::ui::TextAlignment::center);
    label->setAlpha(0.36);
    label->setText(text);
    center.addSubview(label);
    timeLabels.push_back(label);
  }
  // Integer division rounds towards zero, which keeps the first tick on the axis: a start at -130
  // gives -120, and one at -90 gives 0.
  const int64_t first = wholeOf(timeMin) / 120 * 120;
  for (int64_t t = first; t <= 1440; t += 120) {
    auto tick = View::create({{x(static_cast<double>(t)) - 1, bounds().size.height - 3}, {2, 3}});
    tick->setBackgroundColor(Color::white());
    tick->setAlpha(0.36);
    center.addSubview(tick);
    ticks.push_back(tick);
  }
}

// Builds one bar for each sleep entry and an extra clear one where two entries leave a gap. It
// relies on the entries being in time order, since the first and last set the night's window and
// each gap is measured from the entry before.
std::vector<KVHistogramModel> KVDayHistogramView::sleepArrayConvertToChartBaseModel(const base::json& sleepArray) {
  sleepStartTime = kSleepWindowUnset;
  sleepEndTime = kSleepWindowUnset;
  std::vector<KVHistogramModel> models;
  const size_t n = sleepArray.size();
  const double base = centerPlaceY + pixel();
  size_t inserted = 0;
  for (size_t k = 0; k < n; ++k) {
    const double s = numberOf(sleepArray[k], "startTime");
    const double e = numberOf(sleepArray[k], "stopTime");
    const auto d = static_cast<int64_t>(numberOf(sleepArray[k], "isDeepSleep"));
    if (k == 0) sleepStartTime = s;
    if (k + 1 == n) sleepEndTime = e;
    if (k > 0) {
      const double previousStop = numberOf(sleepArray[k - 1], "stopTime");
      // Entries that follow on, such as a stop at 100 and a start at 101, differ by 1 and leave no
      // gap.
      if (s - previousStop > 1) {
        KVHistogramModel gap;
        gap.color = Color::clear();
        gap.alpha = stepsColorAlpha;
        gap.height = 30;
        gap.pillarDirection = 1;
        gap.detailStyle = 3;
        // A stop at 100 and a start at 131 give a gap from 101 to 130. The bar runs from x(100) to
        // x(130), which is where the next stage's bar begins.
        gap.startTime = previousStop + 1;
        gap.endTime = s - 1;
        gap.placeX = std::trunc(x(previousStop));
        gap.placeY = base;
        gap.width = std::max(0.0, std::trunc(x(s - 1)) - gap.placeX);
        models.push_back(gap);
        const size_t at = std::min(k - 1 + inserted, sleepsDayArray.size());
        // The gap needs an entry of its own, or the entries and the bars would no longer be equal
        // in number. It has no stepsNum, so its steps read 0.
        sleepsDayArray.insert(sleepsDayArray.begin() + static_cast<std::ptrdiff_t>(at),
                              base::json{{"startTime", previousStop + 1}, {"stopTime", s - 1}, {"isDeepSleep", 3}});
        ++inserted;
      }
    }
    // A night of a single entry counts as an end too, so it gets 7 or 8 rather than 1 or 2.
    const bool end = k == 0 || k + 1 == n;
    KVHistogramModel stage;
    if (d == 1) {
      stage.height = 58;
      stage.color = Color::white();
      stage.alpha = deepSleepAlpha;
      stage.detailStyle = end ? 7 : 1;
    } else if (d == 0) {
      // A missing or non-numeric isDeepSleep reads 0 and therefore lands here as light sleep.
      stage.height = 36;
      stage.color = Color::white();
      stage.alpha = lightSleepAlpha;
      stage.detailStyle = end ? 8 : 2;
    } else {
      stage.height = 30;
      stage.color = Color::clear();
      stage.alpha = stepsColorAlpha;
      stage.detailStyle = 5;
    }
    stage.pillarDirection = 1;
    stage.startTime = s;
    stage.endTime = e;
    // Starts one minute early so that it meets the previous bar: a stop at 100 and a start at 101
    // both map to x(100). Truncating both edges the same way avoids a seam between them.
    stage.placeX = std::trunc(x(s - 1));
    stage.placeY = base;
    // An entry whose stop lies before its start gets width 0 instead of a negative one.
    stage.width = std::max(0.0, std::trunc(x(e)) - stage.placeX);
    models.push_back(stage);
  }
  return models;
}

// Needs two passes, because the tallest bar must be known before a single height can be scaled.
std::vector<KVHistogramModel> KVDayHistogramView::stepsArrayConvertToChartBaseModel(const base::json& stepsArray) {
  // Starting below 0 keeps "no entries" apart from a maximum of 0; the height calculation treats
  // both as nothing to scale.
  stepMax = -1;
  for (const base::json& entry : stepsArray) stepMax = std::max(stepMax, numberOf(entry, "stepsNum"));
  const double inset = stepInset(totalTimeLine);
  std::vector<KVHistogramModel> models;
  for (const base::json& entry : stepsArray) models.push_back(stepKVHistogramModelWithStepDictionary(entry, inset));
  return models;
}

KVHistogramModel KVDayHistogramView::stepKVHistogramModelWithStepDictionary(const base::json& entry,
                                                                            double inset) const {
  const double n = numberOf(entry, "stepsNum");
  const double s = numberOf(entry, "startTime");
  const double e = numberOf(entry, "stopTime");
  // A day of no steps (or none above 0) scales every bar to 0, not by a zero quotient.
  double height = stepMax > 0 ? n / stepMax * maxHeight : 0;
  if (!(height > 0)) height = 0;
  // Keeps a small count visible. With a maximum of 2000 and maxHeight 146, 500 steps give 36.5,
  // while 20 steps give 1.46 and are raised to 5.
  if (n > 0 && height < 5) height = 5;
  KVHistogramModel model;
  // The inset is taken off both sides. With width 375 and a span of 1440, an entry from 0 to 59
  // covers about 14 points, and an inset of 4 leaves about 6.
  model.height = height;
  model.placeX = x(s) + inset;
  model.width = std::max(0.0, x(e) - model.placeX - inset);
  // For a night from -60 to 400, an entry from 300 to 359 lies inside and gets 4. One from 360 to
  // 419 has only its start inside and gets 5, and one from 420 on gets 6.
  if (s >= sleepStartTime && e <= sleepEndTime) {
    model.detailStyle = 4;
  } else if ((s > sleepStartTime && s < sleepEndTime) || (e > sleepStartTime && e < sleepEndTime)) {
    model.detailStyle = 5;
  } else {
    model.detailStyle = 6;
  }
  model.startTime = s;
  model.endTime = e;
  model.placeY = centerPlaceY;
  model.color = Color::white();
  model.alpha = stepsColorAlpha;
  model.pillarDirection = 0;
  return model;
}

// Does nothing before the first draw, when the weak reference is still empty.
void KVDayHistogramView::runPillarActionWithAnimate(bool animate) {
  if (auto bars = histogramView.lock()) bars->showPillarViewWithAnimated(animate);
}

// The merging branch reads models[0], so the list must hold at least one model.
Text KVDayHistogramView::descriptionOf(const std::vector<KVHistogramModel>& models,
                                       const std::vector<base::json>& entries) {
  if (models.size() == 1) {
    return setPillarContentLabelTapOneWithIndex(models[0], entries.empty() ? base::json::object() : entries[0]);
  }
  return setPillarContentLabelSlideNeedMergeWithArray(models, entries);
}

// Times and steps come from the entry, and the model supplies only the style.
Text KVDayHistogramView::setPillarContentLabelTapOneWithIndex(const KVHistogramModel& model, const base::json& entry) {
  Text text;
  const auto start = wholeOf(numberOf(entry, "startTime"));
  const auto stop = wholeOf(numberOf(entry, "stopTime"));
  const auto steps = wholeOf(numberOf(entry, "stepsNum"));
  text.append(periodPiece(start, stop));
  const uint64_t style = model.detailStyle;
  // An awake gap has no steps and is described by its length; one from 101 to 130 reads 29
  // minutes, as the stop is not counted in.
  if (isSleepStyle(style) || (style == 3 && steps == 0)) {
    text.append(statusPiece(kvDayDetailStyleStatus(style)));
    text.append(durationPieces(stop - start));
  } else {
    text.append(piece(std::string("走了"), base::stringWithFormat("%ld", steps), std::string("步"), 2));
  }
  return text;
}

// One bar supplies the status and duration while the others add their steps. Which one depends on
// the styles and on whether the group holds an awake gap.
Text KVDayHistogramView::setPillarContentLabelSlideNeedMergeWithArray(const std::vector<KVHistogramModel>& models,
                                                                      const std::vector<base::json>& entries) {
  // Entries may be fewer than the models; a missing one counts as 0 steps.
  auto stepsOf = [&](size_t k) { return k < entries.size() ? wholeOf(numberOf(entries[k], "stepsNum")) : 0; };
  Text text;
  int64_t steps = 0;
  bool gap = false;
  std::optional<std::string> status;
  std::optional<int64_t> duration;
  std::optional<std::pair<int64_t, int64_t>> period;
  const bool withGap =
      std::any_of(models.begin(), models.end(), [](const KVHistogramModel& m) { return m.detailStyle == 3; });
  double first = models[0].startTime, last = models[0].endTime;
  for (size_t k = 0; k < models.size(); ++k) {
    const KVHistogramModel& m = models[k];
    first = std::min(first, m.startTime);
    last = std::max(last, m.endTime);
    if (models.size() == 2) {
      // For styles 3 and 4 the gap supplies period, status and duration, and the other bar adds
      // its steps. For styles 1 and 5 the sleep bar supplies status and duration, and the period
      // becomes the span of both.
      const bool supplier = withGap ? m.detailStyle != 4 : m.detailStyle != 5;
      if (!supplier) {
        steps += stepsOf(k);
        continue;
      }
      if (withGap) period = std::make_pair(wholeOf(m.startTime), wholeOf(m.endTime));
      status = kvDayDetailStyleStatus(m.detailStyle);
      duration = wholeOf(m.endTime - m.startTime);
    } else if (m.detailStyle == 3) {
      period = std::make_pair(wholeOf(m.startTime), wholeOf(m.endTime));
      status = kvDayDetailStyleStatus(3);
      duration = wholeOf(m.endTime - m.startTime);
    } else {
      steps += stepsOf(k);
    }
  }
  gap = withGap;
  // Two bars without a gap, and three without one (left open by the rules): the whole span.
  if (!period) period = std::make_pair(wholeOf(first), wholeOf(last));
  text.append(periodPiece(period->first, period->second));
  // Without a gap the steps come first and carry a trailing comma; with one they follow the
  // duration and carry a leading comma.
  if (!gap && steps != 0)
    text.append(piece(std::string("走了"), base::stringWithFormat("%ld", steps), std::string("步,"), 2));
  // Three bars without a gap set neither status nor duration, so this word stands in and the
  // duration is left out.
  text.append(statusPiece(status.value_or("深睡")));
  if (duration) text.append(durationPieces(*duration));
  if (gap && steps != 0)
    text.append(piece(std::string(",走了"), base::stringWithFormat("%ld", steps), std::string("步"), 2));
  return text;
}

// Shared by tap and slide. Each call replaces the former selection, so a slide may report new
// groups without ending the old one.
void KVDayHistogramView::select(const std::vector<std::shared_ptr<View>>& views, const std::vector<size_t>& indexes,
                                const std::vector<KVHistogramModel>& models) {
  dayDataModelArray = models;
  std::vector<base::json> entries;
  for (size_t index : indexes)
    entries.push_back(index < allDayModelArray.size() ? allDayModelArray[index] : base::json());
  if (kvDayDetailSelecctedVC) {
    if (kvDayDetailSelecctedVC->contentLabel)
      kvDayDetailSelecctedVC->contentLabel->setAttributedText(descriptionOf(models, entries));
    kvDayDetailSelecctedVC->setHidden(false);
  }
  // Must come before the new highlight. A bar in both groups would otherwise have its highlighted
  // alpha and missing mask saved as its normal look.
  resetHighlightStateviewsWithNormalViewsAlpha();
  setHightLightViewArray(views, models);
}

void KVDayHistogramView::tapViewsWithIndexsWithIndexsModels(const std::vector<std::shared_ptr<View>>& views,
                                                            const std::vector<size_t>& indexes,
                                                            const std::vector<KVHistogramModel>& models) {
  select(views, indexes, models);
  // Held weakly so that a pending reset does not keep the chart alive.
  std::weak_ptr<KVDayHistogramView> weak = weakSelfAs<KVDayHistogramView>();
  platform::mainQueue().after(kTapResetSeconds, [weak] {
    if (auto self = weak.lock()) self->resetPillarView();
  });
}

void KVDayHistogramView::tapViewSlideAtViesAtIndexWithIndexsModels(const std::vector<std::shared_ptr<View>>& views,
                                                                   const std::vector<size_t>& indexes,
                                                                   const std::vector<KVHistogramModel>& models) {
  select(views, indexes, models);
}

// A slide sets no timer, so its highlight stays until this call.
void KVDayHistogramView::tapViewSlideEnd() { resetPillarView(); }

void KVDayHistogramView::resetPillarView() {
  resetHighlightStateviewsWithNormalViewsAlpha();
  if (kvDayDetailSelecctedVC) kvDayDetailSelecctedVC->setHidden(true);
}

void KVDayHistogramView::setHightLightViewArray(const std::vector<std::shared_ptr<View>>& views,
                                                const std::vector<KVHistogramModel>& models) {
  for (size_t k = 0; k < views.size() && k < models.size(); ++k) {
    View& bar = *views[k];
    // The three lists run in parallel and are filled before the bar is changed, since the reset
    // reads the old alpha and mask by the same index.
    highLightViewArray.push_back(views[k]);
    normalViewsAlphaArray.push_back(bar.alpha());
    highLightViewShadowArray.push_back(bar.layer()->mask());
    bar.setAlpha(1);
    // A gap bar is clear and gets no cover or glow, only full alpha.
    if (models[k].detailStyle == 3) continue;
    addShadowToViewWithSoberStyle(bar);
    auto cover = View::create(bar.bounds());
    cover->setBackgroundColor(Color::white());
    cover->setUserInteractionEnabled(false);
    bar.addSubview(cover);
    // The bar's own mask is gone by now, so the cover takes over the rounded corners.
    activity::HistogramBars::setRoundCornerDirection(*cover, models[k].pillarDirection);
    // The bar's square corners would otherwise show behind the rounded cover.
    bar.setBackgroundColor(Color::clear());
  }
}

void KVDayHistogramView::addShadowToViewWithSoberStyle(View& bar) {
  // A layer's mask clips its shadow as well, so the glow shows only without it.
  bar.layer()->setMask(nullptr);
  bar.layer()->setShadowColor(UIColorExtension::colorWithHEXStr("CA4545"));
  bar.layer()->setShadowOffset({0, 0});
  bar.layer()->setShadowOpacity(0.5);
  bar.layer()->setShadowRadius(4);
}

void KVDayHistogramView::resetHighlightStateviewsWithNormalViewsAlpha() {
  for (size_t k = 0; k < highLightViewArray.size(); ++k) {
    View& bar = *highLightViewArray[k];
    // Highlighting gave a gap bar no cover and left its colour alone, so the repaint depends on
    // finding subviews.
    if (!bar.subviews().empty()) {
      // A copy, because removing a subview changes the bar's list during the loop.
      const auto subs = bar.subviews();
      for (const auto& sub : subs) sub->removeFromSuperview();
      bar.setBackgroundColor(Color::white());
    }
    bar.layer()->setMask(highLightViewShadowArray[k]);
    bar.setAlpha(normalViewsAlphaArray[k]);
    bar.layer()->setShadowOpacity(0);
  }
  // Emptying the lists makes a second reset harmless, as when a tap's timer fires after a slide
  // has ended.
  highLightViewArray.clear();
  normalViewsAlphaArray.clear();
  highLightViewShadowArray.clear();
}
