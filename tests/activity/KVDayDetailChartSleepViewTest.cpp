// The sleep stage chart: bar geometry by span and stage, the colours, and the interactive
// chart's tap and long press through real hit testing on the virtual clock.
#include "activity/KVDayDetailChartSleepView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailChartPopView.h"
#include "activity/KVDayDetailSleepModel.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using platform::ui::Rect;

// One entry of a night: start and stop in minutes, then the stage code, where 0 is light sleep, 1
// is deep sleep and 2 is awake.
struct Stage {
  int64_t start;
  int64_t stop;
  int64_t code;
};

// The stages go through the real model, so the chart receives them after gap filling. Neighbours
// two minutes or more apart would gain an extra awake bar, so test data that expects one bar per
// entry must keep them one minute apart.
std::shared_ptr<const KVDayDetailSleepModel> night(const std::vector<Stage>& stages) {
  base::json array = base::json::array();
  for (const Stage& s : stages)
    array.push_back({{"startTime", s.start}, {"stopTime", s.stop}, {"isDeepSleep", s.code}});
  return KVDayDetailSleepModel::initDataWithSleepDictionaryWithModel({{"sleepArray", array}}, nullptr);
}

// Light 60, deep 30 and awake 5 minutes of span, one minute apart: the model fills in
// awake stages only where neighbours are more than a minute apart.
const std::vector<Stage> kThreeStages = {{0, 60, 0}, {61, 91, 1}, {92, 97, 2}};

class KVDayDetailChartSleepViewTest : public ::testing::Test {
 protected:
  // Puts the chart at y 200 in the key window and settles the world, so layout is done and touches
  // can reach it. The interactive flag picks the touch chart or the compact one.
  std::shared_ptr<KVDayDetailChartSleepView> show(const std::vector<Stage>& stages, bool interactive) {
    auto chart = KVDayDetailChartSleepView::initWithFrameWithSleepDataPopSleepDetailEnable({{0, 200}, {375, 130}},
                                                                                           night(stages), interactive);
    world_.keyWindow()->addSubview(chart);
    world_.settle();
    return chart;
  }
  // Caps are CStageView objects just like the stage bars, so a negative index is what tells them
  // apart; stage bars count from 0. The result follows subview order, which on a freshly shown
  // chart puts the left cap first.
  static std::vector<std::shared_ptr<CStageView>> caps(const KVDayDetailChartSleepView& chart) {
    std::vector<std::shared_ptr<CStageView>> found;
    for (const auto& view : chart.subviews()) {
      auto bar = std::dynamic_pointer_cast<CStageView>(view);
      if (bar && bar->index < 0) found.push_back(bar);
    }
    return found;
  }
  // Null means that no pop-up is among the chart's direct subviews, which is how the tests check
  // that it has gone.
  static std::shared_ptr<KVDayDetailChartPopView> popOf(const KVDayDetailChartSleepView& chart) {
    for (const auto& view : chart.subviews()) {
      if (auto pop = std::dynamic_pointer_cast<KVDayDetailChartPopView>(view)) return pop;
    }
    return nullptr;
  }
  // The highlight is read from the shadow colour: a bar at rest has a fully transparent one.
  static bool highlighted(const CStageView& bar) { return bar.layer()->shadowColor().alpha > 0; }

  tarlin::test::UiWorld world_;
  // Members are initialised in declaration order, and the driver needs the world's key window, so
  // world_ must stay declared above it.
  tarlin::test::UiDriver driver_{world_.keyWindow()};
};

