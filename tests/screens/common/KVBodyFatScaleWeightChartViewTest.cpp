// The weight curve chart: points, base points, the goal line's three cases
// and its constant, the smooth curve and its filled area, and bad values.
#include "screens/common/KVBodyFatScaleWeightChartView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "activity/KVDayDetailMarks.h"
#include "platform/graphics/Path.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NibRegistry.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/ViewController.h"
#include "screens/common/CommonScreens.h"
#include "screens/common/KVBodyFatScaleCurveView.h"
#include "screens/common/KVBodyFatScaleDashedView.h"
#include "support/ui/UiWorld.h"
#include "ui/views/KVDrawnViews.h"

namespace {

using platform::graphics::Path;
using platform::ui::Point;
using platform::ui::Rect;

class KVBodyFatScaleWeightChartViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry is shared by all tests, so the screens are registered only when the chart's nib
    // is not there yet.
    if (!platform::ui::NibRegistry::shared().hasNib(KVBodyFatScaleWeightChartView::kNibName)) {
      ASSERT_TRUE(screens::common::registerCommonScreens().ok());
    }
    screen = std::make_shared<platform::ui::ViewController>();
    world.keyWindow()->setRootViewController(screen);
  }

  // A chart `width` × `height` on screen with margin 0, the given distance
  // and band 29, fed `values`.
  std::shared_ptr<KVBodyFatScaleWeightChartView> chart(const std::vector<double>& values, bool weightMeasure = false,
                                                       double width = 300, double distance = 75, double height = 62) {
    // Sizes and the base point flag are set before the data, so they are in place when the values
    // arrive. The chart is then added to the screen and settled, so callers read a finished
    // layout.
    auto made = KVBodyFatScaleWeightChartView::create(Rect::make(0, 100, width, height));
    made->marginWidth = 0;
    made->pointDistanceWidth = distance;
    made->lineSpaceTopHeight = 29;
    made->lineSpaceHeight = 29;
    made->weightMeasure = weightMeasure;
    made->setDataArray(values);
    screen->view()->addSubview(made);
    world.settle();
    return made;
  }

  tarlin::test::UiWorld world;
  std::shared_ptr<platform::ui::ViewController> screen;
};

