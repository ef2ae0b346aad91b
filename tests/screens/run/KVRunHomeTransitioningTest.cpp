/*
 * Checks the circular transition between the tab controller and the home controller by sampling
 * layer animations at chosen media times. The fixture puts the tabs into the key window and builds
 * transition contexts that count their completions. A transition is made with a type, a duration
 * and a button frame: 0 presents, 1 dismisses and 2 does nothing. Tests read mask paths and
 * opacity ahead of time, then advance the world to see views shown and contexts completed.
 */
#include "screens/run/KVRunHomeTransitioning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/ui/ShapeLayer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "screens/run/KVRunHomeTransitionAnimation.h"
#include "support/ui/UiWorld.h"

namespace {

using platform::graphics::Path;
using platform::ui::Rect;
using platform::ui::Size;
using platform::ui::TransitionContext;

class KVRunHomeTransitioningTest : public ::testing::Test {
 protected:
  tarlin::test::UiWorld world;
  std::shared_ptr<platform::ui::ViewController> tabs = platform::ui::ViewController::create();
  std::shared_ptr<platform::ui::ViewController> home = platform::ui::ViewController::create();
  // The flag keeps the last result and the counter the number of calls, so a second completion
  // would not go unnoticed.
  bool completed = false;
  int completions = 0;

  void SetUp() override { world.keyWindow()->setRootViewController(tabs); }

