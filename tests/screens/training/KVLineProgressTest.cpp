// The workout's progress bar: across the screen's long side, values set at
// once or moved in 1 s, and the timed fill stepping on the main queue.
#include "screens/training/KVLineProgress.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Animation.h"
#include "platform/ui/DeviceProfile.h"
#include "support/ui/UiWorld.h"
#include "ui/style/UIColorExtension.h"

namespace {

using platform::ui::Color;

TEST(KVLineProgressTest, TheBarRunsAlongTheLongSideWithItsTrackUnderAnEmptyStroke) {
  // The bar's frame is 667 wide in both cases while the screen is turned, so the length must not
  // follow the current width of the screen, which is the short side when upright.
  const auto profiles = {platform::ui::DeviceProfile::phone4Point7Inch(),
                         platform::ui::DeviceProfile::phone4Point7Inch().withOrientation(
                             platform::ui::InterfaceOrientation::landscapeLeft)};
  for (const auto& profile : profiles) {
    // A world for each profile, made before the bar, because the bar takes its length from the
    // screen it is created under.
    tarlin::test::UiWorld world(profile);
    auto bar = KVLineProgress::create(platform::ui::Rect::make(0, 0, 667, 5));
    const auto& line = bar->lineProgressLayer()->path().elements();
    ASSERT_EQ(line.size(), 2u);
    // The line lies at half the bar's height, 5 / 2 = 2.5, so a stroke 5 wide covers the bar
    // exactly.
    EXPECT_EQ(line[0].points[0], (platform::graphics::Point{0, 2.5}));
    EXPECT_EQ(line[1].points[0], (platform::graphics::Point{667, 2.5})) << "the long side, held either way";
    EXPECT_EQ(bar->lineTrackLayer()->path(), bar->lineProgressLayer()->path());
    EXPECT_EQ(bar->lineTrackLayer()->lineWidth(), 5);
    EXPECT_EQ(bar->lineTrackLayer()->strokeColor(), Color::white().withAlpha(0.6));
    EXPECT_FALSE(bar->lineTrackLayer()->fillColor());
    EXPECT_EQ(bar->lineProgressLayer()->strokeColor(), UIColorExtension::colorWithHEXStr("FA5D25"));
    EXPECT_EQ(bar->lineProgressLayer()->strokeEnd(), 0);
    // Sublayers are drawn in order, so the first lies under the others; a track added last would
    // hide the progress.
    EXPECT_EQ(bar->layer()->sublayers().front(), bar->lineTrackLayer());
  }
}

TEST(KVLineProgressTest, AValueWithoutAnimationReplacesTheOldOneAndWithItMovesFromItInASecond) {
  tarlin::test::UiWorld world;
  auto bar = KVLineProgress::create(platform::ui::Rect::make(0, 0, 667, 5));
  // Also sets the starting point for the animated call below, which must move from 0.25 and not
  // from 0.
  bar->setProgressAnimated(0.25, false);
  EXPECT_EQ(bar->lineProgressLayer()->strokeEnd(), 0.25);
  EXPECT_FALSE(bar->lineProgressLayer()->animationForKey(KVLineProgress::kAnimationKey));
  bar->setProgressAnimated(0.5, true);
  // progress() already gives the target while the stroke is still on its way there.
  EXPECT_EQ(bar->progress(), 0.5);
  auto animation = std::dynamic_pointer_cast<platform::ui::BasicAnimation>(
      bar->lineProgressLayer()->animationForKey(KVLineProgress::kAnimationKey));
  ASSERT_TRUE(animation);
  EXPECT_EQ(std::get<double>(*animation->fromValue), 0.25);
  EXPECT_EQ(std::get<double>(*animation->toValue), 0.5);
  EXPECT_EQ(animation->duration, 1);
  EXPECT_EQ(animation->timingFunction, platform::ui::TimingFunction::easeInEaseOut());

  // Track and progress have separate widths here, unlike the ring, where one width sets both.
  bar->setTrackWidth(3);
  bar->setProgressWidth(4);
  bar->setTrackColor(Color::black());
  EXPECT_EQ(bar->lineTrackLayer()->lineWidth(), 3);
  EXPECT_EQ(bar->lineProgressLayer()->lineWidth(), 4);
  EXPECT_EQ(bar->lineTrackLayer()->strokeColor(), Color::black());
}

TEST(KVLineProgressTest, TheTimedFillStepsOnMainUntilFullAndAPauseHoldsIt) {
  tarlin::test::UiWorld world;
  auto bar = KVLineProgress::create(platform::ui::Rect::make(0, 0, 667, 5));
  bar->setTotalTime(1);
  bar->startAnimation();  // steps off main would abort a debug build
  // Ticks at 0, 0.1, 0.2, 0.3 and 0.4 make five steps of 0.1 / 1, which is 0.5. Stopping at 0.45
  // keeps clear of the next tick.
  world.advance(0.45);
  EXPECT_NEAR(bar->lineProgressLayer()->strokeEnd(), 0.5, 1e-9) << "a step now, then every 0.1 s";
  bar->pauseAnimation();
  world.advance(3);
  EXPECT_NEAR(bar->lineProgressLayer()->strokeEnd(), 0.5, 1e-9);
  // A start after a pause goes on from the half already filled.
  bar->startAnimation();
  world.advance(3);
  const double full = bar->lineProgressLayer()->strokeEnd();
  // The last step may end slightly over 1, so only the lower bound is fixed. The value reached is
  // kept and compared exactly after 3 s more, when a bar still stepping would have grown.
  EXPECT_GE(full, 1);
  world.advance(3);
  EXPECT_EQ(bar->lineProgressLayer()->strokeEnd(), full) << "stopped once full";
}

}  // namespace