// Entry i lies at x = 300 - 75 * i, and its y is 29 * (1 - scaled) + 2, where scaled runs from 0
// for the smallest value to 1 for the largest. For 71, 72, 70 the scaled values are 0.5, 1 and 0,
// which gives 16.5, 2 and 31.
TEST_F(KVBodyFatScaleWeightChartViewTest, PointsRunFromTheRightEdgeWithTheLargestValueOnTop) {
  struct Case {
    const char* name;
    std::vector<double> values;
    bool weightMeasure;
    std::vector<Point> points;
  };
  // With weightMeasure on, a start point at the right edge and an end point at x = 0 are added,
  // both at the bottom, y = 31. An empty series gets neither. Equal values leave no range to
  // divide by, so they go on top, except a single zero, which goes to the bottom.
  const Case cases[] = {
      {"three values", {71.0, 72.0, 70.0}, false, {{300, 16.5}, {225, 2}, {150, 31}}},
      {"with the base points", {71.0, 72.0, 70.0}, true, {{300, 31}, {300, 16.5}, {225, 2}, {150, 31}, {0, 31}}},
      {"one value on top", {65}, false, {{300, 2}}},
      {"one zero at the bottom", {0}, false, {{300, 31}}},
      {"equal values on top", {60, 60}, false, {{300, 2}, {225, 2}}},
      {"nothing", {}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = chart(c.values, c.weightMeasure);
    EXPECT_EQ(made->pointsArray(), c.points);
    // The curve view must hold the same list as the chart, base points included.
    EXPECT_EQ(made->curveView->pointsArray(), c.points);
  }
}

TEST_F(KVBodyFatScaleWeightChartViewTest, ValuesAreScaledInSinglePrecision) {
  // 0.1 and 0.3 differ from their doubles; the scale is taken on the floats.
  auto made = chart({0.3, 0.1, 0.2});
  const float min = 0.1f, max = 0.3f;
  // Repeats the scaling in float, step by step, because the results are compared exactly and a
  // double calculation could differ in the last digits.
  const float middle = (0.2f - min) / (max - min);
  EXPECT_EQ(made->pointDataArray(), (std::vector<double>{1.0, 0.0, static_cast<double>(middle)}));
  EXPECT_EQ(made->pointMax(), static_cast<double>(max));
  EXPECT_EQ(made->pointMin(), static_cast<double>(min));
  // The subtraction from 1 is done in float and the rest in double; another order could break the
  // exact match.
  EXPECT_EQ(made->pointsArray()[2].y, 29 * static_cast<double>(1.0f - middle) + 2);
}

TEST_F(KVBodyFatScaleWeightChartViewTest, TheGoalLineConstantFollowsItsThreeCases) {
  struct Case {
    const char* name;
    std::vector<double> values;
    double goal;
    // Height of the goal line above the chart's bottom, less the 2 points of top inset. For 65 in
    // the range 60 to 70 it is 29 + 29 * 0.5 = 43.5.
    double b;
  };
  // Lines that would leave the chart (62 high, the line 20) stop at its edges.
  const Case cases[] = {
      {"a range", {60, 70}, 65, 43.5},
      {"equal values above 0", {60, 60}, 12, 29 + 29 * 12.0 / 60},
      {"equal values above 0, the goal above them: the top edge", {60, 60}, 55, 50},
      {"equal values at 0: the top edge", {0, 0}, 55, 50},
      {"a goal below the range: the bottom edge", {60, 70}, 50, 8},
      {"a goal far above the range: the top edge", {24.6, 25}, 60, 50},
  };
  constexpr double kHeight = 62;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = KVBodyFatScaleWeightChartView::create(Rect::make(0, 100, 300, kHeight));
    made->lineSpaceTopHeight = 29;
    made->lineSpaceHeight = 29;
    made->pointDistanceWidth = 75;
    made->dashLineNumber = c.goal;
    made->setDataArray(c.values);
    made->setShowDashline(true);
    screen->view()->addSubview(made);
    world.settle();
    // Turns b into the distance from the chart's top to the top of the 20 point line, hence the 10
    // for half its height. 43.5 gives 62 - 45.5 - 10 = 6.5, which puts the middle at 16.5, level
    // with a point halfway up the range. The edge rows give 0 for b = 50 and 42 for b = 8, where
    // the line ends exactly at 62.
    const double constant = kHeight - (c.b + 2) - 10;
    // The formula is checked by itself with the chart's own extremes, then again as the constraint
    // the chart has set.
    EXPECT_NEAR(
        KVBodyFatScaleWeightChartView::dashLineTopConstant(kHeight, 29, 29, c.goal, made->pointMax(), made->pointMin()),
        constant, 1e-9);
    ASSERT_TRUE(made->dashViewTopHeightConstraint);
    EXPECT_NEAR(made->dashViewTopHeightConstraint->constant(), constant, 1e-9);
    // The layout places the goal line by it.
    EXPECT_NEAR(made->dashView->frame().origin.y, constant, 1e-9);
    EXPECT_EQ(made->dashView->frame().size.width, 300);
  }
}

TEST_F(KVBodyFatScaleWeightChartViewTest, TheGoalLineAndTheDotShowOnlyWhenAsked) {
  auto made = chart({71.0, 72.0, 70.0}, true);
  EXPECT_TRUE(made->dashView->isHidden());
  EXPECT_TRUE(made->dotView->isHidden());
  EXPECT_TRUE(made->lineView->isHidden());

  // Showing is one way: a later false does not hide the line again, and the same holds for the dot
  // below.
  made->setShowDashline(true);
  made->setShowDashline(false);
  EXPECT_FALSE(made->dashView->isHidden());

  made->setShowPointLine(true);
  made->setShowPointLine(false);
  EXPECT_FALSE(made->dotView->isHidden());
  // At the first entry of the list, the start base point (300, 31).
  EXPECT_EQ(made->dotView->center(), (Point{300, 31}));
  EXPECT_EQ(made->dotView->frame().size, (platform::ui::Size{9, 9}));
  // The line drops from the dot to the chart's bottom, so its height is 62 less the dot's y of 31.
  EXPECT_EQ(made->lineView->frame(), Rect::make(300, 31, 1, 62 - 31));
}

