// The rest screen: its countdown from the moment it appears, the last five
// seconds spoken only in longer rests, the end R + 1 s after appearing or at
// a tap (once), the emptying ring, and the background holding it all.
#include "screens/training/KVTrainingRestController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlayerTestWorld.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/media/Player.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace trainingscreens {
namespace {

using Names = std::vector<std::string>;

// Each call of rest() replaces the screen and its navigation, so one test can run several rests in
// turn. The dismissal count is not reset by rest(); a test that starts another rest must zero it
// first.
class KVTrainingRestControllerTest : public PlayerTest {
 protected:
  // Pushes a rest of `seconds` over a plain screen; the clock then reads the
  // seconds since it appeared.
  void rest(int64_t seconds) {
    screen = std::make_shared<KVTrainingRestController>();
    screen->restTime = seconds;
    screen->nextActionVideoName = "开合跳";
    screen->nextActionVideoPath = platform::Files::root() + "/workout/v2.mp4";
    // Counts each call instead of setting a flag, so an end that ran twice would show as 2.
    screen->restViewDismissCompletion([this] { ++dismissed; });
    navigation = world->showInNavigation(std::make_shared<KVBaseViewController>());
    // Both marks are taken before the push, because the countdown and the opening phrase start as
    // the screen appears.
    playedBefore = platform::media::Player::playedItems().size();
    openedAt = platform::Clock::current().monotonicSeconds();
    navigation->pushViewController(screen, false);
    world->settle();
  }
  std::string count() const { return screen->countLabel.lock()->text(); }
  bool shown() const { return navigation->topViewController() == screen; }

  std::shared_ptr<KVTrainingRestController> screen;
  int dismissed = 0;
};

TEST_F(KVTrainingRestControllerTest, ARestCountsDownFromItsAppearanceAndSpeaksOnlyTheLastFiveOfALongOne) {
  struct Case {
    int64_t seconds;
    Names said;  // after "休息一下吧"
  };
  // 3 and 6 lie on either side of the limit for speech. At 6 the rest is just long enough for the
  // first tick to speak "5", while 10 leaves silent ticks before it.
  const Case cases[] = {
      {3, {}},
      {6, {"5", "4", "3", "2", "1", "休息结束"}},
      {10, {"5", "4", "3", "2", "1", "休息结束"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    dismissed = 0;
    rest(c.seconds);
    EXPECT_EQ(screen->videoNameLabel.lock()->text(), "下一个动作：开合跳");
    EXPECT_EQ(count(), std::to_string(c.seconds - 1)) << "R − 1 at once";
    ASSERT_FALSE(heard().empty());
    EXPECT_EQ(heard().front().name, "休息一下吧");
    EXPECT_DOUBLE_EQ(heard().front().volume, 1);
    for (int64_t t = 1; t < c.seconds; ++t) {
      // The extra hundredth puts the clock just past the tick, so the label has already changed
      // when it is read.
      at(static_cast<double>(t) + 0.01);
      // For a rest of 6 the label starts at 5, reads 4 after one second and reaches 0, shown as
      // "Go", after five.
      const int64_t left = c.seconds - 1 - t;
      EXPECT_EQ(count(), left == 0 ? "Go" : std::to_string(left)) << t << " s in";
    }
    if (c.seconds == 6) EXPECT_EQ(heardSince(1).front(), "5") << "the first tick speaks 5";
    EXPECT_EQ(heardSince(1), c.said);
    auto ring = screen->circleProgressView.lock();
    // The ring is empty at R seconds, but the screen stays for one more second. For a rest of 6
    // the callback is expected at 7 s.
    at(static_cast<double>(c.seconds) + 0.01);
    EXPECT_NEAR(ring->progressLayer()->strokeStart(), 1, 1e-9) << "empty after the rest";
    EXPECT_EQ(ring->progress(), 0);
    EXPECT_TRUE(shown());
    EXPECT_EQ(dismissed, 0);
    at(static_cast<double>(c.seconds) + 1.01);
    EXPECT_EQ(dismissed, 1) << "R + 1 s after appearing";
    // The callback comes before the screen has left, so the pop gets another second before the
    // navigation and the preview player are checked.
    world->advance(1);
    EXPECT_FALSE(shown());
    EXPECT_FALSE(screen->videoPlayer) << "the preview let go";
  }
}

TEST_F(KVTrainingRestControllerTest, ATapEndsTheRestOnceEvenInItsLastSecond) {
  rest(10);
  at(3.5);
  screen->tapRestViewGestureRecognizerAction();
  EXPECT_EQ(dismissed, 1);
  // Runs well past 11 s, when the untapped rest would have ended by itself, to show that the tap
  // cancelled that end.
  world->advance(20);
  EXPECT_EQ(dismissed, 1);

  dismissed = 0;
  rest(2);
  // With a rest of 2, "Go" shows at 1 s and the automatic end is due at 3 s. The tap falls between
  // them, when that end is already near.
  at(2.5);  // after "Go", before the automatic end
  ASSERT_TRUE(world->driver().tap(screen->view()));
  world->advance(3);
  EXPECT_EQ(dismissed, 1) << "the next action is prepared once";
}

TEST_F(KVTrainingRestControllerTest, TheBackgroundHoldsTheCountdownAndTheRingAndReturningTicksAtOnce) {
  rest(10);
  // Ticks at 1 s and 2 s have taken the label from 9 to 7, and the next one is half a second away.
  at(2.5);
  EXPECT_EQ(count(), "7");
  auto ring = screen->circleProgressView.lock();
  base::NotificationCenter::defaultCenter().postNotificationName(
      platform::ui::kApplicationDidEnterBackgroundNotification);
  world->settle();
  // Read once the move to the background has settled, as the fixed value that the ring must still
  // have at 60 s.
  const double taken = ring->progressLayer()->strokeStart();
  at(60);
  EXPECT_EQ(count(), "7");
  EXPECT_EQ(ring->progressLayer()->strokeStart(), taken);
  base::NotificationCenter::defaultCenter().postNotificationName(platform::ui::kApplicationDidBecomeActiveNotification);
  world->settle();
  EXPECT_EQ(count(), "6") << "one tick at once";
  // Returning at 60 s ticks at once to 6, and six further ticks bring "Go" at 66 s. The tick at 67
  // s starts the last second, so the end comes at 68 s.
  at(60 + 6.01);
  EXPECT_EQ(count(), "Go");
  at(60 + 7.9);
  EXPECT_EQ(dismissed, 0);
  at(60 + 8.01);
  EXPECT_EQ(dismissed, 1) << "the tick after \"Go\", and a second";
  EXPECT_NEAR(ring->progressLayer()->strokeStart(), 1, 1e-9) << "the ring's own time held too";
}

TEST_F(KVTrainingRestControllerTest, ANegativeRestEndsASecondAfterTheFirstTick) {
  rest(-4);
  // A negative value is shown as it stands, not lowered by one as in the longer rests above.
  EXPECT_EQ(count(), "-4");
  at(0.9);
  EXPECT_EQ(dismissed, 0);
  at(1.01);
  EXPECT_EQ(dismissed, 1);
  // Index 1 skips the opening phrase: neither numbers nor the closing phrase follow it.
  EXPECT_TRUE(heardSince(1).empty());
}

}  // namespace
}  // namespace trainingscreens
