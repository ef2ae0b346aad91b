/*
 * Builds and fills the sleep card. buildLayout creates the views, awakeFromNib applies colours and
 * localized texts, and configeWithModel turns a model's figures into labels, marks, chart and tip
 * before asking for a new layout. Minutes and sub-scores arrive as strings, and scoreOf parses
 * both. Two variants share the class, and the empty one has only noSleepDataLabel, so
 * sleepScoreLabel serves as the test for the full data card. Frames are set by hand in
 * layoutSubviews, except the separator widths, which come from constraints.
 */
#include "screens/dayweek/KVDayDetailSleepCell.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailChartSleepView.h"
#include "activity/KVDayDetailHelper.h"
#include "activity/KVDayDetailSleepModel.h"
#include "activity/KVDayDetailTipsView.h"
#include "base/Format.h"
#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Screen.h"
#include "screens/dayweek/detail/DayCardParts.h"
#include "screens/dayweek/detail/DetailViews.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/KVAppFonts.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::Label;
using platform::ui::View;
namespace parts = screens::dayweek::cards;

constexpr const char* kTipIcon = "dailydetail_sleep_icon";
constexpr const char* kBadMark = "dailydetail_sleep_bad_icon";
// Tops of the stacked bands, which have to move together. The times take 130 to 172, the chart 178
// to 308, and the two rows of figures, each 42 high, start at 318 and 364, so the last one ends at
// 406 inside the 410 card.
constexpr double kTimesTop = 130;
constexpr double kChartTop = 178;
constexpr double kTotalTop = 318;
constexpr double kStagesTop = 364;
constexpr double kMarkSide = 14;

using parts::text;

// The whole minutes of a figure's text; 0 for one that is no number.
int64_t minutesOf(const std::string& figure) {
  // The cast drops the fraction towards zero, so "431.6" gives 431 and "-30.5" gives -30. The 1e9
  // bound keeps the value well inside the integer's range, where the cast is defined; anything
  // larger counts as 0.
  const std::optional<float> value = KVDayDetailSleepCell::scoreOf(figure);
  if (!value || std::abs(*value) > 1e9f) return 0;
  return static_cast<int64_t>(*value);
}

// Can only reveal a mark, never hide one, so displayBadSleepData has to hide them all first. The
// limit itself is not marked: with a limit of 15, a score of 14.9 shows the mark and 15 does not.
// A score that cannot be parsed leaves the view as it is.
void mark(const std::shared_ptr<platform::ui::ImageView>& view, const std::string& score, float below) {
  const std::optional<float> value = KVDayDetailSleepCell::scoreOf(score);
  if (view && value && *value < below) view->setHidden(false);
}

}  // namespace

// Reads the number at the start of the text and ignores what follows, so "12abc" gives 12 while
// "abc" gives none. Texts such as "nan" and "inf" parse but are turned away as not finite. The
// result is tested again as a float, whose range is smaller than that of a double.
std::optional<float> KVDayDetailSleepCell::scoreOf(const std::string& figure) {
  if (figure.empty()) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(figure.c_str(), &end);
  if (end == figure.c_str() || !std::isfinite(value)) return std::nullopt;
  const auto single = static_cast<float>(value);
  return std::isfinite(single) ? std::optional<float>(single) : std::nullopt;
}