TEST_F(KVBodyFatScaleWeightChartViewTest, TheCurveJoinsPointsWithHorizontalTangentsAndTheAreaClosesDown) {
  // Both control points of a piece share the middle x, (300 + 225) / 2 = 262.5; the first keeps
  // the y of the start and the second that of the end, which makes the curve level at each point.
  const std::vector<Point> points = {{300, 16.5}, {225, 2}, {150, 31}};
  Path expected;
  expected.moveTo(points[0]);
  expected.curveTo({262.5, 16.5}, {262.5, 2}, points[1]);
  expected.curveTo({187.5, 2}, {187.5, 31}, points[2]);
  expected.curveTo({150, 31}, {150, 31}, points[2]);  // the last point to itself
  EXPECT_EQ(KVBodyFatScaleCurveView::curvePath(points), expected);

  Path area = expected;
  // From the last point the area goes down to the bottom at 62, back to the right under the first
  // point and up to it.
  area.lineTo({150, 62});
  area.lineTo({300, 62});
  area.lineTo(points[0]);
  area.closeSubpath();
  EXPECT_EQ(KVBodyFatScaleCurveView::areaPath(points, 62), area);

  // The same paths must come out of a real chart, which shows that it hands its points and its
  // height of 62 to the curve view.
  auto made = chart({71.0, 72.0, 70.0});
  EXPECT_EQ(made->curveView->lineLayer()->path(), expected);
  EXPECT_EQ(made->curveView->fillLayer()->path(), area);
  EXPECT_EQ(made->curveView->lineLayer()->lineWidth(), 2);
  EXPECT_EQ(made->curveView->lineLayer()->lineCap(), platform::graphics::LineCap::butt);
}

TEST_F(KVBodyFatScaleWeightChartViewTest, AnEmptySeriesDrawsNothing) {
  auto made = chart({});
  EXPECT_TRUE(made->curveView->lineLayer()->path().isEmpty());
  EXPECT_TRUE(made->curveView->fillLayer()->path().isEmpty());
}

TEST_F(KVBodyFatScaleWeightChartViewTest, ValuesThatAreNotFiniteCountAsZeroAndLongSeriesStayFinite) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The series is read as 0, 10, 0, -5, 0, so a negative number still counts while NaN and the
  // infinities do not. Zero then scales to 5 / 15, giving a y of about 21.3 for the first and last
  // entries.
  auto made = chart({nan, 10, -inf, -5, inf});
  EXPECT_EQ(made->pointMax(), 10);
  EXPECT_EQ(made->pointMin(), -5);
  for (const Point& p : made->pointsArray()) EXPECT_TRUE(std::isfinite(p.y));
  EXPECT_EQ(made->pointsArray()[0].y, made->pointsArray()[4].y);  // both read as 0

  std::vector<double> many(10000);
  // Values climb from 60.0 to 64.9 in steps of 0.1 and start again every 50 entries.
  for (size_t i = 0; i < many.size(); ++i) many[i] = 60 + static_cast<double>(i % 50) / 10;
  // 10000 entries at 0.03 points apart span the width of 300; the two extra points expected below
  // are the base points.
  auto big = chart(many, true, 300, 0.03);
  EXPECT_EQ(big->pointsArray().size(), many.size() + 2);
  for (const Point& p : big->pointsArray()) {
    // 2 is the top inset and 31 is that inset plus the band of 29, so no point may leave the band.
    EXPECT_GE(p.y, 2);
    EXPECT_LE(p.y, 31);
  }
}

TEST_F(KVBodyFatScaleWeightChartViewTest, TheGoalLineRunsThroughTheMiddleOfItsViewWithItsText) {
  auto made = chart({71.0, 72.0, 70.0}, true);
  made->setDashLineText("68.0kg");
  made->setDashLineColor(platform::ui::Color::black());
  made->setShowDashline(true);
  // Settles before the line is read, because its end points depend on the width the layout gives
  // the view.
  world.settle();
  const auto& line = made->dashView->dashedLine;
  ASSERT_TRUE(line);
  EXPECT_EQ(line->startPoint, (Point{0, KVBodyFatScaleWeightChartView::kDashViewHeight / 2}));
  EXPECT_EQ(line->endPoint, (Point{300, KVBodyFatScaleWeightChartView::kDashViewHeight / 2}));
  EXPECT_EQ(line->lineColor, platform::ui::Color::black());
  EXPECT_EQ(made->dashView->weightLabel->text(), "68.0kg");
}

}  // namespace
