// The weighing dial on the virtual clock: one step per display frame, the
// half-degree rule at the end, and the timer's life.
#include "screens/weight/KVScaleCircleView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/Clock.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ViewController.h"
#include "support/ui/UiWorld.h"

namespace {

using platform::ui::Rect;

class KVScaleCircleViewTest : public ::testing::Test {
 protected:
  std::shared_ptr<KVScaleCircleView> dial(double start, double end, double speed) {
    auto screen = platform::ui::ViewController::create();
    world.keyWindow()->setRootViewController(screen);
    auto made = KVScaleCircleView::initWithFrame(Rect::make(60, 200, 240, 240));
    screen->view()->addSubview(made);
    made->startAngle = start;
    made->endAngle = end;
    made->speed = speed;
    world.settle();
    // Half way between two frame instants, so each step below crosses one.
    const double now = platform::Clock::current().monotonicSeconds();
    world.advance((std::floor(now * 60) + 1.5) / 60 - now);
    return made;
  }
  void frames(int count) {
    for (int i = 0; i < count; ++i) world.advance(platform::ui::DisplayLink::kFrameDuration);
  }

  tarlin::test::UiWorld world;
};

TEST_F(KVScaleCircleViewTest, ItIsMadePausedOnAWhiteBackground) {
  auto made = dial(225, 135, 1.5);
  ASSERT_TRUE(made->displayLink());
  EXPECT_TRUE(made->displayLink()->isPaused());
  EXPECT_EQ(made->backgroundColor(), platform::ui::Color::white());
  frames(10);
  EXPECT_EQ(made->startAngle, 225);
}

TEST_F(KVScaleCircleViewTest, StepsOneSpeedPerFrameAndPausesOnTheFrameAfterReachingTheEnd) {
  struct Case {
    const char* name;
    double start, end, speed;
    int framesToRest;  // frames until it pauses
    double restAngle;
  };
  const Case cases[] = {
      {"a whole sweep", 225, 135, 1.5, 61, 135},
      {"the last step would pass: half a degree", 225, 224, 2, 1, 224.5},
      {"a target above: no move", 100, 120, 2, 1, 100},
      {"already there", 80, 80, 2, 1, 80},
      // 68.9 kg as the measuring pop-up sets it: the sixtieth step falls a hair
      // past the end in floating point, so that frame takes half a degree.
      {"the measuring pop-up's sweep for 68.9 kg", 225, 225 - 0.9 * 68.9, 0.9 * 68.9 / 60, 60,
       225 - 59 * (0.9 * 68.9 / 60) - 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = dial(c.start, c.end, c.speed);
    const int drawn = made->displayCount();
    made->startAnimation();
    frames(c.framesToRest - 1);
    EXPECT_FALSE(made->displayLink()->isPaused());
    frames(1);
    EXPECT_TRUE(made->displayLink()->isPaused());
    EXPECT_NEAR(made->startAngle, c.restAngle, 1e-9);
    EXPECT_GE(made->displayCount(), drawn + 1);
    frames(5);
    EXPECT_NEAR(made->startAngle, c.restAngle, 1e-9);
  }
}

TEST_F(KVScaleCircleViewTest, SixtyFramesReachTheEndExactly) {
  auto made = dial(225, 135, 1.5);
  made->startAnimation();
  frames(30);
  EXPECT_DOUBLE_EQ(made->startAngle, 180);
  frames(30);
  EXPECT_DOUBLE_EQ(made->startAngle, 135);
  EXPECT_FALSE(made->displayLink()->isPaused());
}

TEST_F(KVScaleCircleViewTest, PauseHoldsAndStopDropsTheTimer) {
  auto made = dial(225, 135, 1.5);
  made->startAnimation();
  frames(10);
  made->pauseAnimation();
  frames(10);
  EXPECT_DOUBLE_EQ(made->startAngle, 210);
  auto link = made->displayLink();
  made->stopAnimation();
  EXPECT_FALSE(made->displayLink());
  EXPECT_FALSE(link->isValid());
  made->startAnimation();  // nothing to resume
  frames(10);
  EXPECT_DOUBLE_EQ(made->startAngle, 210);
}

}  // namespace
