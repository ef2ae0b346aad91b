// The hourly curve: scaling, the path's ends, the ring of a running day, and the hour
// under a finger with its pop-up, on the virtual clock.
#include "activity/KVDayDetailCurveGraphView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/KVDayDetailChartPopView.h"
#include "activity/KVDayDetailMarks.h"
#include "activity/KVDayDetailPanels.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using platform::ui::Point;

class KVDayDetailCurveGraphViewTest : public ::testing::Test {
 protected:
  // Each hour carries the same number as steps and as calories, so either type draws the same
  // curve. The type and both arrays are set before addDrawViews is called, and the graph joins the
  // window after that. Hour 2, for example, runs from minute 120 to 179.
  std::shared_ptr<KVDayDetailCurveGraphView> show(const std::vector<double>& values, bool calories = false) {
    auto graph = KVDayDetailCurveGraphView::initWithFrame({{0, 100}, {375, 160}});
    graph->isConsumeType = calories;
    base::json hours = base::json::array();
    for (size_t h = 0; h < values.size(); ++h) {
      hours.push_back(
          {{"startTime", h * 60}, {"stopTime", h * 60 + 59}, {"stepsNum", values[h]}, {"calories", values[h]}});
    }
    graph->dataArray = hours;
    graph->usePointsArray = values;
    graph->addDrawViews();
    world_.keyWindow()->addSubview(graph);
    world_.settle();
    return graph;
  }
  // Null when no pop-up is among the graph's direct subviews.
  static std::shared_ptr<KVDayDetailChartPopView> popOf(const KVDayDetailCurveGraphView& graph) {
    for (const auto& view : graph.subviews()) {
      if (auto pop = std::dynamic_pointer_cast<KVDayDetailChartPopView>(view)) return pop;
    }
    return nullptr;
  }
  tarlin::test::UiWorld world_;
  tarlin::test::UiDriver driver_{world_.keyWindow()};
};

TEST_F(KVDayDetailCurveGraphViewTest, ValuesScaleMinToMaxWithEqualValuesAtTheTopOrOnTheBaseline) {
  // Scaling is (value - min) / (max - min), so 200 between 100 and 300 gives 0.5. Equal values
  // would divide by zero and are decided apart: 1 for a positive value, 0 when all are zero.
  EXPECT_EQ(KVDayDetailCurveGraphView::pointsForArray({5, 5, 5}), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(KVDayDetailCurveGraphView::pointsForArray({0, 0}), (std::vector<double>{0, 0}));
  EXPECT_EQ(KVDayDetailCurveGraphView::pointsForArray({100, 300, 200}), (std::vector<double>{0, 1, 0.5}));
  auto flat = show(std::vector<double>(24, 70));
  // A fraction of 1 lies at y 39 and a fraction of 0 on the baseline at y 143, so a steady day of
  // 70 runs along the top.
  for (const Point& p : flat->pointsArray) EXPECT_EQ(p.y, 39);
  auto zero = show(std::vector<double>(24, 0));
  for (const Point& p : zero->pointsArray) EXPECT_EQ(p.y, 143);
}

TEST_F(KVDayDetailCurveGraphViewTest, AFullDayRunsEdgeToEdgeAndARunningDayStopsAtItsRing) {
  std::vector<double> day(24);
  // Gives uneven values that rise and then drop: hour 13 has 481, hour 14 has 518 % 500 = 18.
  for (size_t h = 0; h < 24; ++h) day[h] = static_cast<double>((h * 37) % 500);
  auto full = show(day);
  // The 32 is the side margin before the first point and the 143 the baseline. A path for 24
  // points starts and ends on the baseline at the graph's outer edges, beyond the points
  // themselves.
  const auto path = activity::curvePath(full->pointsArray, 32, 143);
  EXPECT_EQ(path.elements().front().points[0], (Point{0, 143}));
  // The third point of a curve element is its end point, after the two control points.
  EXPECT_EQ(path.elements().back().points[2], (Point{375, 143})) << "down to the right edge";
  EXPECT_DOUBLE_EQ(full->pointsArray.back().x, 375 - 32);
  EXPECT_FALSE(full->circleDotView) << "no ring on a complete day";
  ASSERT_TRUE(full->plotView->gradientLayer());
  EXPECT_EQ(full->plotView->gradientLayer()->colors.size(), 2u);

  // Ten values stand for a day that has reached hour 9; fewer than 24 points make the path stop at
  // the last one instead of running down to the right edge.
  auto running = show({10, 40, 90, 20, 0, 0, 0, 0, 60, 300});
  const Point last = running->pointsArray.back();
  EXPECT_EQ(activity::curvePath(running->pointsArray, 32, 143).elements().back().points[2], last);
  ASSERT_TRUE(running->circleDotView);
  EXPECT_EQ(running->circleDotView->frame().origin, (Point{last.x - 5, last.y - 5}));
  // The gradient is cut to shape by its mask, so the mask's bounds tell how far the filled area
  // reaches.
  auto mask = std::dynamic_pointer_cast<platform::ui::ShapeLayer>(running->plotView->gradientLayer()->mask());
  ASSERT_TRUE(mask);
  EXPECT_DOUBLE_EQ(mask->path().bounds().maxX(), last.x) << "the area's right edge is a cut under the last point";
}

TEST_F(KVDayDetailCurveGraphViewTest, TheHourUnderAFingerShowsItsBubbleForASecond) {
  auto graph = show({10, 40, 90, 20, 0, 0, 0, 0, 60, 300});
  // Points are two halves apart, with hour k at 32 + 2 * k * half. A column reaches one half to
  // each side, and its right edge still belongs to it: 32 + half is hour 0, and just beyond is
  // hour 1.
  const double half = graph->halfColumnDistance;
  EXPECT_EQ(graph->selectedAtIndexInViewWithPoint(0), 0u);
  EXPECT_EQ(graph->selectedAtIndexInViewWithPoint(32 + half), 0u);
  EXPECT_EQ(graph->selectedAtIndexInViewWithPoint(32 + half + 0.01), 1u);
  EXPECT_EQ(graph->selectedAtIndexInViewWithPoint(32 + 3 * half + 0.01), 2u);

  // The driver takes window coordinates, so the graph's top at 100 is added to the y inside it.
  driver_.tapAt({32 + 4 * half, 100 + 80});  // hour 2
  auto pop = popOf(*graph);
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->frame().origin.y, -45);
  EXPECT_DOUBLE_EQ(pop->frame().origin.x + pop->arrowPoint().x, 32 + 4 * half);
  EXPECT_FALSE(graph->dotView->isHidden());
  EXPECT_EQ(graph->dotView->center(), graph->pointsArray[2]);
  // Just past the second for which a tap keeps its bubble and dot.
  world_.advance(1.01);
  EXPECT_FALSE(popOf(*graph));
  EXPECT_TRUE(graph->dotView->isHidden());

  // Right of the last point's column: nothing.
  driver_.tapAt({32 + 2 * 11 * half, 100 + 80});
  EXPECT_FALSE(popOf(*graph));

  // A long press (at the middle of a full day) holds the bubble until the finger lifts.
  graph->removeFromSuperview();
  auto full = show(std::vector<double>(24, 30));
  ASSERT_TRUE(driver_.pressAndHold(full, 0.35));
  world_.advance(3);
  EXPECT_TRUE(popOf(*full));
  // The middle, 187.5, is the border between hours 11 and 12 (32 + 23 * half), so the test asks
  // the graph for the index instead of fixing one.
  EXPECT_EQ(full->dotView->center(), full->pointsArray[full->selectedAtIndexInViewWithPoint(187.5)]);
  driver_.liftFinger();
  EXPECT_FALSE(popOf(*full));
  EXPECT_TRUE(full->dotView->isHidden());
}