std::shared_ptr<View> KVDayDetailSleepCell::buildLayout() {
  // The lambda fills the data card only. The empty variant goes without these views, which is why
  // the methods that run for both variants check their pointers.
  return parts::buildCardFile<KVDayDetailSleepCell>(
      kIdentifier, kCardHeight, &KVDayDetailSleepCell::noSleepDataLabel, "noSleepDataLabel",
      [](KVDayDetailSleepCell& card) {
        View& content = *card.contentView();
        const auto label = [&](const char* id, double size, const platform::ui::Color& color) {
          auto made = screens::dayweek::makeLabel(id, KVAppFonts::systemFontOfSize(size), color);
          content.addSubview(made);
          return made;
        };
        const platform::ui::Color dark = KVAppColor::kvDarkTextColor();
        const platform::ui::Color grey = KVAppColor::kvLightGrayTextColor();
        card.sleepQualityLabel = label("sleepQualityLabel", 15, dark);
        card.sleepScoreLabel = label("sleepScoreLabel", 45, dark);
        card.sleepUnitLabel = label("sleepUnitLabel", 13, dark);
        card.sleepExceedPercentLabel = label("sleepExceedPercentLabel", 14, dark);
        card.sleepStartTimeLabel = label("sleepStartTimeLabel", 12, grey);
        card.sleepStartTimeLabel->setText(text("day_detail_sleep_start"));
        card.sleepStartTimeContentLabel = label("sleepStartTimeContentLabel", 20, dark);
        card.sleepStopTimeLabel = label("sleepStopTimeLabel", 12, grey);
        card.sleepStopTimeLabel->setText(text("day_detail_sleep_stop"));
        card.sleepStopTimeContentLabel = label("sleepStopTimeContentLabel", 20, dark);
        // Replaces the system font given by the label helper, keeping the size of 20.
        for (const std::shared_ptr<Label>& time : {card.sleepStartTimeContentLabel, card.sleepStopTimeContentLabel}) {
          time->setFont(KVAppFonts::avenirNextCondensedDemiBoldOfSize(20));
        }
        card.sleepChartView = screens::dayweek::makeView("sleepChartView");
        content.addSubview(card.sleepChartView);
        card.line2 = screens::dayweek::makeView("line2");
        card.line2->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
        content.addSubview(card.line2);
        card.sleepAllTimeLabel = label("sleepAllTimeLabel", 12, grey);
        card.sleepAllTimeContentLabel = label("sleepAllTimeContentLabel", 12, dark);
        card.sleepTipsLabel = label("sleepTipsLabel", 12, grey);
        card.deepSleepLabel = label("deepSleepLabel", 12, grey);
        card.deepSleepContentLabel = label("deepSleepContentLabel", 12, dark);
        card.lightSleepLabel = label("lightSleepLabel", 12, grey);
        card.lightSleepContentLabel = label("lightSleepContentLabel", 12, dark);
        card.awakeSleepLabel = label("awakeSleepLabel", 12, grey);
        card.awakeSleepContentLabel = label("awakeSleepContentLabel", 12, dark);
        // Marks start hidden, so a card that has not been configured shows none; only mark()
        // reveals them.
        const auto badView = [&](const char* id) {
          auto made = platform::ui::ImageView::create();
          made->setAccessibilityIdentifier(id);
          made->setImage(
              platform::graphics::ImageCatalog::shared().named(kBadMark, platform::ui::Screen::main().scale()));
          made->setHidden(true);
          content.addSubview(made);
          return made;
        };
        card.sleepAllTimeBadView = badView("sleepAllTimeBadView");
        card.deepSleepBadView = badView("deepSleepBadView");
        card.awakeSleepBadView = badView("awakeSleepBadView");
        card.lightSleepBadView = badView("lightSleepBadView");
        // Returns the line together with its width constraint, because both are kept: awakeFromNib
        // narrows the constraint, and layoutSubviews reads the resulting thickness back from the
        // line's frame.
        const auto separator = [&](const char* id, const char* constraint) {
          auto line = screens::dayweek::makeView(id);
          line->setBackgroundColor(KVAppColor::kvLightSeperatorColor());
          content.addSubview(line);
          auto width = platform::ui::LayoutConstraint::fixed(line, platform::ui::LayoutConstraint::Attribute::width, 1);
          width->identifier = constraint;
          content.addConstraint(width);
          return std::make_pair(line, width);
        };
        std::tie(card.lineBeforeLight, card.lineBeforelightWidthConstraint) =
            separator("lineBeforeLight", "lineBeforelightWidthConstraint");
        std::tie(card.lineBeforeAwake, card.lineBeforeAwakeWidthConstraint) =
            separator("lineBeforeAwake", "lineBeforeAwakeWidthConstraint");
        card.sleepTipsView = screens::dayweek::makeView("sleepTipsView");
        content.addSubview(card.sleepTipsView);
      });
}

void KVDayDetailSleepCell::awakeFromNib() {
  setBackgroundColor(UIColorExtension::colorWithHEXStr(parts::kCardBackground));
  contentView()->setBackgroundColor(UIColorExtension::colorWithHEXStr(parts::kCardBackground));
  // Narrows the separators from the 1 point they were built with to half a point. The empty
  // variant has neither constraint.
  for (const auto& width : {lineBeforeAwakeWidthConstraint, lineBeforelightWidthConstraint}) {
    if (width) width->setConstant(0.5);
  }
  localizedLabelText();
}

