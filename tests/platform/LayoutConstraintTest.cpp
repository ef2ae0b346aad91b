/*
 * Checks that layout constraints turn into frames, both by resolving a list directly, which
 * returns a status, and by adding constraints to the parent and laying it out, which reports
 * errors on the console. The views are two siblings in one parent, and expected frames can be
 * worked out from its size and the constants. Constraints may depend on views or sizes settled by
 * other constraints in the list, so several tests check that the result comes to rest. A list that
 * cannot be resolved has to leave the frames alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Console.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

namespace {

using namespace platform::ui;
using A = LayoutConstraint::Attribute;
using R = LayoutConstraint::Relation;

// The first view starts without a size and the second at 50 x 50. Whatever a test leaves
// unconstrained keeps these starting values.
class LayoutConstraintTest : public ::testing::Test {
 protected:
  std::shared_ptr<View> parent = View::create(Rect::make(0, 0, 320, 480));
  std::shared_ptr<View> a = View::create();
  std::shared_ptr<View> b = View::create(Rect::make(0, 0, 50, 50));
  void SetUp() override {
    parent->addSubview(a);
    parent->addSubview(b);
  }
  // Reads as x.xa == m * y.ya + c. The constant comes before the multiplier here, the other way
  // round from make.
  std::shared_ptr<LayoutConstraint> eq(const std::shared_ptr<View>& x, A xa, const std::shared_ptr<View>& y, A ya,
                                       double c = 0, double m = 1) {
    return LayoutConstraint::make(x, xa, R::equal, y, ya, m, c);
  }
};

TEST_F(LayoutConstraintTest, PlacesEdgesSizesCentresAndMultiples) {
  parent->addConstraint(eq(a, A::left, parent, A::left, 10));
  parent->addConstraint(eq(a, A::trailing, parent, A::trailing, -10));
  parent->addConstraint(LayoutConstraint::fixed(a, A::height, 44));
  parent->addConstraint(eq(a, A::top, b, A::bottom, 8));
  parent->addConstraint(eq(b, A::centerX, parent, A::centerX));
  parent->addConstraint(eq(b, A::width, parent, A::width, 0, 0.5));
  parent->layoutIfNeeded();
  // Half of 320 is 160, and centring it gives an x of 80. Top and height are not constrained and
  // stay 0 and 50.
  EXPECT_EQ(b->frame(), Rect::make(80, 0, 160, 50));
  // The edges at 10 and 310 leave a width of 300, and the top lies 8 below the other view's bottom
  // at 50.
  EXPECT_EQ(a->frame(), Rect::make(10, 58, 300, 44));

  // The earlier height of 44 remains in place, so after the change two constraints disagree and
  // the one added later is expected to win.
  auto height = LayoutConstraint::fixed(a, A::height, 44);
  parent->addConstraint(height);
  height->setConstant(60);
  EXPECT_TRUE(parent->needsLayout()) << "a new constant asks for layout";
  parent->layoutIfNeeded();
  EXPECT_EQ(a->frame().size.height, 60);
}

// Centring a side that is not a binary fraction reads back an origin a few
// bits off the one set; that settles rather than counting as a cycle.
TEST_F(LayoutConstraintTest, FractionalSizesSettle) {
  parent->setFrame(Rect::make(0, 0, 320, 568));
  for (double side : {20.48, 24.0 * 375 / 320, 33.3}) {
    // Centring is listed before the width it depends on, so it has to be worked out again once the
    // width is known. For 20.48 the origin ends at 160 - 10.24 = 149.76.
    auto centreX = eq(a, A::centerX, parent, A::centerX);
    auto top = eq(a, A::top, parent, A::top, 16.1);
    auto height = LayoutConstraint::fixed(a, A::height, side);
    auto width = LayoutConstraint::fixed(a, A::width, side);
    ASSERT_TRUE(LayoutConstraint::resolve({centreX, top, height, width}).ok()) << side;
    EXPECT_NEAR(a->frame().origin.x, 160 - side / 2, 1e-9) << side;
  }
}

// A scaled view is placed by its bounds and centre, as if unscaled, and shows
// smaller about that centre; a sibling tied to it follows the unscaled edge.
TEST_F(LayoutConstraintTest, AScaledViewSettlesWhereItWouldStandUnscaled) {
  a->setTransform(platform::graphics::AffineTransform::scaling(0.5, 0.5));
  // Left and right give a width of 320. The bottom lies at 480 - 20 = 460, so with a height of 150
  // the top is at 310 and the centre at 385.
  const auto edges = std::vector{eq(a, A::left, parent, A::left), eq(a, A::right, parent, A::right),
                                 LayoutConstraint::fixed(a, A::height, 150), eq(a, A::bottom, parent, A::bottom, -20),
                                 eq(b, A::top, a, A::bottom)};
  ASSERT_TRUE(LayoutConstraint::resolve(edges).ok());
  EXPECT_EQ(a->bounds().size, (Size{320, 150}));
  EXPECT_EQ(a->center(), (Point{160, 385}));
  EXPECT_EQ(a->frame(), Rect::make(80, 347.5, 160, 75)) << "drawn at half size about the centre";
  // The drawn bottom is at 422.5, but the sibling follows the unscaled edge at 460.
  EXPECT_EQ(b->frame().origin.y, 460);

  auto console = platform::Console::capture();
  // The same constraints now go through layout, where an error would show as a console line. The
  // views already stand in place, so this also checks that resolving again stays at rest.
  for (const auto& c : edges) parent->addConstraint(c);
  parent->layoutIfNeeded();
  EXPECT_TRUE(console.lines().empty()) << console.text();
}

// A view taken out of its superview takes the constraints that tie it there
// along; the others stay and still resolve.
TEST_F(LayoutConstraintTest, AViewRemovedTakesItsConstraintsAlong) {
  auto toA = eq(a, A::left, parent, A::left, 10);
  auto toSibling = eq(b, A::left, a, A::right);
  auto kept = LayoutConstraint::fixed(b, A::width, 30);
  for (const auto& c : {toA, toSibling, kept}) parent->addConstraint(c);
  parent->layoutIfNeeded();
  // The test still holds both constraints on this view, so they leave the parent's list because of
  // the removal and not because they were released.
  a->removeFromSuperview();
  a.reset();
  EXPECT_EQ(parent->constraints(), (std::vector<std::shared_ptr<LayoutConstraint>>{kept}));
  auto console = platform::Console::capture();
  // Asking for layout again makes the remaining constraint resolve once more, now that the removed
  // view has been let go.
  parent->setNeedsLayout();
  parent->layoutIfNeeded();
  EXPECT_TRUE(console.lines().empty()) << console.text();
  EXPECT_EQ(b->frame().size.width, 30);
}

TEST_F(LayoutConstraintTest, BoundedSizesClamp) {
  // The width of 500 is above its limit and drops to 200; the height of 10 is below its minimum
  // and rises to 30. A bound that already holds would change nothing.
  a->setFrame(Rect::make(0, 0, 500, 10));
  ASSERT_TRUE(LayoutConstraint::resolve(
                  {LayoutConstraint::make(a, A::width, R::lessThanOrEqual, nullptr, A::notAnAttribute, 1, 200),
                   LayoutConstraint::make(a, A::height, R::greaterThanOrEqual, nullptr, A::notAnAttribute, 1, 30)})
                  .ok());
  EXPECT_EQ(a->frame().size, (Size{200, 30}));
}

TEST_F(LayoutConstraintTest, UnsupportedFormsAndCyclesAreErrorsNamingTheConstraint) {
  struct Case {
    const char* name;
    std::shared_ptr<LayoutConstraint> constraint;
    const char* why;
  };
  auto stranger = View::create();
  auto cx = eq(a, A::left, parent, A::width);
  // The identifier leads the error message, so one bad constraint can be found among many. The
  // other cases match the part that gives the reason.
  cx->identifier = "mixed";
  const Case cases[] = {
      {"an edge bound to a size", cx, "mixed: View.left == 1 * View.width + 0"},
      {"axes mixed", eq(a, A::left, parent, A::top), "mixes the axes"},
      {"an edge as a constant", LayoutConstraint::fixed(a, A::left, 5), "only a width or a height"},
      {"a bounded edge", LayoutConstraint::make(a, A::left, R::lessThanOrEqual, parent, A::left, 1, 0),
       "only sizes may be bounded"},
      {"a scaled edge", eq(a, A::left, parent, A::left, 0, 2), "unscaled"},
      {"a view outside the family", eq(a, A::left, stranger, A::left), "no superview or sibling"},
      {"a constant that is not a number", LayoutConstraint::fixed(a, A::width, NAN), "not finite"},
  };
  // Each constraint is resolved alone, so the message can come from no other, and the frame is
  // compared to show that an error moves nothing.
  for (const Case& c : cases) {
    const Rect before = a->frame();
    auto status = LayoutConstraint::resolve({c.constraint});
    ASSERT_FALSE(status.ok()) << c.name;
    EXPECT_NE(status.error().message.find(c.why), std::string::npos) << c.name << ": " << status.error().message;
    EXPECT_EQ(a->frame(), before) << c.name;
  }

  const Rect before = a->frame();
  // Each width is to be 1 more than the other, so both would grow with every round and never
  // settle. Widths changed while trying must not remain in the frames.
  auto status = LayoutConstraint::resolve({eq(a, A::width, b, A::width, 1), eq(b, A::width, a, A::width, 1)});
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().message.find("cycle"), std::string::npos);
  EXPECT_EQ(a->frame(), before) << "nothing moves";

  auto console = platform::Console::capture();
  // Adding the constraint returns no status; the mixed axes come to light during layout, which
  // logs them in one line.
  parent->addConstraint(eq(a, A::left, parent, A::top));
  parent->layoutIfNeeded();
  EXPECT_EQ(console.lines().size(), 1u) << "layout reports the error and goes on";
}

}  // namespace