// The day runs from 0:00, half a column before the first hour's point, to
// 24:00, half a column after the last: the curve shows only there, and the
// axis names the times where they lie on it.
TEST_F(KVDayDetailCurveGraphViewTest, TheCurveShowsOnlyBetweenTheDaysEndsWhereTheAxisNamesThem) {
  // 24 points have 23 gaps between them, hence 46 halves across the 311 points between the
  // margins, about 6.76 each.
  const double half = (375 - 64) / 46.0;
  EXPECT_DOUBLE_EQ(KVDayDetailCurveGraphView::xOfHour(0), 32 - half);
  EXPECT_DOUBLE_EQ(KVDayDetailCurveGraphView::xOfHour(12), 187.5);
  EXPECT_DOUBLE_EQ(KVDayDetailCurveGraphView::xOfHour(24), 375 - 32 + half);

  // Hours 1 to 22 stay at 0, so the check at 187.5 also shows that the line is drawn where it lies
  // flat on the baseline.
  std::vector<double> day(24, 0);
  day[0] = 400;  // the line climbs from the left edge to the first point
  day[23] = 300;
  auto graph = show(day);
  auto image = platform::ui::Renderer::imageOfView(*graph, 2, 0);
  ASSERT_TRUE(image.ok());
  // Looks for a pixel that isn't fully transparent anywhere in the column. The image is rendered
  // at scale 2, hence x * 2.
  auto inkInColumn = [&](double x) {
    const int px = static_cast<int>(x * 2);
    for (int y = 0; y < image->pixelHeight(); ++y) {
      if (image->pixel(px, y).a != 0) return true;
    }
    return false;
  };
  // Two probes lie near the view's edges and two lie one point outside the day's ends, which are
  // at about 25.24 and 349.76.
  for (double x : {1.0, KVDayDetailCurveGraphView::xOfHour(0) - 1, KVDayDetailCurveGraphView::xOfHour(24) + 1, 374.0}) {
    EXPECT_FALSE(inkInColumn(x)) << "nothing drawn at " << x;
  }
  for (double x : {KVDayDetailCurveGraphView::xOfHour(0) + 1, 187.5, KVDayDetailCurveGraphView::xOfHour(24) - 1}) {
    EXPECT_TRUE(inkInColumn(x)) << "the curve at " << x;
  }

  // The axis view gets its labels from the registered interface files, so registration comes
  // before it is created.
  ASSERT_TRUE(activity::registerActivityInterfaceFiles().ok());
  auto axis = KVDayDetailCoordinateAxisView::initWithFrame({{0, 0}, {375, 20}});
  // The label frames are read below, so layout has to run first; this view is in no window that
  // would do it.
  axis->layoutIfNeeded();
  const std::shared_ptr<platform::ui::Label> labels[] = {
      axis->axisFirstLabel, axis->axisSecondLabel, axis->axisThirdLabel, axis->axisNextLabel, axis->axisLastLabel};
  for (size_t k = 0; k < 5; ++k) {
    ASSERT_TRUE(labels[k]);
    // The five labels stand six hours apart, so k = 2 is 12:00 at 187.5.
    EXPECT_DOUBLE_EQ(labels[k]->frame().midX(), KVDayDetailCurveGraphView::xOfHour(6.0 * static_cast<double>(k))) << k;
  }
}

}  // namespace
