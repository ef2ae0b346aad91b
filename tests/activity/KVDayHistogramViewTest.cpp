// The day histogram: the axis by the night's start, bar models by style, and the
// description of the bars under a finger, through real hit testing on the virtual clock.
#include "activity/KVDayHistogramView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailPanels.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

// One bucket per entry, with hour h running from h * 60 to h * 60 + 59. Lists longer than 24 are
// allowed and give buckets beyond the day.
base::json hourly(const std::vector<double>& steps) {
  base::json out = base::json::array();
  for (size_t h = 0; h < steps.size(); ++h) {
    out.push_back({{"startTime", h * 60}, {"stopTime", h * 60 + 59}, {"stepsNum", steps[h]}, {"calories", 1}});
  }
  return out;
}

// Each stage is start, stop and stage code, in minutes from midnight; a negative start lies in the
// evening before.
base::json night(const std::vector<std::array<double, 3>>& stages) {
  base::json out = base::json::array();
  for (const auto& s : stages) out.push_back({{"startTime", s[0]}, {"stopTime", s[1]}, {"isDeepSleep", s[2]}});
  return out;
}

class KVDayHistogramViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration lasts for the whole process, so it is done only by the first test that needs
    // it.
    if (!platform::ui::NibRegistry::shared().hasNib(KVDayDetailSelectedVC::kNibName)) {
      ASSERT_TRUE(activity::registerActivityInterfaceFiles().ok());
    }
  }
  // Adds the chart to the window, gives it the data and runs the bars without animation, so that
  // their final state can be read after settling. An empty array stands for no steps or no sleep.
  std::shared_ptr<KVDayHistogramView> draw(const base::json& steps, const base::json& sleeps) {
    auto chart = KVDayHistogramView::initWithFrame({{0, 100}, {375, 270}});
    world_.keyWindow()->addSubview(chart);
    chart->drawHistogramViewWithStepsArrayWithSleepArray(steps, sleeps);
    chart->runPillarActionWithAnimate(false);
    world_.settle();
    return chart;
  }
  // The style codes follow the order of the sorted models, step bars and sleep bars together.
  static std::vector<uint64_t> styles(const KVDayHistogramView& chart) {
    std::vector<uint64_t> out;
    for (const auto& m : chart.histogramView.lock()->dataList()) out.push_back(m.detailStyle);
    return out;
  }
  tarlin::test::UiWorld world_;
  tarlin::test::UiDriver driver_{world_.keyWindow()};
};

TEST_F(KVDayHistogramViewTest, TheAxisStartsAtTheNightOrAtMidnight) {
  struct Case {
    const char* name;
    base::json sleeps;
    double span;
    std::string first;
    double inset;
  };
  // The axis spans the day's 1440 minutes plus the part of the night before midnight: a start at
  // -120 gives 1560. The first label names the night's start only up to six hours back, so -480
  // falls back to 0:00. The inset shrinks as the axis gets longer and its bars narrower.
  const std::vector<Case> cases = {
      {"a day without sleep", base::json::array(), 1440, "0:00", 4},
      {"sleep from 22:00", night({{-120, 400, 0}}), 1560, "22:00", 4},
      {"sleep from 16:00 the day before", night({{-480, 400, 1}}), 1920, "0:00", 3},
  };
  for (const Case& c : cases) {
    auto chart = draw(hourly(std::vector<double>(24, 100)), c.sleeps);
    EXPECT_EQ(chart->totalTimeLine, c.span) << c.name;
    EXPECT_EQ(static_cast<platform::ui::Label&>(*chart->timeLabels[0]).text(), c.first) << c.name;
    EXPECT_DOUBLE_EQ(chart->timeLabels[0]->frame().midX(), 16) << c.name;
    // The end labels are centred 16 points from either side whatever the span, so only the scale
    // between them changes.
    EXPECT_DOUBLE_EQ(chart->timeLabels[4]->frame().midX(), 359) << "24:00 at W - 16";
    EXPECT_EQ(KVDayHistogramView::stepInset(chart->totalTimeLine), c.inset) << c.name;
    EXPECT_EQ(chart->ticks.back()->frame().origin.y, 267) << c.name;
    EXPECT_EQ(chart->centerLineView.lock()->frame().origin.y, 161);
    chart->removeFromSuperview();
  }
  EXPECT_EQ(KVDayHistogramView::firstAxisLabel(-90), "22:30");
  // Six hours before midnight is the limit and still counts; one minute earlier switches the label
  // to 0:00.
  EXPECT_EQ(KVDayHistogramView::firstAxisLabel(-360), "18:00");
  EXPECT_EQ(KVDayHistogramView::firstAxisLabel(-361), "0:00");
  // 2280 is the last span with an inset of 2.
  EXPECT_EQ(KVDayHistogramView::stepInset(2280), 2);
  EXPECT_EQ(KVDayHistogramView::stepInset(2281), 1);

  auto plain = draw(hourly(std::vector<double>(24, 100)), base::json::array());
  for (uint64_t style : styles(*plain)) EXPECT_EQ(style, 6u) << "every bar outside the night";
  // Both ends carry a tick, so 24 / 2 steps make 13 ticks.
  EXPECT_EQ(plain->ticks.size(), 13u) << "every two hours from 0 to 24";
}

