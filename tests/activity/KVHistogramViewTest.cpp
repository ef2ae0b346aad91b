// The bar layers of the day and week charts: groups of bars that belong together, growth
// tick by tick on the virtual clock, taps and slides through real hit testing, and the
// week chart's geometry, crown and tapped value.
#include "activity/KVHistogramModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "activity/KVWeekHistogramView.h"
#include "foundation/MinuteStrings.h"
#include "platform/analytics/UsageAnalytics.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "social/ZRStat.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"
#include "ui/style/KVAppColor.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::Rect;
using Groups = std::vector<std::vector<size_t>>;

// Every bar stands on the base line y = 100 and is 10 wide. Style and times matter for the
// grouping, x and height for the drawing, so each test sets only what it looks at.
KVHistogramModel bar(uint64_t style, double start, double end, double x = 0, double height = 20) {
  KVHistogramModel model;
  model.detailStyle = style;
  model.startTime = start;
  model.endTime = end;
  model.placeX = x;
  model.placeY = 100;
  model.width = 10;
  model.height = height;
  model.color = platform::ui::Color::fromWhite(0.5);
  return model;
}

TEST(KVHistogramGroupsTest, BarsThatBelongTogetherInTimeFormGroupsByThePlaceOfTheBar) {
  struct Case {
    const char* name;
    std::vector<KVHistogramModel> bars;
    // Entry i lists the bars reported together with bar i. The order inside an entry is part of
    // the expectation, since {0, 1} and {1, 0} compare unequal.
    Groups groups;
  };
  // Only certain styles pair, here 7 with 5, 5 with 8 and 3 with 4. In the three-bar row the last
  // bar starts at 100, just where the first ends, yet stays alone because 3 does not pair with 7.
  // The two five-bar rows differ only in where bar 1 ends, 60 or 80 against bar 2's start at 50,
  // and that turns bar 2's group from {2, 3} into {1, 2}. Groups need not be mutual: bar 3 names
  // bar 2 in both rows.
  const std::vector<Case> cases = {
      {"two bars never group", {bar(7, 0, 100), bar(5, 50, 70)}, {{0}, {1}}},
      {"three: the middle bar from its neighbours only",
       {bar(7, 0, 100), bar(5, 50, 70), bar(3, 100, 110)},
       {{0, 1}, {1, 0}, {2}}},
      {"four: gap and steps, sleep and steps",
       {bar(3, 0, 30), bar(4, 10, 20), bar(7, 30, 60), bar(5, 40, 50)},
       {{0, 1}, {1, 0}, {2, 3}, {2, 3}}},
      {"five: a group of three around steps drops the first",
       {bar(4, 0, 5), bar(7, 10, 60), bar(5, 50, 70), bar(8, 65, 200), bar(3, 300, 310)},
       {{0}, {1, 2}, {2, 3}, {3, 2}, {4}}},
      {"five: ... or the third when the first ends further from the steps' start",
       {bar(4, 0, 5), bar(7, 10, 80), bar(5, 50, 70), bar(8, 65, 200), bar(3, 300, 310)},
       {{0}, {1, 2}, {1, 2}, {3, 2}, {4}}},
      {"styles that do not pair stay alone", {bar(1, 0, 100), bar(2, 10, 90), bar(6, 20, 80)}, {{0}, {1}, {2}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KVHistogramView::kvDetailComputeNeedBackViewsIndexs(c.bars), c.groups) << c.name;
}

// Records what the histogram reports, so a test can compare taps and slides as lists of groups.
// The answers methods tell the view which callbacks the delegate takes; slide-end is a constructor
// choice because the view treats the bar colours differently without it.
class Recorder final : public KVHistogramViewDelegate {
 public:
  explicit Recorder(bool slideEnd) : slideEnd_(slideEnd) {}
  bool answersTapViews() const override { return true; }
  bool answersTapViewSlide() const override { return true; }
  bool answersTapViewSlideEnd() const override { return slideEnd_; }
  void tapViewsWithIndexsWithIndexsModels(const std::vector<std::shared_ptr<platform::ui::View>>& views,
                                          const std::vector<size_t>& indexes,
                                          const std::vector<KVHistogramModel>& models) override {
    taps.push_back(indexes);
    // Views, indexes and models run in parallel, one entry for each bar of the group.
    EXPECT_EQ(views.size(), indexes.size());
    EXPECT_EQ(models.size(), indexes.size());
  }
  void tapViewSlideAtViesAtIndexWithIndexsModels(const std::vector<std::shared_ptr<platform::ui::View>>&,
                                                 const std::vector<size_t>& indexes,
                                                 const std::vector<KVHistogramModel>&) override {
    slides.push_back(indexes);
  }
  void tapViewSlideEnd() override { ++ends; }
  Groups taps, slides;
  int ends = 0;

 private:
  bool slideEnd_;
};

class KVHistogramViewTest : public ::testing::Test {
 protected:
  std::shared_ptr<KVHistogramView> show(std::vector<KVHistogramModel> bars) {
    auto view = KVHistogramView::initWithFrameDataList({{0, 100}, {375, 130}}, std::move(bars));
    world_.keyWindow()->addSubview(view);
    world_.settle();
    return view;
  }
  tarlin::test::UiWorld world_;
  // Built from world_'s window, so world_ has to stay declared above it: members are initialised
  // in order of declaration.
  tarlin::test::UiDriver driver_{world_.keyWindow()};
};

TEST_F(KVHistogramViewTest, BarsGrowOneAfterAnotherFourPointsATick) {
  auto view = show({bar(4, 0, 10, 20, 0), bar(4, 10, 20, 40, 10), bar(4, 20, 30, 60, 5)});
  // The heights add up to 15, at 4 points a tick of 0.005 s, which gives 0.01875 s. This is the
  // plain quotient; the growth below takes longer, as partial steps use whole ticks.
  EXPECT_DOUBLE_EQ(view->getPillarTotalTime(), 15.0 / 4 * 0.005);
  for (const auto& pillar : view->pillarViewList()) EXPECT_EQ(pillar->frame().size.height, 0);
  view->showPillarViewWithAnimated(true);
  // Just past each tick's instant, so the sum of steps does not drift before one.
  const double started = world_.now();
  std::vector<std::vector<double>> heights;
  for (int tick = 0; tick < 6; ++tick) {
    world_.advance(started + 0.005 * (tick + 1) + 1e-6 - world_.now());
    std::vector<double> now;
    for (const auto& pillar : view->pillarViewList()) now.push_back(pillar->frame().size.height);
    heights.push_back(now);
  }
  // Tick 1 goes to the empty bar. Ticks 2 to 4 raise the second bar to 4, 8 and 10, the last step
  // cut from 4 to 2, and ticks 5 and 6 raise the third to 4 and 5. That is six ticks, or 0.03 s.
  EXPECT_EQ(heights,
            (std::vector<std::vector<double>>{{0, 0, 0}, {0, 4, 0}, {0, 8, 0}, {0, 10, 0}, {0, 10, 4}, {0, 10, 5}}))
      << "a bar of height 0 takes one tick";
  EXPECT_EQ(view->pillarViewList()[1]->frame().origin.y, 90) << "grown up from the base line";
  EXPECT_TRUE(view->pillarViewList()[1]->layer()->mask()) << "its free end rounded";

  auto atOnce = show({bar(4, 0, 10, 20, 30)});
  atOnce->showPillarViewWithAnimated(false);
  EXPECT_EQ(atOnce->pillarViewList()[0]->frame(), (Rect{{20, 70}, {10, 30}}));
}

TEST_F(KVHistogramViewTest, AGrowthWhoseViewIsGoneStopsWithoutTouchingIt) {
  // At 4 points a tick a bar of 400 needs 100 ticks, or half a second, so the first bar is still
  // growing when the view goes after 0.012 s.
  auto view = show({bar(4, 0, 10, 20, 400), bar(4, 10, 20, 40, 400)});
  view->showPillarViewWithAnimated(true);
  world_.advance(0.012);
  std::weak_ptr<KVHistogramView> gone = view;
  // The window and the local pointer both own the view, so both must let go before the weak
  // pointer can expire.
  view->removeFromSuperview();
  view.reset();
  EXPECT_TRUE(gone.expired()) << "the growth's timer holds the view weakly";
  // The ticks after it went would reach freed bars (the sanitizer would stop here).
  world_.advance(1);
  world_.settle();
}

TEST_F(KVHistogramViewTest, ATapReportsTheGroupAndALongPressSlidesAcrossTheButtons) {
  auto recorder = std::make_shared<Recorder>(false);
  // The styles and times are those of the three-bar grouping row, so bar 1 reports {1, 0} and bar
  // 2 only itself.
  auto view = show({bar(7, 0, 100, 20), bar(5, 50, 70, 120), bar(3, 100, 110, 220)});
  view->delegate = recorder;
  view->showPillarViewWithAnimated(false);
  const auto& buttons = view->pillarButtonList();
  // 120 - 3 gives x = 117, 10 + 2 * 3 the width 16, and 130 - 30 the height 100.
  EXPECT_EQ(buttons[1]->frame(), (Rect{{117, 0}, {16, 100}})) << "style 5 widened 3 pt a side, the view's height - 30";
  // Tags are 100 plus the bar's index.
  EXPECT_EQ(buttons[2]->tag(), 102);
  ASSERT_TRUE(driver_.tap(buttons[2]));
  ASSERT_TRUE(driver_.tap(buttons[1]));
  EXPECT_EQ(recorder->taps, (Groups{{2}, {1, 0}}));

  // White differs from the grey of the models, so a colour put back by mistake would show.
  view->pillarViewList()[0]->setBackgroundColor(platform::ui::Color::white());
  ASSERT_TRUE(driver_.pressAndHold(buttons[0], 0.35));
  // The finger jumps from the first button straight onto the third, so bar 1 is never under it and
  // the slides hold two groups only. Converting to a null view gives window coordinates.
  driver_.moveFinger(buttons[2]->convertPointToView({8, 40}, nullptr));
  driver_.liftFinger();
  EXPECT_EQ(recorder->slides, (Groups{{0, 1}, {2}}));
  EXPECT_EQ(recorder->ends, 0);
  EXPECT_EQ(view->pillarViewList()[0]->backgroundColor(), platform::ui::Color::white())
      << "without slide-end, the colours stay";

  auto ending = std::make_shared<Recorder>(true);
  view->delegate = ending;
  ASSERT_TRUE(driver_.pressAndHold(buttons[0], 0.35));
  driver_.liftFinger();
  EXPECT_EQ(ending->ends, 1);
  // This delegate answers slide-end, so lifting the finger replaces the white set above with the
  // model's own colour.
  EXPECT_EQ(view->pillarViewList()[0]->backgroundColor(), view->dataList()[0].color);
}

class KVWeekHistogramViewTest : public KVHistogramViewTest {
 protected:
  // Reporting is started before each test because the tap test reads the recorded usage events.
  void SetUp() override { ZRStat::startWithAppKeyReportPolicyChannelInterval("", 0, "AppStore", 1); }
  std::shared_ptr<KVWeekHistogramView> week(std::vector<double> values, int64_t type, double height = 132) {
    auto chart = KVWeekHistogramView::initWithFrameAndModelArrayHistogramViewType({{10, 200}, {355, height}},
                                                                                  std::move(values), type);
    world_.keyWindow()->addSubview(chart);
    // Shown without animation, so the final heights can be read without advancing the clock tick
    // by tick.
    chart->showWeekHisViewWithAnimated(false);
    world_.settle();
    return chart;
  }
  static std::vector<std::string> events() {
    std::vector<std::string> names;
    for (const auto& record : platform::analytics::UsageAnalytics::shared()->events()) names.push_back(record.name);
    return names;
  }
};

TEST_F(KVWeekHistogramViewTest, GeometryFollowsTheChartHeightWithAMinimumBarAndTheFirstCrown) {
  struct Case {
    double height;
    double full;
    double baseline;
  };
  // The base line lies 22 above the chart's bottom edge and the tallest bar leaves 30 free at the
  // top: 132 gives 110 and 80, 158 gives 136 and 106.
  for (const Case& c : {Case{132, 80, 110}, Case{158, 106, 136}}) {
    auto chart = week({50, 10000, 10000, 0, -5, 2500}, KVWeekHistogramView::kTypeSteps, c.height);
    EXPECT_EQ(chart->maxHeight, c.full);
    EXPECT_EQ(chart->centerY, c.baseline);
    // The chart's width of 355 less 20, shared by seven days, is about 47.86 a column; a bar is 22
    // narrower, about 25.86.
    const double column = (355.0 - 20) / 7;
    const auto& bars = chart->histogramView->dataList();
    ASSERT_EQ(bars.size(), 7u) << "padded to a week";
    EXPECT_DOUBLE_EQ(bars[3].placeX, 11 + 3 * column + 10);
    EXPECT_DOUBLE_EQ(bars[3].width, column - 22);
    // In proportion, 50 of 10,000 would be 0.4 points at a full height of 80, so the bar is raised
    // to the minimum of 10. Values of 0 or below get no minimum and stay at 0.
    EXPECT_EQ(bars[0].height, 10) << "50 steps against 10,000 still shows";
    EXPECT_EQ(bars[1].height, c.full);
    EXPECT_EQ(bars[4].height, 0) << "a negative value counts 0";
    EXPECT_EQ(bars[5].height, c.full / 4);
    const Rect tallest = chart->histogramView->pillarViewList()[1]->frame();
    EXPECT_NEAR(tallest.origin.x, bars[1].placeX, 1e-9);
    EXPECT_EQ(tallest.origin.y, c.baseline - c.full);
    EXPECT_EQ(tallest.size.height, c.full);
    EXPECT_EQ(chart->maxHeightIndex, 1u) << "the earlier of two equal days";
    ASSERT_TRUE(chart->maxHeightImageView);
    // The crown is 20 by 20, centred on its bar, with its lower edge resting on the bar's top.
    EXPECT_EQ(chart->maxHeightImageView->frame(),
              (Rect{{bars[1].placeX + bars[1].width / 2 - 10, c.baseline - c.full - 20}, {20, 20}}));
    // The line lies on the base line and is one device pixel thick, hence 1 / scale.
    EXPECT_EQ(chart->darkLineView->frame(),
              (Rect{{0, c.height - 22}, {355, 1 / platform::ui::Screen::main().scale()}}));
    // The next chart is placed at the same spot in the same window, so the old one has to leave
    // first.
    chart->removeFromSuperview();
  }
  // The two 9s come after the seventh value and are cut off. Had they counted for the maximum,
  // there would be a crown.
  auto zeros = week({0, 0, 0, 0, 0, 0, 0, 9, 9}, KVWeekHistogramView::kTypeSleep);
  EXPECT_FALSE(zeros->maxHeightImageView) << "no crown for a week of zeros (the list cut to 7)";
  for (const auto& bar : zeros->histogramView->pillarViewList()) EXPECT_EQ(bar->frame().size.height, 0);
  EXPECT_EQ(zeros->dayNameLabels.size(), 7u);
}

TEST_F(KVWeekHistogramViewTest, ATappedBarShowsItsValueForEightTenthsOfASecond) {
  auto chart = week({300, 420, 125, 0, 0, 0, 0}, KVWeekHistogramView::kTypeSleep);
  const auto& bars = chart->histogramView->pillarViewList();
  // A bar's button is its first subview, and the tap goes through the window's hit testing to
  // reach it.
  ASSERT_TRUE(driver_.tap(bars[2]->subviews()[0]));
  EXPECT_EQ(bars[2]->backgroundColor(), UIColorExtension::colorWithHEXStr("BF1CE3"));
  EXPECT_FALSE(chart->detailNumLabelArray[2]->isHidden());
  EXPECT_EQ(chart->detailNumLabelArray[2]->text(), hourMinuteStringFromMinutes(125));
  EXPECT_EQ(events(), std::vector<std::string>{"WeekDetailSleepChart"});

  // Another bar at once: the first label goes, every bar its colour again.
  world_.advance(0.3);
  // Bar 1 holds the week's maximum of 420, so this tap also covers the crown making way for the
  // value label.
  ASSERT_TRUE(driver_.tap(bars[1]->subviews()[0]));
  EXPECT_TRUE(chart->detailNumLabelArray[2]->isHidden());
  EXPECT_EQ(bars[2]->backgroundColor(), KVAppColor::weekSleepColor());
  EXPECT_TRUE(chart->maxHeightImageView->isHidden()) << "the crowned day's crown steps aside";
  // The time counts from the second tap: 0.81 s later its label is gone, the colour is back and
  // the crown shows again.
  world_.advance(0.81);
  EXPECT_TRUE(chart->detailNumLabelArray[1]->isHidden());
  EXPECT_EQ(bars[1]->backgroundColor(), KVAppColor::weekSleepColor());
  EXPECT_FALSE(chart->maxHeightImageView->isHidden());

  // A day of 0 has a button of height 0.
  EXPECT_EQ(bars[3]->subviews()[0]->frame().size.height, 0);

  chart->removeFromSuperview();
  auto steps = week({5000, 8000, 0, 0, 0, 0, 0}, KVWeekHistogramView::kTypeSteps, 158);
  auto monday = steps->histogramView->pillarViewList()[0];
  ASSERT_TRUE(driver_.tap(monday->subviews()[0]));
  EXPECT_EQ(monday->backgroundColor(), UIColorExtension::colorWithHEXStr("F88B11"));
  // The sleep chart's events come earlier in the same list, so only the last one is compared.
  EXPECT_EQ(events().back(), "WeekDetailActivityChart");

  // Drawn: the touched bar in its highlight, Tuesday's in the week colour.
  const auto image = driver_.render();
  auto pixelAt = [&](const std::shared_ptr<platform::ui::View>& bar) {
    const auto p = bar->convertPointToView({bar->bounds().size.width / 2, bar->bounds().size.height / 2}, nullptr);
    // Window coordinates are in points and the image in pixels, so the bar's centre is multiplied
    // by the image's scale.
    return image.pixel(static_cast<int>(p.x * image.scale()), static_cast<int>(p.y * image.scale()));
  };
  EXPECT_EQ(pixelAt(monday), (platform::graphics::Rgba{0xF8, 0x8B, 0x11, 0xFF}));
  const auto week = KVAppColor::weekStepsColor();
  const auto tuesday = pixelAt(steps->histogramView->pillarViewList()[1]);
  // The colour's components are fractions, and turning them into bytes may round either way, so a
  // difference of 1 is allowed; the highlight above is given in whole bytes and must match
  // exactly.
  EXPECT_NEAR(tuesday.r, week.red * 255, 1);
  EXPECT_NEAR(tuesday.g, week.green * 255, 1);
  EXPECT_NEAR(tuesday.b, week.blue * 255, 1);
}

}  // namespace
