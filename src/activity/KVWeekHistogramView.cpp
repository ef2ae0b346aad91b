/*
 * Draws seven daily values as bars with day names, value labels and a crown, and answers touches
 * on the bars. The chart's build turns the values into models, gives them to the bar layer, and
 * then places labels and crown from the models the layer holds. A touch travels from a bar's
 * button to the layer, which restores the bar colours, and on to the chart as its delegate, which
 * highlights the bar and shows its label. Delayed blocks on the main queue undo that and hold the
 * views weakly, so they do nothing once a view is gone.
 */
#include "activity/KVWeekHistogramView.h"

#include <algorithm>
#include <cmath>

#include "base/Format.h"
#include "base/Localization.h"
#include "foundation/MinuteStrings.h"
#include "platform/Dispatch.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "social/ZRStat.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

namespace {

constexpr double kMinimumBar = 10;
constexpr int kButtonTagBase = 100;

// A value as the chart reads it: a 32-bit float, and nothing below 0.
float barValue(double value) {
  // Finiteness is tested after the conversion, so a value that is infinite only as a float also
  // gives 0, as do NaN and negative values.
  const auto v = static_cast<float>(value);
  return std::isfinite(v) && v > 0 ? v : 0;
}

// The label's font made smaller until its text fits its width on one line.
void shrinkToFit(platform::ui::Label& label) {
  // Call this once text, font and frame are set, as all three are read. The new size is scaled
  // from 10, so the label must have been given that size: a text 50 wide in a room of 40 gets 10 *
  // 40 / 50 = 8 points. The size never drops below 1.
  const double wide = platform::graphics::TextMeasurer::installed()->lineWidth(
      platform::graphics::AttributedString(label.text(), {.font = label.font()}));
  const double room = label.frame().size.width;
  if (wide > room && wide > 0) label.setFont(KVAppFonts::systemFontOfSize(std::max(1.0, 10 * room / wide)));
}

}  // namespace

// --- KVHistogramViewWeek

std::shared_ptr<KVHistogramViewWeek> KVHistogramViewWeek::initWithFrameDataList(const platform::ui::Rect& frame,
                                                                                std::vector<KVHistogramModel> models) {
  auto layer = std::make_shared<KVHistogramViewWeek>();
  layer->setFrame(frame);
  layer->setUserInteractionEnabled(true);
  // Sorting comes before the bars are made because an index means a place in the sorted list:
  // button tags, pillars_ and the index told to the delegate all rely on it. Models with equal
  // placeX keep their given order.
  std::stable_sort(models.begin(), models.end(),
                   [](const KVHistogramModel& a, const KVHistogramModel& b) { return a.placeX < b.placeX; });
  layer->dataList_ = std::move(models);
  layer->totalTime_ = activity::HistogramBars::totalTime(layer->dataList_, layer->step_, layer->interval_);
  // The layer owns the bars and through them the buttons, so a strong reference in the button
  // actions would form a cycle and keep the layer alive.
  std::weak_ptr<KVHistogramViewWeek> weak = layer;
  for (size_t i = 0; i < layer->dataList_.size(); ++i) {
    const KVHistogramModel& model = layer->dataList_[i];
    auto bar = activity::HistogramBars::makePillarView(model);
    bar->setUserInteractionEnabled(true);
    auto button = platform::ui::Button::create({{0, 0}, {std::max(0.0, model.width), std::max(0.0, model.height)}});
    button->setTag(kButtonTagBase + static_cast<long>(i));
    button->addAction(
        [weak, i](platform::ui::Control&) {
          if (auto self = weak.lock()) self->pillarPressed(i);
        },
        platform::ui::kTouchDown);
    button->addAction(
        [weak, i](platform::ui::Control&) {
          if (auto self = weak.lock()) self->pillarPressedUpInside(i);
        },
        platform::ui::kTouchUpInside);
    bar->addSubview(button);
    layer->addSubview(bar);
    layer->pillars_.push_back(bar);
  }
  return layer;
}

void KVHistogramViewWeek::setupPillarTimeMovePlace(double interval, double step) {
  interval_ = interval;
  step_ = step;
}

void KVHistogramViewWeek::showPillarViewWithAnimated(bool animated) {
  if (!animated) {
    activity::HistogramBars::showAtOnce(dataList_, pillars_);
    return;
  }
  // The two lists are handed over by pointer, not copied, so they have to stay in place while the
  // bars grow.
  growth_.start(weakSelfAs<KVHistogramViewWeek>(), &dataList_, &pillars_, step_, interval_);
}

void KVHistogramViewWeek::pillarPressed(size_t index) {
  // Every bar goes back to its model's colour before the delegate is told. This ends the highlight
  // of a bar touched a moment ago, and in the other order it would wipe out the colour the
  // delegate has just set.
  for (size_t k = 0; k < pillars_.size(); ++k) pillars_[k]->setBackgroundColor(dataList_[k].color);
  auto told = delegate.lock();
  if (told && told->answersTapViewAtIndex()) told->tapViewAtIndexAtView(index, pillars_[index]);
}