TEST_F(KVDayHistogramViewTest, StepBarsKeepAMinimumAndZeroOrBadCountsDrawNothing) {
  std::vector<double> steps(24, 0);
  // The busiest hour sets the scale and fills maxHeight. A single step would be a ten-thousandth
  // of that, so it is raised to 5 points to stay visible; negative and NaN counts get no bar.
  steps[10] = 10000;
  steps[11] = 1;
  steps[12] = -40;
  steps[13] = std::numeric_limits<double>::quiet_NaN();
  auto chart = draw(hourly(steps), base::json::array());
  const auto& bars = chart->histogramView.lock()->dataList();
  // With no sleep there are only step bars, so the index in the list is the hour.
  EXPECT_EQ(bars[10].height, chart->maxHeight);
  EXPECT_EQ(bars[11].height, 5);
  EXPECT_EQ(bars[12].height, 0);
  EXPECT_EQ(bars[13].height, 0);
  EXPECT_EQ(bars[0].height, 0);
  for (const auto& bar : bars) EXPECT_GE(bar.width, 0);

  // With every count at zero the greatest value is zero as well, and the list runs past 24 hours.
  auto none = draw(hourly(std::vector<double>(30, 0)), base::json::array());
  for (const auto& bar : none->histogramView.lock()->dataList()) EXPECT_EQ(bar.height, 0) << "no division by 0";
}

TEST_F(KVDayHistogramViewTest, SleepBarsByStageWithGapsOfMoreThanAMinute) {
  // From 20 to 21 there is no gap, but 100 to 102 leaves minute 101 and 200 to 230 leaves 201 to
  // 229, so two gap bars join the five stages.
  auto chart = draw(hourly(std::vector<double>(24, 50)),
                    night({{-60, 20, 0}, {21, 100, 1}, {102, 200, 0}, {230, 300, 4}, {301, 400, 1}}));
  std::vector<uint64_t> sleepStyles;
  for (const auto& m : chart->histogramView.lock()->dataList()) {
    // Direction 1 marks the sleep bars; step bars have 0.
    if (m.pillarDirection == 1) sleepStyles.push_back(m.detailStyle);
  }
  // The first and last stages have codes of their own: light sleep is 8 at the start but 2 inside
  // the night, and deep sleep is 7 at the end but 1 inside. Gaps are 3.
  EXPECT_EQ(sleepStyles, (std::vector<uint64_t>{8, 1, 3, 2, 3, 5, 7}))
      << "a one-minute step has no gap, two minutes do";
  EXPECT_EQ(chart->sleepStartTime, -60);
  EXPECT_EQ(chart->sleepEndTime, 400);
  // The tap handling needs the entry behind a bar, so the gaps get entries too: 5 stages, 2 gaps
  // and 24 hours.
  EXPECT_EQ(chart->allDayModelArray.size(), 5u + 2 + 24) << "entries and bars line up";

  auto single = draw(base::json::array(), night({{30, 300, 1}}));
  // A lone stage is at the edge of its night on both sides, and deep sleep then takes code 7.
  EXPECT_EQ(styles(*single), std::vector<uint64_t>{7});
  EXPECT_EQ(single->sleepStartTime, 30);
  EXPECT_EQ(single->sleepEndTime, 300);
}

