/*
 * Checks the spinning indicator in a UI world whose clock the test moves itself: the image's
 * layout, the timing of the spin, and what happens when it is started off the main thread. SetUp
 * places one 40 by 40 indicator in the key window, and settles so that layout is done before a
 * test looks at it.
 */
#include "screens/partner/ZRRVCircleIndicator.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "support/ui/UiDriver.h"
#include "support/ui/UiWorld.h"

namespace {

using platform::ui::Rect;
using tarlin::test::UiDriver;
using Names = std::vector<std::string>;

class ZRRVCircleIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    indicator = ZRRVCircleIndicator::initWithFrame(Rect::make(10, 10, 40, 40));
    world.keyWindow()->addSubview(indicator);
    world.settle();
  }
  double angle() const {
    // Reads the angle as shown at the world's current time. With no value for the key, the angle
    // counts as 0.
    auto value = indicator->layer()->presentationValue("transform.rotation.z", world.now());
    return value ? std::get<double>(*value) : 0;
  }

  tarlin::test::UiWorld world;
  std::shared_ptr<ZRRVCircleIndicator> indicator;
};

TEST_F(ZRRVCircleIndicatorTest, AnImageFillsTheClearViewAndFollowsItsSize) {
  EXPECT_EQ(indicator->backgroundColor(), platform::ui::Color::clear());
  ASSERT_TRUE(indicator->imageView);
  ASSERT_TRUE(indicator->imageView->image()) << "the bundle's image or its placeholder";
  // The frame is in the indicator's own coordinates, so it starts at 0, 0 although the indicator
  // sits at 10, 10.
  EXPECT_EQ(indicator->imageView->frame(), Rect::make(0, 0, 40, 40));
  indicator->setFrame(Rect::make(0, 0, 64, 32));
  world.settle();
  EXPECT_EQ(indicator->imageView->frame(), Rect::make(0, 0, 64, 32));
}

TEST_F(ZRRVCircleIndicatorTest, SpinsOnceASecondUntilStopped) {
  indicator->startAnimation();
  indicator->startAnimation();
  world.settle();
  EXPECT_FALSE(indicator->isHidden());
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_EQ(UiDriver::runningAnimations(*indicator), Names{"Layer/keyFrameAnimation"})
      << "a second start leaves one spin";
  auto spin = std::dynamic_pointer_cast<platform::ui::BasicAnimation>(
      indicator->layer()->animationForKey(ZRRVCircleIndicator::kAnimationKey));
  ASSERT_TRUE(spin);
  EXPECT_EQ(spin->keyPath, "transform.rotation.z");
  EXPECT_EQ(spin->duration, 1);
  // 2 to the power of 31 turns of one second each, so the hour below comes nowhere near the end.
  EXPECT_EQ(spin->repeatCount, 2147483648.0);
  world.advance(0.25);
  // A quarter of a one-second turn is a quarter of two pi.
  EXPECT_NEAR(angle(), std::numbers::pi / 2, 1e-6);
  world.advance(3600);
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_EQ(UiDriver::runningAnimations(*indicator).size(), 1u) << "still turning an hour later";

  indicator->stopAnimation();
  EXPECT_TRUE(indicator->isHidden());
  EXPECT_FALSE(indicator->isAnimating());
  EXPECT_TRUE(UiDriver::runningAnimations(*indicator).empty());
}

TEST_F(ZRRVCircleIndicatorTest, ACallFromAnotherThreadIsSaidAndDoneOnTheMainQueue) {
  // Captured before the call, so the line it writes is caught.
  auto console = platform::Console::capture();
  auto queue = platform::DispatchQueue::create("test.indicator");
  // sync() waits for the block, so the start has been asked for by the time the checks run. The
  // spin itself begins only when settle() runs the main queue.
  queue->sync([this] { indicator->startAnimation(); });
  EXPECT_EQ(console.lines(), std::vector<std::string>{"current animation is not running on main thread!!"});
  EXPECT_FALSE(indicator->isAnimating()) << "not off the main thread";
  world.settle();
  EXPECT_TRUE(indicator->isAnimating());
}

}  // namespace