void KVHistogramViewWeek::pillarPressedUpInside(size_t index) {
  // KVWeekHistogramView leaves answersTapViewUpInsideAtIndex at false, so for the week chart a
  // lifted finger is not passed on.
  auto told = delegate.lock();
  if (told && told->answersTapViewUpInsideAtIndex()) told->tapViewUpInsideAtIndexAtView(index, pillars_[index]);
}

// --- KVWeekHistogramView

std::shared_ptr<KVWeekHistogramView> KVWeekHistogramView::initWithFrameAndModelArrayHistogramViewType(
    const platform::ui::Rect& frame, std::vector<double> values, int64_t type) {
  auto chart = std::make_shared<KVWeekHistogramView>();
  // Frame, type and length must be settled before build runs: it reads the bounds, picks colours
  // and texts by type, and indexes kDays values without checking.
  chart->setFrame(frame);
  chart->type = type;
  values.resize(kDays, 0);
  chart->build(values);
  return chart;
}

void KVWeekHistogramView::build(const std::vector<double>& values) {
  const double H = bounds().size.height;
  const double W = bounds().size.width;
  // One column's width. With W = 370, c = 350 / 7 = 50, so bars are 50 - 22 = 28 wide and start at
  // 21, 71, 121 and so on.
  const double c = (W - 20) / kDays;
  // With H = 200 the baseline lies at 178 and the tallest bar is 148 high. Its top is then at 30,
  // which leaves room for the crown or value label that starts 20 above it.
  maxHeight = H - 52;
  centerY = H - 22;
  histogramColor = type == kTypeSteps   ? KVAppColor::weekStepsColor()
                   : type == kTypeSleep ? KVAppColor::weekSleepColor()
                                        : platform::ui::Color::fromWhite(0.8);
  dateNameArray = {
      base::localized("public_monday", "Localizable"),    base::localized("public_tuesday", "Localizable"),
      base::localized("public_wednesday", "Localizable"), base::localized("public_thursday", "Localizable"),
      base::localized("public_friday", "Localizable"),    base::localized("public_saturday", "Localizable"),
      base::localized("public_sunday", "Localizable")};

  float largest = 0;
  for (double value : values) largest = std::max(largest, barValue(value));
  std::vector<KVHistogramModel> models;
  for (int i = 0; i < kDays; ++i) {
    KVHistogramModel model;
    model.placeX = pillarInterval + (i * c + 10);
    model.width = std::max(0.0, c - 2 * pillarInterval);
    model.placeY = centerY;
    // The largest value takes the full height. With maxHeight 148 and a largest value of 10000,
    // 5000 gives 74, while 100 gives 1.48 and is raised to 10 so that it stays visible. A week of
    // zeros skips the division and gets no bars.
    double height = largest > 0 ? barValue(values[i]) / largest * maxHeight : 0;
    if (!(height > 0)) height = 0;
    if (height > 0 && height < kMinimumBar) height = kMinimumBar;
    model.height = height;
    model.color = histogramColor;
    model.alpha = 1;
    models.push_back(model);
  }

  histogramView = KVHistogramViewWeek::initWithFrameDataList({{0, 0}, {W, H}}, models);
  // The layer keeps its delegate weakly; since the chart owns the layer, a strong reference back
  // would keep both alive.
  histogramView->delegate = selfAs<KVWeekHistogramView>();
  addSubview(histogramView);

  // One physical pixel high, whatever the screen's scale.
  darkLineView = platform::ui::View::create({{0, H - 22}, {W, 1 / platform::ui::Screen::main().scale()}});
  darkLineView->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
  histogramView->addSubview(darkLineView);

  for (int i = 0; i < kDays; ++i) {
    auto name = std::make_shared<platform::ui::Label>();
    // The whole column, centred under the bar: "Mon" does not fit the bar's width on a 4-inch phone.
    name->setFrame({{pillarInterval + i * c - 1, centerY + 9}, {std::max(0.0, c), 14}});
    name->setFont(KVAppFonts::systemFontOfSize(10));
    name->setTextColor(UIColorExtension::colorWithHEXStrAlpha("000000", 0.32));
    name->setTextAlignment(platform::ui::TextAlignment::center);
    name->setText(dateNameArray[i]);
    shrinkToFit(*name);
    addSubview(name);
    dayNameLabels.push_back(name);
  }

  // Positions, heights and values are matched by index here; placeX rises with the day, so the
  // layer's sort leaves Monday at 0.
  const auto& bars = histogramView->dataList();
  for (int i = 0; i < kDays; ++i) {
    const KVHistogramModel& bar = bars[i];
    auto label = std::make_shared<platform::ui::Label>();
    // The label reaches 30 past the bar on both sides, which keeps it centred, and ends 7 above
    // the bar's top. It stays hidden until its bar is touched.
    label->setFrame({{bar.placeX - 30, centerY - bar.height - 20}, {bar.width + 60, 13}});
    label->setTextAlignment(platform::ui::TextAlignment::center);
    label->setFont(KVAppFonts::systemFontOfSize(10));
    label->setHidden(true);
    const double value = barValue(values[i]);
    if (type == kTypeSteps) {
      label->setText(base::stringWithFormat(base::localized("weekDetail_steps", "Localizable"),
                                            std::to_string(static_cast<long long>(value))));
      label->setTextColor(UIColorExtension::colorWithHEXStr("FF5F00"));
    } else {
      // The cap keeps the conversion to int within range.
      label->setText(hourMinuteStringFromMinutes(static_cast<int>(std::min<double>(value, 1e9))));
      label->setTextColor(UIColorExtension::colorWithHEXStr("9416BE"));
    }
    histogramView->addSubview(label);
    detailNumLabelArray.push_back(label);
  }

  // The first day that holds the week's largest height.
  double kept = 0;
  bool crowned = false;
  for (int i = 0; i < kDays; ++i) {
    if (bars[i].height > std::trunc(kept)) {
      kept = bars[i].height;
      maxHeightIndex = static_cast<size_t>(i);
      crowned = true;
    }
  }
  // Without a bar above 0 no crown is made and maxHeightImageView stays null, which is why the
  // other methods test it first.
  if (crowned) {
    const KVHistogramModel& bar = bars[maxHeightIndex];
    maxHeightImageView = platform::ui::ImageView::withImage(platform::graphics::ImageCatalog::shared().named(
        type == kTypeSleep ? "sleep_crown_icon" : "crown_icon", platform::ui::Screen::main().scale()));
    // The crown is 20 by 20, centred on the bar and resting on its top.
    maxHeightImageView->setFrame({{bar.placeX + bar.width / 2 - 10, centerY - bar.height - 20}, {20, 20}});
    addSubview(maxHeightImageView);
  }
}