TEST_F(KVDayDetailChartSleepViewTest, BarsShareTheWidthBySpanAndStandOnTheBottomByStage) {
  for (bool interactive : {true, false}) {
    auto chart = show(kThreeStages, interactive);
    const auto& bars = chart->stageBars();
    ASSERT_EQ(bars.size(), 3u);
    // The 343 points between the two 16-point caps are shared out by span. The awake stage's 5
    // minutes count as 6, so the total is 60 + 30 + 6 = 96 and the light bar gets 343 * 60 / 96 =
    // 214.375.
    const std::vector<double> widths = {214.375, 107.1875, 21.4375};
    // In both forms awake is tallest and deep sleep shortest. Since y grows downwards, a bar
    // standing on the bottom of the 130-point chart has its top at 130 minus its height.
    const std::vector<double> heights = interactive ? std::vector<double>{70, 50, 90} : std::vector<double>{36, 24, 48};
    double x = 16;
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(bars[k]->frame(), (Rect{{x, 130 - heights[k]}, {widths[k], heights[k]}})) << k;
      EXPECT_EQ(bars[k]->barView->frame(), bars[k]->bounds()) << "the inner bar covers the bar";
      EXPECT_EQ(bars[k]->index, static_cast<int64_t>(k));
      x += widths[k];
    }
    EXPECT_DOUBLE_EQ(x, 359);
    auto ends = caps(*chart);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0]->frame(), (Rect{{0, 130 - heights[0]}, {16, heights[0]}}));
    EXPECT_EQ(ends[0]->index, CStageView::kLeftCap);
    // A cap continues the stage beside it, with the same height, mode and colour, so the right cap
    // here is an awake one.
    EXPECT_EQ(ends[1]->frame(), (Rect{{359, 130 - heights[2]}, {16, heights[2]}}));
    EXPECT_EQ(ends[1]->mode, 2);
    EXPECT_EQ(ends[1]->barView->backgroundColor(), bars[2]->barView->backgroundColor());
    EXPECT_EQ(chart->isUserInteractionEnabled(), interactive);
    // The next pass shows its chart in the same frame, so this one leaves the window first.
    chart->removeFromSuperview();
  }
}

TEST_F(KVDayDetailChartSleepViewTest, ShortSpansCountAsSixAndEmptyNightsDrawNothing) {
  struct Case {
    const char* name;
    std::vector<Stage> stages;
    std::vector<double> widths;
  };
  // Spans under 6 are raised to 6 before the shares are worked out. In the third case 5 - 11 = -6
  // counts as 6, so the shares are 10/16 and 6/16 of 343.
  const std::vector<Case> cases = {
      {"span 0 and span 6 are as wide", {{0, 0, 0}, {1, 7, 1}}, {171.5, 171.5}},
      {"span 7 is wider than 6", {{0, 6, 0}, {7, 14, 1}}, {343.0 * 6 / 13, 343.0 * 7 / 13}},
      {"a stop before its start counts 6", {{0, 10, 0}, {11, 5, 1}}, {343.0 * 10 / 16, 343.0 * 6 / 16}},
      {"one stage spans the whole width", {{0, 200, 1}}, {343}},
  };
  for (const Case& c : cases) {
    auto chart = show(c.stages, true);
    ASSERT_EQ(chart->stageBars().size(), c.widths.size()) << c.name;
    for (size_t k = 0; k < c.widths.size(); ++k) {
      EXPECT_DOUBLE_EQ(chart->stageBars()[k]->frame().size.width, c.widths[k]) << c.name << " " << k;
      EXPECT_GE(chart->stageBars()[k]->frame().size.width, 0) << c.name;
    }
    EXPECT_EQ(caps(*chart).size(), 2u) << c.name;
    chart->removeFromSuperview();
  }
  // Without stages the caps are left out too, since they have no neighbour to continue.
  auto empty = show({}, true);
  EXPECT_TRUE(empty->subviews().empty());

  std::vector<Stage> many;
  // Each stage lasts 8 minutes and the next starts one minute later (0 to 8, then 9 to 17), so the
  // model adds no awake stages and the count stays at 1000.
  for (int64_t k = 0; k < 1000; ++k) many.push_back({k * 9, k * 9 + 8, k % 3});
  auto dense = show(many, true);
  EXPECT_EQ(dense->stageBars().size(), 1000u);
  // A thousand widths of 0.343 are added up, so the right edge is compared with a tolerance for
  // rounding.
  EXPECT_NEAR(dense->stageBars().back()->frame().maxX(), 359, 1e-6);
}