TEST_F(KVDayHistogramViewTest, NightsOutOfRangeOrReversedGiveBarsOfNoNegativeSize) {
  struct Case {
    const char* name;
    base::json sleeps;
  };
  // Each night breaks a different assumption about order, range or stage code, and is drawn with
  // 30 hours of steps so that buckets also run past the day.
  const Case cases[] = {
      {"stages far outside the day", night({{-5000, -3000, 1}, {3000, 9000, 0}})},
      {"a stop before its start", night({{-60, -120, 1}, {300, 200, 0}})},
      {"an unknown code", night({{-60, 100, 9}, {101, 300, -2}})},
      {"a single stage ending before it starts", night({{400, 10, 1}})},
  };
  for (const Case& c : cases) {
    auto chart = draw(hourly(std::vector<double>(30, 300)), c.sleeps);
    for (const auto& bar : chart->histogramView.lock()->dataList()) {
      // Width and height may be zero but not negative, and a position must be finite, or the bar's
      // frame couldn't be laid out.
      EXPECT_GE(bar.width, 0) << c.name;
      EXPECT_GE(bar.height, 0) << c.name;
      EXPECT_TRUE(std::isfinite(bar.placeX)) << c.name;
    }
  }
}

TEST_F(KVDayHistogramViewTest, DescriptionsOfGroupsOfOneTwoAndThree) {
  // Only the style and the two times are set, since the texts are built from these and from the
  // entry at the same index.
  auto model = [](uint64_t style, double start, double end) {
    KVHistogramModel m;
    m.detailStyle = style;
    m.startTime = start;
    m.endTime = end;
    return m;
  };
  struct Case {
    const char* name;
    std::vector<KVHistogramModel> models;
    std::vector<base::json> entries;
    std::string text;
  };
  // Without a gap, the period runs from the earliest start to the latest end: steps 0 to 59 with a
  // stage from -30 to 30 read 23:30-00:59. When a gap is in the group, the period is the gap's
  // own, such as 01:40-01:50. Step counts come from the entries, and sleep time is end minus
  // start.
  const std::vector<Case> cases = {
      {"one deep-sleep bar",
       {model(7, 0, 90)},
       {{{"startTime", 0}, {"stopTime", 90}}},
       "00:00-01:30深睡了1 小时30 分钟"},
      {"one step bar",
       {model(6, 600, 659)},
       {{{"startTime", 600}, {"stopTime", 659}, {"stepsNum", 1500}}},
       "10:00-10:59走了 1500 步"},
      {"one gap bar",
       {model(3, 101, 101)},
       {{{"startTime", 101}, {"stopTime", 101}, {"isDeepSleep", 3}}},
       "01:41-01:41清醒了0 分钟"},
      {"steps across the night's edge with its first stage",
       {model(5, 0, 59), model(7, -30, 30)},
       {{{"stepsNum", 120}}, base::json::object()},
       "23:30-00:59走了 120 步,深睡了1 小时"},
      {"a gap and the steps inside it",
       {model(3, 100, 110), model(4, 60, 119)},
       {base::json::object(), {{"stepsNum", 30}}},
       "01:40-01:50清醒了10 分钟,走了 30 步"},
      {"three around a gap",
       {model(2, 40, 99), model(3, 100, 110), model(4, 60, 119)},
       {base::json::object(), base::json::object(), {{"stepsNum", 12}}},
       "01:40-01:50清醒了10 分钟,走了 12 步"},
      {"three without a gap: the whole span, deep sleep and the steps",
       {model(7, -30, 30), model(5, 0, 59), model(8, 50, 80)},
       {base::json::object(), {{"stepsNum", 8}}, base::json::object()},
       "23:30-01:20走了 8 步,深睡了"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KVDayHistogramView::descriptionOf(c.models, c.entries).string(), c.text) << c.name;
  }
}