// Sets the texts that do not depend on a model, so it can be called again at any time without
// touching the night's figures.
void KVDayDetailSleepCell::localizedLabelText() {
  // The empty variant has only its no-data text.
  if (sleepAllTimeLabel) sleepAllTimeLabel->setText(text("stat_sleep"));
  if (deepSleepLabel) deepSleepLabel->setText(text("share_deep_sleep"));
  if (lightSleepLabel) lightSleepLabel->setText(text("share_light_sleep"));
  if (awakeSleepLabel) awakeSleepLabel->setText(text("dynamic_sleep_active"));
  if (noSleepDataLabel) noSleepDataLabel->setText(text("day_detail_sleep_empty"));
  if (sleepQualityLabel) sleepQualityLabel->setText(text("day_detail_sleep_index"));
  // The unit goes in parentheses: a text of "min" would show as "(min)".
  if (sleepUnitLabel) sleepUnitLabel->setText(base::stringWithFormat("(%@)", text("public_minute")));
}

// A null model, or the empty variant, leaves the card untouched. Past this guard the display and
// draw methods use their labels and containers without testing them, so they must be called on a
// data card only. The closing layout request is needed because the widths of the score and the
// durations, and the tip's height, depend on the new content.
void KVDayDetailSleepCell::configeWithModel(std::shared_ptr<const KVDayDetailSleepModel> model) {
  if (!model || !sleepScoreLabel) return;
  displaySleepData(*model);
  drawSleepChartView(model);
  drawSleepTipsView(*model);
  setNeedsLayout();
}

void KVDayDetailSleepCell::displaySleepData(const KVDayDetailSleepModel& model) {
  // Negative minutes are passed on here, unlike in the durations below, because a time before
  // midnight is a valid start: -30 stands for 23:30. A text that is no number shows as minute 0.
  sleepStartTimeContentLabel->setText(KVDayDetailHelper::timeConvertToClockTime(minutesOf(model.sleepStartTime())));
  sleepStopTimeContentLabel->setText(KVDayDetailHelper::timeConvertToClockTime(minutesOf(model.sleepStopTime())));
  sleepExceedPercentLabel->setAttributedText(
      KVDayDetailHelper::betterThanAttributedStringWithLeftTextWithMiddleTextWithRightText(
          text("day_detail_sleep_exceed_percent_left"), model.exceedPercent(),
          text("day_detail_sleep_exceed_percent_right")));
  displaySleepAttributedData(model);
  displayBadSleepData(model);
}

void KVDayDetailSleepCell::displaySleepAttributedData(const KVDayDetailSleepModel& model) {
  // The score is handed over as text and is not parsed, unlike the durations, which go through
  // minutesOf.
  sleepScoreLabel->setAttributedText(KVDayDetailHelper::scoreAttributedStringWithString(model.sleepQualityScore()));
  const std::pair<std::shared_ptr<Label>, std::string> durations[] = {
      {sleepAllTimeContentLabel, model.sleepAllTime()},
      {awakeSleepContentLabel, model.awakeSleepTime()},
      {deepSleepContentLabel, model.deepSleepTime()},
      {lightSleepContentLabel, model.lightSleepTime()},
  };
  for (const auto& [label, figure] : durations) {
    // A negative span is no duration: it shows as 0.
    label->setAttributedText(
        KVDayDetailHelper::durationTimeWithMinuteAttributed(std::max<int64_t>(minutesOf(figure), 0), true));
  }
}

void KVDayDetailSleepCell::displayBadSleepData(const KVDayDetailSleepModel& model) {
  // The marks of an earlier configuration go first: a reused card shows this night's only.
  for (const auto& view : {sleepAllTimeBadView, deepSleepBadView, awakeSleepBadView, lightSleepBadView}) {
    if (view) view->setHidden(true);
  }
  // Each sub-score is held against its own limit, since the scales differ. Light sleep has no
  // limit, so its mark stays hidden.
  mark(sleepAllTimeBadView, model.sleepDurationScore(), kDurationScoreMark);
  mark(deepSleepBadView, model.deepSleepScore(), kDeepScoreMark);
  mark(awakeSleepBadView, model.awakeSleepScore(), kAwakeScoreMark);
}

// Makes a new chart for each model and takes the old one out first, otherwise charts would pile up
// in sleepChartView. The size comes from the screen width rather than the container's frame, so it
// does not depend on a layout having run.
void KVDayDetailSleepCell::drawSleepChartView(const std::shared_ptr<const KVDayDetailSleepModel>& model) {
  if (chartView) chartView->removeFromSuperview();
  chartView = KVDayDetailChartSleepView::initWithFrameWithSleepDataPopSleepDetailEnable(
      {{0, 0}, {screens::dayweek::screenWidth(), kChartHeight}}, model, true);
  sleepChartView->addSubview(chartView);
}

