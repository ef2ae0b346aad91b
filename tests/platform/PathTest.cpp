/*
 * Checks how paths are built and what is derived from them: bounds, length, trimmed parts and
 * transformed copies. Expected values come from shapes that can be worked out by hand, and lengths
 * of curves get a wider tolerance than lengths of straight sides.
 */
#include "platform/graphics/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace platform::graphics;

using Type = Path::ElementType;

TEST(PathTest, SegmentWithoutCurrentPointStartsASubpathAndCloseReturnsToItsStart) {
  Path p;
  // With no current point, this one call adds two elements, the first a moveTo. Closing later
  // therefore returns to {1, 2}, not to {5, 2}.
  p.lineTo({1, 2});
  ASSERT_EQ(p.elements().size(), 2u);
  EXPECT_EQ(p.elements()[0].type, Type::moveTo);
  p.lineTo({5, 2});
  p.closeSubpath();
  EXPECT_EQ(p.currentPoint(), (Point{1, 2}));
  Path empty;
  empty.closeSubpath();
  EXPECT_TRUE(empty.isEmpty());
}

TEST(PathTest, BoundsFollowTheCurveNotItsControlPoints) {
  const Path circle = Path::ellipseInRect(Rect::make(10, 20, 40, 40));
  const Rect b = circle.bounds();
  EXPECT_NEAR(b.minX(), 10, 1e-9);
  EXPECT_NEAR(b.maxY(), 60, 1e-9);
  Path bump;
  bump.moveTo({0, 0});
  // Halfway along, the curve's y is 2 * 0.5 * 0.5 * 100 = 50, its highest value.
  bump.quadCurveTo({50, 100}, {100, 0});
  EXPECT_NEAR(bump.bounds().size.height, 50, 0.1);  // the control point is at 100
  EXPECT_EQ(Path{}.bounds(), Rect{});
}

TEST(PathTest, LengthsOfLinesCirclesAndArcs) {
  EXPECT_DOUBLE_EQ(Path::rect(Rect::make(0, 0, 3, 4)).length(), 14);
  EXPECT_NEAR(Path::ellipseInRect(Rect::make(0, 0, 100, 100)).length(), std::numbers::pi * 100, 0.1);
  Path half;
  half.addArc({0, 0}, 10, 0, std::numbers::pi, true);
  EXPECT_NEAR(half.length(), std::numbers::pi * 10, 0.01);
  EXPECT_NEAR(half.currentPoint()->x, -10, 1e-9);
  // Clockwise from 0 to -pi/2 on screen goes the long way round.
  Path longWay;
  // The sweep is 2 pi - pi/2 = 1.5 pi, times the radius 10. The same angles with the flag false
  // give the remaining 0.5 pi.
  longWay.addArc({0, 0}, 10, 0, -std::numbers::pi / 2, true);
  EXPECT_NEAR(longWay.length(), 1.5 * std::numbers::pi * 10, 0.01);
  Path shortWay;
  shortWay.addArc({0, 0}, 10, 0, -std::numbers::pi / 2, false);
  EXPECT_NEAR(shortWay.length(), 0.5 * std::numbers::pi * 10, 0.01);
}

TEST(PathTest, RoundedRectClampsItsRadiusAndKeepsItsBounds) {
  const Path pill = Path::roundedRect(Rect::make(0, 0, 100, 20), 50);  // radius 10 at most
  // Two straight sides of 100 - 2 * 10 = 80 remain, the short sides vanish, and the four corners
  // make up one circle of diameter 20.
  EXPECT_NEAR(pill.length(), 2 * 80 + std::numbers::pi * 20, 0.05);
  const Rect b = pill.bounds();
  EXPECT_NEAR(b.size.width, 100, 1e-6);
  EXPECT_NEAR(b.size.height, 20, 1e-6);
  EXPECT_EQ(Path::roundedRect(Rect::make(0, 0, 5, 5), 0), Path::rect(Rect::make(0, 0, 5, 5)));
}

TEST(PathTest, TrimmedKeepsTheAskedShareOfTheLength) {
  const Path square = Path::rect(Rect::make(0, 0, 10, 10));  // 40 long
  // Shares outside 0 to 1 are clamped: -1 to 0.25 keeps 10 of the 40, and 0.9 to 3 keeps 4.
  struct Case {
    double start, end, length;
  } cases[] = {{0, 0.5, 20}, {0.25, 0.75, 20}, {0.1, 0.2, 4}, {-1, 0.25, 10}, {0.9, 3, 4}};
  for (const Case& c : cases) {
    EXPECT_NEAR(square.trimmed(c.start, c.end).length(), c.length, 1e-9) << c.start << ".." << c.end;
  }
  // Cut points fall inside the sides: a quarter past the start is the first corner.
  const Path tail = square.trimmed(0.3, 0.6);
  // The start lies 0.3 * 40 = 12 along: 10 over the first side, then 2 down the next. The end lies
  // at 24, which is 4 back along the third side, at x = 6.
  EXPECT_EQ(tail.elements().front().points[0], (Point{10, 2}));
  EXPECT_EQ(tail.currentPoint(), (Point{6, 10}));
  EXPECT_TRUE(square.trimmed(0.5, 0.5).isEmpty());
  EXPECT_EQ(square.trimmed(0, 1), square);
  // A trimmed circle is a polyline of the right length.
  const Path ring = Path::ellipseInRect(Rect::make(0, 0, 100, 100)).trimmed(0, 0.25);
  EXPECT_NEAR(ring.length(), std::numbers::pi * 25, 0.1);
}

TEST(PathTest, TrimmedDoesNotJoinSeparateSubpaths) {
  Path two;
  two.moveTo({0, 0});
  two.lineTo({10, 0});
  two.moveTo({0, 10});
  two.lineTo({10, 10});
  // Of 20 in total, 5 to 15 is kept: the last half of one line and the first half of the other.
  // The gap between them adds no length.
  const Path middle = two.trimmed(0.25, 0.75);
  EXPECT_NEAR(middle.length(), 10, 1e-9);
  int moves = 0;
  for (const auto& e : middle.elements()) moves += e.type == Type::moveTo;
  EXPECT_EQ(moves, 2);
}

TEST(PathTest, TransformedAndAddedPathsMoveEveryPoint) {
  const Path moved = Path::rect(Rect::make(0, 0, 2, 2)).transformed(AffineTransform::translation(5, 5));
  EXPECT_EQ(moved.bounds(), Rect::make(5, 5, 2, 2));
  Path both = Path::rect(Rect::make(0, 0, 1, 1));
  both.addPath(Path::rect(Rect::make(0, 0, 1, 1)), AffineTransform::scaling(3, 3));
  EXPECT_EQ(both.bounds(), Rect::make(0, 0, 3, 3));
  // Perimeters of 4 and 3 * 4 = 12; the scaling applies to the added path only.
  EXPECT_DOUBLE_EQ(both.length(), 16);
}

}  // namespace
