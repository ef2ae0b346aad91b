// Transforms, rectangles and gradients of the drawing layer.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/Gradient.h"
#include "platform/graphics/Geometry.h"

namespace {

using namespace platform::graphics;

// Rotations go through sines and cosines of inexact angles, so a coordinate that should be 0 can
// come out near 1e-17. Points are therefore compared within this margin, not for equality.
constexpr double kEps = 1e-9;

void expectNear(const Point& actual, const Point& expected) {
  EXPECT_NEAR(actual.x, expected.x, kEps) << actual << " vs " << expected;
  EXPECT_NEAR(actual.y, expected.y, kEps) << actual << " vs " << expected;
}

TEST(GraphicsValuesTest, ConcatenationAppliesTheFirstTransformFirst) {
  const auto scale = AffineTransform::scaling(2, 3);
  const auto move = AffineTransform::translation(10, 20);
  // Scaling first takes (1, 1) to (2, 3), and the move then gives (12, 23). In the other order the
  // point becomes (11, 21) and then (22, 63), so the two results tell the orders apart.
  expectNear(scale.concatenating(move).apply(Point{1, 1}), {12, 23});
  expectNear(move.concatenating(scale).apply(Point{1, 1}), {22, 63});
  // A quarter turn on a y-down screen takes +x to +y.
  expectNear(AffineTransform::rotation(std::numbers::pi / 2).apply(Point{1, 0}), {0, 1});
}

TEST(GraphicsValuesTest, InverseUndoesAndASquashedTransformHasNone) {
  const auto t = AffineTransform::rotation(0.3)
                     .concatenating(AffineTransform::scaling(2, -4))
                     .concatenating(AffineTransform::translation(5, -7));
  ASSERT_TRUE(t.invertible());
  expectNear(t.concatenating(t.inverted()).apply(Point{3, 4}), {3, 4});
  // A zero factor drops every x to 0, so nothing can bring the lost coordinate back. inverted()
  // then answers the identity instead of dividing by a zero determinant.
  const auto squashed = AffineTransform::scaling(0, 1);
  EXPECT_FALSE(squashed.invertible());
  EXPECT_TRUE(squashed.inverted().isIdentity());
}

TEST(GraphicsValuesTest, MappedRectangleIsTheBoxOfItsCorners) {
  // The corners land on (0, 0), (√2, √2), (-√2, √2) and (0, 2√2). Their box starts at x = -√2 and
  // y = 0 and is 2√2 on each side, larger than the turned square itself.
  const Rect r = AffineTransform::rotation(std::numbers::pi / 4).apply(Rect::make(0, 0, 2, 2));
  EXPECT_NEAR(r.minX(), -std::sqrt(2.0), kEps);
  EXPECT_NEAR(r.size.width, 2 * std::sqrt(2.0), kEps);
  EXPECT_NEAR(r.minY(), 0, kEps);
  EXPECT_NEAR(r.size.height, 2 * std::sqrt(2.0), kEps);
}

TEST(GraphicsValuesTest, Transform3DAgreesWithTheAffineTransformInThePlane) {
  const auto affine = AffineTransform::scaling(2, 3).concatenating(AffineTransform::translation(4, 5));
  const auto t3 = Transform3D::scaling(2, 3, 1).concatenating(Transform3D::translation(4, 5, 0));
  EXPECT_TRUE(t3.isAffine());
  EXPECT_EQ(t3.affine(), affine);
  EXPECT_EQ(Transform3D::fromAffine(affine), t3);
  // A rotation about z is the plane's rotation; about x it leaves the plane.
  const auto aboutZ = Transform3D::rotation(0.7, 0, 0, 2);
  // The axis given has length 2, yet the result matches a plain turn by 0.7: only the direction of
  // the axis counts.
  EXPECT_TRUE(aboutZ.isAffine());
  expectNear(aboutZ.affine().apply(Point{1, 0}), AffineTransform::rotation(0.7).apply(Point{1, 0}));
  EXPECT_FALSE(Transform3D::rotation(0.7, 1, 0, 0).isAffine());
  // An axis of length zero has no direction, so no turn is made.
  EXPECT_TRUE(Transform3D::rotation(0.7, 0, 0, 0).isIdentity());
  Transform3D perspective;
  perspective.m34 = -1.0 / 500;
  EXPECT_FALSE(perspective.isAffine());
}

TEST(GraphicsValuesTest, InsetsMoveEachEdge) {
  // The insets run top, left, bottom, right: x = 0 + 2, y = 0 + 1, width = 100 - 2 - 4 and height
  // = 50 - 1 - 3. Negative insets push the edges outwards.
  EXPECT_EQ(Rect::make(0, 0, 100, 50).inset({1, 2, 3, 4}), Rect::make(2, 1, 94, 46));
  EXPECT_EQ(Rect::make(10, 10, 4, 4).inset({-1, -1, -1, -1}), Rect::make(9, 9, 6, 6));
  // Top and bottom take 6 from a height of 4, and the result counts as empty.
  EXPECT_TRUE(Rect::make(0, 0, 4, 4).inset({3, 0, 3, 0}).isEmpty());
}

TEST(GraphicsValuesTest, GradientInterpolatesBetweenItsStops) {
  const Gradient evenly{{Color{1, 0, 0, 1}, Color{0, 0, 1, 1}, Color{0, 1, 0, 0}}, {}};
  EXPECT_EQ(evenly.resolvedLocations(), (std::vector<double>{0, 0.5, 1}));
  // 0.25 lies halfway between the stops at 0 and 0.5, so red and blue mix in equal parts.
  // Positions outside 0 to 1 take the nearest end colour.
  EXPECT_EQ(evenly.colorAt(0.25), (Color{0.5, 0, 0.5, 1}));
  EXPECT_EQ(evenly.colorAt(-1), (Color{1, 0, 0, 1}));
  EXPECT_EQ(evenly.colorAt(2), (Color{0, 1, 0, 0}));
  const Gradient placed{{Color::black(), Color::white()}, {0.5, 1}};
  // 0.2 comes before the first stop at 0.5 and keeps its colour; 0.75 is halfway from 0.5 to 1.
  EXPECT_EQ(placed.colorAt(0.2), Color::black());
  EXPECT_EQ(placed.colorAt(0.75), Color::fromWhite(0.5));
  // Locations that do not match the colours are not used.
  EXPECT_EQ((Gradient{{Color::black(), Color::white()}, {0.3}}).resolvedLocations(), (std::vector<double>{0, 1}));
  EXPECT_EQ(Gradient{}.colorAt(0.5), Color::clear());
}

}  // namespace