TEST_F(KVDayDetailChartSleepViewTest, ATappedBarHighlightsWithItsPopUpAndClearsAfterASecond) {
  auto chart = show(kThreeStages, true);
  auto middle = chart->stageBars()[1];
  ASSERT_TRUE(driver_.tap(middle));
  EXPECT_TRUE(highlighted(*middle));
  EXPECT_EQ(middle->layer()->shadowColor().alpha, 0.28) << "a deep-sleep bar's shadow";
  EXPECT_EQ(chart->subviews().back(), popOf(*chart)) << "the pop-up is in front";
  auto pop = popOf(*chart);
  ASSERT_TRUE(pop);
  // The arrow point is in the pop-up's own coordinates, so the pop-up's origin is added before
  // comparing it with the bar's middle in the chart.
  EXPECT_DOUBLE_EQ(pop->frame().origin.x + pop->arrowPoint().x, middle->frame().midX());
  EXPECT_EQ(pop->frame().origin.y, -35);
  // Just past the one-second display time; the virtual clock makes this exact without waiting.
  world_.advance(1.01);
  EXPECT_FALSE(highlighted(*middle));
  EXPECT_FALSE(popOf(*chart));

  // A cap takes no tap.
  auto left = caps(*chart).front();
  // The middle of the 16-point cap, 4 points above its bottom, converted to window coordinates for
  // the driver.
  driver_.tapAt(left->convertPointToView({8, left->bounds().size.height - 4}, nullptr));
  EXPECT_FALSE(highlighted(*left));
  EXPECT_FALSE(popOf(*chart));

  // The compact chart takes no touch at all.
  auto compact = show(kThreeStages, false);
  // Moved below the first chart, which still covers y 200 to 330, so that the tap can't land on
  // that one instead.
  compact->setFrame({{0, 400}, {375, 130}});
  EXPECT_NE(driver_.tapAt(compact->stageBars()[0]->convertPointToView({10, 30}, nullptr)), compact->stageBars()[0]);
  EXPECT_FALSE(highlighted(*compact->stageBars()[0]));
}

TEST_F(KVDayDetailChartSleepViewTest, ALongPressSlidesTheHighlightAndThePopUpFromBarToBar) {
  auto chart = show(kThreeStages, true);
  const auto& bars = chart->stageBars();
  // Only x is the middle. The y is 5 points above the bottom, a height that lies inside a bar of
  // any stage.
  auto centre = [](const std::shared_ptr<CStageView>& bar) {
    return bar->convertPointToView({bar->bounds().size.width / 2, bar->bounds().size.height - 5}, nullptr);
  };
  ASSERT_TRUE(driver_.pressAndHold(bars[1], 0.35));
  EXPECT_TRUE(highlighted(*bars[1]));
  EXPECT_EQ(chart->subviews().back(), popOf(*chart));
  driver_.moveFinger(centre(bars[2]));
  EXPECT_FALSE(highlighted(*bars[1]));
  EXPECT_TRUE(highlighted(*bars[2]));
  // Reordering the subviews leaves stageBars in stage order, so bars[k] still means stage k after
  // a slide.
  EXPECT_EQ(chart->subviews()[0], bars[2]) << "the last stage bar goes behind its siblings";
  auto pop = popOf(*chart);
  ASSERT_TRUE(pop);
  EXPECT_DOUBLE_EQ(pop->frame().origin.x + pop->arrowPoint().x, bars[2]->frame().midX()) << "the pop-up followed";
  world_.advance(3);
  EXPECT_TRUE(popOf(*chart)) << "no auto-hide while pressed";
  driver_.moveFinger(centre(bars[1]));
  // The pop-up holds the last place, so the frontmost bar is the one before it.
  EXPECT_EQ(chart->subviews()[chart->subviews().size() - 2], bars[1]) << "a middle bar comes to the front";
  driver_.liftFinger();
  EXPECT_FALSE(popOf(*chart));
  for (const auto& bar : bars) EXPECT_FALSE(highlighted(*bar));
}

TEST_F(KVDayDetailChartSleepViewTest, StagesAreDrawnInTheirColours) {
  auto chart = show(kThreeStages, true);
  const auto image = driver_.render();
  auto at = [&](const std::shared_ptr<CStageView>& bar) {
    const auto p = bar->convertPointToView({bar->bounds().size.width / 2, bar->bounds().size.height - 3}, nullptr);
    // Window points are multiplied by the image scale, because pixel() counts in pixels.
    return image.pixel(static_cast<int>(p.x * image.scale()), static_cast<int>(p.y * image.scale()));
  };
  EXPECT_EQ(at(chart->stageBars()[0]), (platform::graphics::Rgba{0x93, 0x48, 0xDC, 0xFF}));
  EXPECT_EQ(at(chart->stageBars()[1]), (platform::graphics::Rgba{0x7D, 0x23, 0xD4, 0xFF}));
  EXPECT_EQ(at(chart->stageBars()[2]), (platform::graphics::Rgba{0xC5, 0x5A, 0xFD, 0xFF}));
  tarlin::test::UiDriver::keepRendering(image, "sleep-stage-chart");
}

}  // namespace