TEST_F(KVDayHistogramViewTest, TappingAndSlidingDescribeTheBarsAndATapResetsAfterHalfASecond) {
  std::vector<double> steps(24, 0);
  steps[15] = 1500;
  steps[16] = 300;
  // The night ends at minute 200, so the afternoon bars stand clear of it and a finger there meets
  // step bars only.
  auto chart = draw(hourly(steps), night({{-60, 100, 1}, {103, 200, 0}}));
  auto bars = chart->histogramView.lock();
  // The 15:00 bar: its button is the one of its index among the sorted models.
  size_t afternoon = 0;
  // Sleep and gap bars come first in the sorted list, so the hour can't serve as index. Start
  // minute 900 is 15:00, and direction 0 excludes a sleep bar.
  for (size_t k = 0; k < bars->dataList().size(); ++k) {
    if (bars->dataList()[k].startTime == 900 && bars->dataList()[k].pillarDirection == 0) afternoon = k;
  }
  // Buttons, bar views and models share one index, so the model's place also picks what to tap and
  // what to check.
  ASSERT_TRUE(driver_.tap(bars->pillarButtonList()[afternoon]));
  ASSERT_TRUE(chart->kvDayDetailSelecctedVC);
  EXPECT_FALSE(chart->kvDayDetailSelecctedVC->isHidden());
  EXPECT_EQ(chart->kvDayDetailSelecctedVC->contentLabel->text(), "15:00-15:59走了 1500 步");
  EXPECT_EQ(bars->pillarViewList()[afternoon]->alpha(), 1) << "highlighted";
  // The highlight adds one subview to the bar, and the reset has to take it away again.
  EXPECT_EQ(bars->pillarViewList()[afternoon]->subviews().size(), 1u);
  // Just past the half second after which a tap hides the description and restores the bar's
  // alpha.
  world_.advance(0.51);
  EXPECT_TRUE(chart->kvDayDetailSelecctedVC->isHidden());
  EXPECT_EQ(bars->pillarViewList()[afternoon]->alpha(), KVDayHistogramView::stepsColorAlpha);
  EXPECT_TRUE(bars->pillarViewList()[afternoon]->subviews().empty());

  ASSERT_TRUE(driver_.pressAndHold(bars->pillarButtonList()[afternoon], 0.35));
  EXPECT_EQ(chart->kvDayDetailSelecctedVC->contentLabel->text(), "15:00-15:59走了 1500 步");
  // The next index is the 16:00 bar, because the models are sorted by start. The point is taken
  // inside its button and converted to window coordinates.
  driver_.moveFinger(bars->pillarButtonList()[afternoon + 1]->convertPointToView({5, 50}, nullptr));
  EXPECT_EQ(chart->kvDayDetailSelecctedVC->contentLabel->text(), "16:00-16:59走了 300 步");
  // Four times the delay of a tap, to show that the hiding timer doesn't run while the finger is
  // down.
  world_.advance(2);
  EXPECT_FALSE(chart->kvDayDetailSelecctedVC->isHidden()) << "a slide holds until it ends";
  driver_.liftFinger();
  EXPECT_TRUE(chart->kvDayDetailSelecctedVC->isHidden());
}

}  // namespace
