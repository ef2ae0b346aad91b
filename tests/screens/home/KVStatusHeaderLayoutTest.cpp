/*
 * Checks how the status header turns a scroll offset into lengths, scales and alphas. A
 * KVStatusHeaderLayout is built from a function that scales a design length to the screen, so the
 * tests pass one function for the 4.7-inch phone and one for the 4-inch phone. stepAt finds the
 * segment k between two breakpoints and the fraction t inside it, then derives the page's values
 * from them. An empty optional means that the step gives no value for that item at this offset.
 */
#include "screens/home/KVStatusHeaderLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// The lengths pass through a float factor, so they come out close to the design numbers but not
// equal to them.
constexpr double kTolerance = 1e-4;

// The design length on the 4.7-inch phone (unchanged but for the float
// factor) and on the 4-inch one (the factor alone).
double on4Point7Inch(double length) { return length * KVStatusHeaderLayout::kDesignScale * (375.0 / 320.0); }
double on4Inch(double length) { return length * KVStatusHeaderLayout::kDesignScale; }

TEST(KVStatusHeaderLayoutTest, TheFourPointSevenInchHeaderKeepsItsDesignLengths) {
  const KVStatusHeaderLayout layout(&on4Point7Inch);
  EXPECT_NEAR(layout.kImageOriginHeight, 388, kTolerance);
  EXPECT_NEAR(layout.syncOffsetY, 47, kTolerance);
  EXPECT_NEAR(layout.distenceBetweenTwoGoal, 56, kTolerance);
  EXPECT_NEAR(layout.circleSide, 244, kTolerance);
  // The last two offsets are both 324 while their bottom constants differ, 25 and 0, so on this
  // phone the last segment has no length.
  const double offsets[] = {0, 51.5, 112.5, 164.5, 216, 270, 324, 324};
  const double bottoms[] = {221.5, 198.25, 165.5, 135, 108, 54, 25, 0};
  for (size_t i = 0; i < KVStatusHeaderLayout::kBreakpoints; ++i) {
    EXPECT_NEAR(layout.offsetYs[i], offsets[i], kTolerance) << i;
    EXPECT_NEAR(layout.bottomConstants[i], bottoms[i], kTolerance) << i;
  }
  // On the 4-inch phone the last breakpoint lies below the one before it.
  const KVStatusHeaderLayout small(&on4Inch);
  EXPECT_LT(small.offsetYs[7], small.offsetYs[6]);
}

TEST(KVStatusHeaderLayoutTest, EachOffsetSetsItsSegmentsValuesOnTheFourPointSevenInchPhone) {
  const KVStatusHeaderLayout layout(&on4Point7Inch);
  using O = std::optional<double>;
  struct Case {
    double y;
    size_t k;
    double t, scale, bottom;
    O circle, title, ring, goalText, container, viewBottom, pageControl;
    double circleScale;
  };
  const O none;
  // bottom: J - 44 - 10.
  const Case cases[] = {
      {-20, 0, 0, 1, 167.5, 1, none, 1, 1, 1, 1, none, 1},
      {0, 0, 0, 1, 167.5, 1, 1, 1, 1, 1, 1, none, 1},
      {25.75, 0, 0.5, 0.94, 155.875, 0.75, 1, 0.75, 1, 1, 1, none, 0.94},
      {51.5, 0, 1, 0.88, 144.25, 0.5, 1, 0.5, 1, 1, 1, none, 0.88},
      {82, 1, 0.5, 0.88, 127.875, 0.25, 0.5, 0.25, 0.5, none, none, 1, 0.83},
      {138.5, 2, 0.5, 0.88, 96.25, 0, 0, 0, 0, none, 1, 0, 0.88},
      {190.25, 3, 0.5, 0.83, 67.5, none, 0, none, 0, none, 0.65, none, 0.83},
      {243, 4, 0.5, 0.78, 27, none, 0, none, 0, 1, 0, none, 0.78},
      {297, 5, 0.5, 0.54, -14.5, none, 0, none, 0, 0.5, 0, none, 0.54},
      // Past the last breakpoint the first segment answers, its fraction kept at 1.
      {400, 0, 1, 0.88, 144.25, 0.5, 1, 0.5, 1, 1, 1, none, 0.88},
  };
  // Two empty values count as the same, an empty and a set one do not. The first test also
  // protects the dereference of want, which is reached only when both are set.
  auto same = [](const O& got, const O& want) {
    return got.has_value() == want.has_value() && (!got || std::abs(*got - *want) < kTolerance);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    const KVStatusHeaderLayout::Step step = layout.stepAt(c.y, false, 1);
    EXPECT_EQ(step.segment.k, c.k);
    EXPECT_NEAR(step.segment.t, c.t, kTolerance);
    EXPECT_NEAR(step.pageScale, c.scale, kTolerance);
    EXPECT_NEAR(step.bottomDistance, c.bottom, kTolerance);
    EXPECT_TRUE(same(step.circleAlpha, c.circle));
    EXPECT_TRUE(same(step.stepTitleAlpha, c.title));
    EXPECT_TRUE(same(step.ringAlpha, c.ring));
    EXPECT_TRUE(same(step.goalTextAlpha, c.goalText));
    EXPECT_TRUE(same(step.stepContainerAlpha, c.container));
    EXPECT_TRUE(same(step.viewBottomAlpha, c.viewBottom));
    EXPECT_TRUE(same(step.pageControlAlpha, c.pageControl));
    EXPECT_NEAR(step.circleScale, c.circleScale, kTolerance);
  }
}