void KVWeekHistogramView::showWeekHisViewWithAnimated(bool animated) {
  if (!animated) {
    histogramView->showPillarViewWithAnimated(false);
    return;
  }
  // The crown's place is fixed at the bar's full height, so it would float over a bar still
  // growing; it returns after the layer's total growth time.
  if (maxHeightImageView) {
    maxHeightImageView->setHidden(true);
    std::weak_ptr<platform::ui::ImageView> crown = maxHeightImageView;
    platform::mainQueue().after(histogramView->getPillarTotalTime(), [crown] {
      if (auto shown = crown.lock()) shown->setHidden(false);
    });
  }
  histogramView->showPillarViewWithAnimated(true);
}

void KVWeekHistogramView::tapViewAtIndexAtView(size_t index, const std::shared_ptr<platform::ui::View>& bar) {
  // Bars and labels share their index, so an index past the labels is ignored, as is a null bar.
  if (index >= detailNumLabelArray.size() || !bar) return;
  const bool steps = type == kTypeSteps;
  bar->setBackgroundColor(UIColorExtension::colorWithHEXStr(steps ? "F88B11" : "BF1CE3"));
  ZRStat::logCountEventID(steps ? "WeekDetailActivityChart" : "WeekDetailSleepChart");
  for (const auto& label : detailNumLabelArray) label->setHidden(true);
  // An earlier touch or the growth animation may have left the crown hidden. It is shown again
  // first, then hidden below if this touch is on the crowned bar, where the value label would
  // overlap it.
  if (maxHeightImageView && maxHeightImageView->isHidden()) maxHeightImageView->setHidden(false);
  auto label = detailNumLabelArray[index];
  label->setHidden(false);
  std::weak_ptr<platform::ui::Label> weakLabel = label;
  std::weak_ptr<platform::ui::View> weakBar = bar;
  // The colour is copied so that the block need not reach back into the chart.
  const platform::ui::Color colour = histogramColor;
  platform::mainQueue().after(kRestoreSeconds, [weakLabel, weakBar, colour] {
    if (auto shown = weakLabel.lock()) shown->setHidden(true);
    if (auto tapped = weakBar.lock()) tapped->setBackgroundColor(colour);
  });
  if (maxHeightImageView && index == maxHeightIndex && !maxHeightImageView->isHidden()) {
    maxHeightImageView->setHidden(true);
    std::weak_ptr<platform::ui::ImageView> crown = maxHeightImageView;
    platform::mainQueue().after(kRestoreSeconds, [crown] {
      if (auto shown = crown.lock()) shown->setHidden(false);
    });
  }
}