  std::shared_ptr<TransitionContext> context(const std::shared_ptr<platform::ui::ViewController>& from,
                                             const std::shared_ptr<platform::ui::ViewController>& to) {
    TransitionContext::Setup setup;
    setup.container = world.keyWindow();
    setup.from = from;
    setup.to = to;
    // The callback captures the fixture, so a context must not complete after the test object is
    // gone.
    setup.onComplete = [this](bool done) {
      completed = done;
      completions += 1;
    };
    return std::make_shared<TransitionContext>(setup);
  }
  // The covering oval's path at a media time.
  static Path maskPath(const platform::ui::Layer& masked, double time) {
    // The layer must have a mask with a path value at that time; neither is checked here, and a
    // value of another type makes std::get throw.
    return std::get<Path>(*masked.mask()->presentationValue("path", time));
  }
  // Paths with the same elements at points within a millionth of a point.
  static bool same(const Path& a, const Path& b) {
    if (a.elements().size() != b.elements().size()) return false;
    for (size_t i = 0; i < a.elements().size(); ++i) {
      if (a.elements()[i].type != b.elements()[i].type) return false;
      // All three points are compared whatever the element's type.
      for (size_t k = 0; k < 3; ++k) {
        if (std::abs(a.elements()[i].points[k].x - b.elements()[i].points[k].x) > 1e-6 ||
            std::abs(a.elements()[i].points[k].y - b.elements()[i].points[k].y) > 1e-6) {
          return false;
        }
      }
    }
    return true;
  }
};

TEST_F(KVRunHomeTransitioningTest, TheLargeOvalCoversTheFarCornersForAnyStartFrame) {
  const Size view{375, 667};
  // Besides a typical button, the frames cover two opposite corners of the view and a start
  // without any size.
  for (const Rect& start : {Rect::make(170, 620, 34, 34), Rect::make(0, 0, 10, 10), Rect::make(365, 657, 10, 10),
                            Rect::make(187, 333, 0, 0)}) {
    const Rect large = KVRunHomeTransitionAnimation::coveringFrame(view, start);
    // The radius is the distance to the far corner from the centre of a start frame placed at the
    // origin, the worst case. For the 34 by 34 button it is hypot(358, 650), about 742.07, so the
    // oval begins at x = -572.07 and is about 1518.1 wide.
    const double r = std::hypot(view.width - start.size.width / 2, view.height - start.size.height / 2);
    EXPECT_DOUBLE_EQ(large.origin.x, start.origin.x - r);
    EXPECT_DOUBLE_EQ(large.size.width, start.size.width + 2 * r);
    // Every corner of the view lies inside the oval.
    const double cx = large.midX(), cy = large.midY(), a = large.size.width / 2, b = large.size.height / 2;
    for (double x : {0.0, view.width}) {
      for (double y : {0.0, view.height}) {
        // The ellipse equation: a sum of at most 1 means that the corner is inside the oval or on
        // its edge.
        EXPECT_LE(std::pow((x - cx) / a, 2) + std::pow((y - cy) / b, 2), 1.0) << x << "," << y;
      }
    }
  }
}

TEST_F(KVRunHomeTransitioningTest, PresentingGrowsTheCircleShowsTheHomeAtDAndCompletesAtOneAndAHalfD) {
  const Rect button = Rect::make(170, 620, 34, 34);
  const double d = 0.35;
  auto animator = KVRunHomeTransitioning::transitionWithTypeDurationFrame(0, d, button);
  auto ctx = context(tabs, home);
  // The reported duration is d, although the context completes later, at one and a half times d.
  EXPECT_EQ(animator->transitionDuration(*ctx), d);
  // Read before the animation is added and without advancing the world, so start + d can be used
  // as the end of the growth.
  const double start = world.now();
  animator->animateTransition(ctx);
  EXPECT_TRUE(home->view()->isHidden());
  EXPECT_EQ(home->view()->frame(), Rect::make(0, 0, 375, 667));
  // The orange layer over the tab bar's view, cut by the growing oval.
  ASSERT_EQ(tabs->view()->layer()->sublayers().size(), 1u);
  const auto orange = tabs->view()->layer()->sublayers().back();
  EXPECT_EQ(orange->backgroundColor(), KVRunHomeTransitioning::kCircleColor);
  const Rect large = KVRunHomeTransitionAnimation::coveringFrame({375, 667}, button);
  EXPECT_TRUE(same(maskPath(*orange, start), Path::ellipseInRect(button)));
  EXPECT_TRUE(same(maskPath(*orange, start + d), Path::ellipseInRect(large)));
  // 1.25 d is halfway between the full circle at d and the completion at 1.5 d, while the layer is
  // fading.
  EXPECT_NEAR(std::get<double>(*orange->mask()->presentationValue("opacity", start + d * 1.25)), 0.55, 1e-6);

  // The steps add up to 0.99 d, 1.01 d and 1.51 d, just before and after each change. With d =
  // 0.35 the home appears at 0.35 s and the context completes at 0.525 s.
  world.advance(d * 0.99);
  EXPECT_TRUE(home->view()->isHidden());
  world.advance(d * 0.02);
  EXPECT_FALSE(home->view()->isHidden());
  EXPECT_EQ(completions, 0);
  world.advance(d * 0.5);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(completed);
  EXPECT_TRUE(tabs->view()->layer()->sublayers().empty()) << "the orange layer goes";
}

TEST_F(KVRunHomeTransitioningTest, DismissingShrinksIntoTheButtonAndCompletesEvenWhenInterrupted) {
  const Rect button = Rect::make(170, 620, 34, 34);
  const double d = 0.3;
  // When dismissing, the home is already on screen. Its own layer gets the mask, and no coloured
  // layer is looked for.
  world.keyWindow()->addSubview(home->view());
  auto animator = KVRunHomeTransitioning::transitionWithTypeDurationFrame(1, d, button);
  const double start = world.now();
  animator->animateTransition(context(home, tabs));
  const auto& mask = home->view()->layer()->mask();
  ASSERT_TRUE(mask);
  const Rect large = KVRunHomeTransitionAnimation::coveringFrame({375, 667}, button);
  EXPECT_TRUE(same(maskPath(*home->view()->layer(), start), Path::ellipseInRect(large)));
  EXPECT_TRUE(same(maskPath(*home->view()->layer(), start + d), Path::ellipseInRect(button)));
  // Three quarters of d is 0.225 s here, so this fade overlaps the shrinking instead of following
  // it.
  EXPECT_NEAR(std::get<double>(*mask->presentationValue("opacity", start + d * 0.75)), 0.55, 1e-6);
  world.advance(d / 3);
  // Removing the animation a third of the way through stands for an interruption. The context must
  // still complete, or the transition would stay open, and the further wait shows that it does not
  // complete twice.
  mask->removeAnimationForKey(KVRunHomeTransitionAnimation::kShrinkKey);
  world.settle();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(completed);
  world.advance(d);
  EXPECT_EQ(completions, 1);
}

TEST_F(KVRunHomeTransitioningTest, OtherTypesDoNothingAndTheFadesRise) {
  auto animator = KVRunHomeTransitioning::transitionWithTypeDurationFrame(2, 0.3, Rect::make(0, 0, 10, 10));
  // An unknown type leaves the context uncompleted even after a second, and adds no layer.
  animator->animateTransition(context(tabs, home));
  world.advance(1);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(tabs->view()->layer()->sublayers().empty());

  auto label = platform::ui::View::create(Rect::make(0, 100, 100, 20));
  world.keyWindow()->addSubview(label);
  const double start = world.now();
  KVRunHomeTransitionAnimation::fadeInAndMoveUpWithViewDuration(*label, 0.3);
  // The label's centre lies at 100 + 20 / 2 = 110. It starts 20 points lower at 130 and ends at
  // its own place, with half the opacity reached after half of the 0.3 s.
  EXPECT_NEAR(std::get<double>(*label->layer()->presentationValue("position.y", start)), 130, 1e-6);
  EXPECT_NEAR(std::get<double>(*label->layer()->presentationValue("opacity", start + 0.15)), 0.5, 1e-6);
  EXPECT_NEAR(std::get<double>(*label->layer()->presentationValue("position.y", start + 0.3)), 110, 1e-6);
}

}  // namespace