TEST(KVStatusHeaderLayoutTest, WhileASynchronisationShowsTheTitleFadesAgainstTheRing) {
  const KVStatusHeaderLayout layout(&on4Point7Inch);
  struct Case {
    double y, ringAlpha, title;
  };
  // At 0 and above the top the numbers fit 1 - 2 * ringAlpha: 0.3 gives 0.4 and 0.25 gives 0.5. At
  // 82 the scroll dims the title further, to 0.25, and a full ring gives 0, not a negative alpha.
  // Unlike the idle case, -30 must give a title value here.
  const Case cases[] = {{-30, 0.3, 0.4}, {0, 0.25, 0.5}, {82, 0.25, 0.25}, {82, 1, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(*layout.stepAt(c.y, true, c.ringAlpha).stepTitleAlpha, c.title, kTolerance) << c.y;
  }
}

TEST(KVStatusHeaderLayoutTest, TheRingAsksForAlphasThatFollowTheFirstTwoSegments) {
  const KVStatusHeaderLayout layout(&on4Point7Inch);
  struct Case {
    double y, ring, title;
  };
  // These two functions return a plain number at every offset, where stepAt may leave the alpha
  // empty. The title keeps 1 through the first segment and fades only in the second, while the
  // ring fades in both.
  const Case cases[] = {{-40, 1, 1}, {0, 1, 1}, {25.75, 0.75, 1}, {82, 0.25, 0.5}, {138.5, 0, 0}, {300, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(layout.rotationViewAlphaAt(c.y), c.ring, kTolerance) << c.y;
    EXPECT_NEAR(layout.labelAlphaAt(c.y), c.title, kTolerance) << c.y;
  }
}

// On the 4-inch phone the breakpoints are out of order at the end: every
// value stays within the range of its segment's two breakpoints whatever the
// offset.
TEST(KVStatusHeaderLayoutTest, NoValueLeavesItsBreakpointsRangeOnTheFourInchPhone) {
  const KVStatusHeaderLayout layout(&on4Inch);
  // A step of 0.25 is exact in binary, so y does not drift over the 3041 offsets. The ASSERT forms
  // stop at the first bad offset instead of printing thousands of failures.
  for (double y = -60; y <= 700; y += 0.25) {
    const KVStatusHeaderLayout::Step step = layout.stepAt(y, false, 1);
    const size_t k = step.segment.k;
    ASSERT_LT(k + 1, KVStatusHeaderLayout::kBreakpoints) << y;
    ASSERT_GE(step.segment.t, 0) << y;
    ASSERT_LE(step.segment.t, 1) << y;
    const auto within = [](double value, double a, double b) {
      return value >= std::min(a, b) - kTolerance && value <= std::max(a, b) + kTolerance;
    };
    ASSERT_TRUE(within(step.pageScale, layout.scales[k], layout.scales[k + 1])) << y;
    // Adding 54 undoes the 44 + 10 that stepAt takes off, so that the value can be compared with
    // the raw bottom constants.
    ASSERT_TRUE(within(step.bottomDistance + 54, layout.bottomConstants[k], layout.bottomConstants[k + 1])) << y;
    for (const std::optional<double>& alpha :
         {step.circleAlpha, step.stepTitleAlpha, step.ringAlpha, step.goalTextAlpha, step.stepContainerAlpha,
          step.viewBottomAlpha, step.pageControlAlpha}) {
      if (alpha) ASSERT_TRUE(within(*alpha, 0, 1)) << y;
    }
  }
}

TEST(KVStatusHeaderLayoutTest, TheBlurredImageIsChosenPastTheLastBreakpointAndCappedAtTheLast) {
  const KVStatusHeaderLayout layout(&on4Point7Inch);
  const double last = layout.offsetYs[7];
  struct Case {
    double past;
    size_t images;
    std::optional<size_t> index;
  };
  // One image covers two points past the last breakpoint: 1.9 gives index 0, 2 gives 1 and 30
  // gives 15. At 200 the quotient would be 100 and the cap at images - 1 holds it at 15. With no
  // images there is no last index to cap at, so the answer is empty.
  const Case cases[] = {
      {-0.5, 16, std::nullopt}, {0, 16, 0}, {1.9, 16, 0}, {2, 16, 1}, {30, 16, 15}, {200, 16, 15}, {5, 1, 0},
      {5, 0, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(layout.blurImageIndexAt(last + c.past, c.images), c.index) << c.past << " with " << c.images;
  }
}

}  // namespace