void KVDayDetailSleepCell::drawSleepTipsView(const KVDayDetailSleepModel& model) {
  // The previous tip is passed in to be replaced and the new one is kept for the next call. No
  // colour is given, which leaves the tip card its own purple. layoutSubviews uses tipsViewHeight
  // for the container.
  tipsView = parts::replaceTip(*sleepTipsView, tipsView, model.getSleepSuggestions(), kTipIcon, std::nullopt,
                               screens::dayweek::screenWidth(), tipsViewHeight);
}

void KVDayDetailSleepCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double width = bounds().size.width;
  if (noSleepDataLabel) noSleepDataLabel->setFrame(contentView()->bounds());
  // The empty variant ends here, as everything below dereferences views of the data card.
  if (!sleepScoreLabel) return;
  sleepQualityLabel->setFrame({{16, 20}, {width - 32, 20}});
  // The score takes its natural width up to half the card, and the unit starts 4 points after it:
  // a score 60 wide ends at 76 and the unit begins at 80.
  const double scoreWidth = std::min(sleepScoreLabel->sizeThatFits({width, 54}).width, width / 2);
  sleepScoreLabel->setFrame({{16, 42}, {scoreWidth, 54}});
  sleepUnitLabel->setFrame({{20 + scoreWidth, 66}, {width / 2, 20}});
  sleepExceedPercentLabel->setFrame({{16, 96}, {width - 32, 20}});
  const double half = width / 2;
  sleepStartTimeLabel->setFrame({{16, kTimesTop}, {half - 32, 16}});
  sleepStartTimeContentLabel->setFrame({{16, kTimesTop + 16}, {half - 32, 26}});
  sleepStopTimeLabel->setFrame({{half + 16, kTimesTop}, {half - 32, 16}});
  sleepStopTimeContentLabel->setFrame({{half + 16, kTimesTop + 16}, {half - 32, 26}});
  sleepChartView->setFrame({{0, kChartTop}, {width, kChartHeight}});
  line2->setFrame({{16, kTotalTop - 8}, {width - 32, 0.5}});
  // A figure: its title over its duration, the mark after the duration.
  const auto figure = [](double x, double top, double columnWidth, Label& title, Label& value,
                         const std::shared_ptr<platform::ui::ImageView>& badView) {
    title.setFrame({{x, top}, {columnWidth, 16}});
    // Keeps room for the mark and its 4 point gap. On a card 375 wide a figure has 159.5 points,
    // so the duration gets at most 141.5 and the mark then ends exactly at the figure's edge. Mark
    // and duration share a vertical centre, 28 below the top.
    const double valueWidth = std::min(value.sizeThatFits({columnWidth, 28}).width, columnWidth - kMarkSide - 4);
    value.setFrame({{x, top + 14}, {valueWidth, 28}});
    if (badView) badView->setFrame({{x + valueWidth + 4, top + 21}, {kMarkSide, kMarkSide}});
  };
  // Two rows of two figures: time asleep and awake, deep and light sleep.
  const double column = (width - 32) / 2;
  // With a width of 375 a column is 171.5, so the left figure runs from 16 to 175.5 and the right
  // one from 199.5 to 359, leaving 12 points on either side of the separator.
  figure(16, kTotalTop, column - 12, *sleepAllTimeLabel, *sleepAllTimeContentLabel, sleepAllTimeBadView);
  figure(16 + column + 12, kTotalTop, column - 12, *awakeSleepLabel, *awakeSleepContentLabel, awakeSleepBadView);
  figure(16, kStagesTop, column - 12, *deepSleepLabel, *deepSleepContentLabel, deepSleepBadView);
  figure(16 + column + 12, kStagesTop, column - 12, *lightSleepLabel, *lightSleepContentLabel, lightSleepBadView);
  sleepTipsLabel->setFrame({{16, kStagesTop + 42}, {width - 32, 0}});
  // Has to come before the loop, which reads each separator's thickness from its frame and needs
  // the width constraints applied by then.
  contentView()->layoutIfNeeded();
  for (const auto& [line, top] :
       {std::make_pair(lineBeforeAwake, kTotalTop), std::make_pair(lineBeforeLight, kStagesTop)}) {
    const double thickness = line->frame().size.width;
    line->setFrame({{16 + column, top + 4}, {thickness, 34}});
  }
  // The tip starts 10 points below the 410 high card. The lower bound of 0 keeps a negative height
  // out of the frame.
  sleepTipsView->setFrame({{0, kTipTop}, {width, std::max(tipsViewHeight, 0.0)}});
}
