#include "platform/HandOverClock.h"

#include <memory>
#include <mutex>
#include <thread>

#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "platform/detail/World.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

constexpr double kHour = 3600;
// Only a failure waits this long: the waits below end at once or in a millisecond.
constexpr double kFailureSeconds = 20;

// Each test installs a hand-over clock and puts the test's virtual clock back.
class HandOverClockTest : public ::testing::Test {
 protected:
  std::shared_ptr<HandOverClock> install(double wallOffsetFromMachine) {
    auto clock =
        std::make_shared<HandOverClock>(base::Date{RealClock().now().secondsSince1970 + wallOffsetFromMachine});
    Clock::install(clock);
    return clock;
  }
  void TearDown() override {
    Clock::install(std::shared_ptr<Clock>(std::shared_ptr<Clock>{}, &tarlin::test::virtualClock()));
  }
};

TEST_F(HandOverClockTest, BeforeTheHandOverAnHourLongTimerFiresWithoutWaiting) {
  auto clock = install(-2 * kHour);
  const base::Date start = clock->now();
  auto queue = DispatchQueue::create("queue.hour");
  Event fired;
  double firedAt = 0;
  queue->after(kHour, [&] {
    firedAt = clock->monotonicSeconds();
    fired.set();
  });
  ASSERT_TRUE(fired.waitFor(2 * kHour));
  EXPECT_EQ(firedAt, kHour);
  EXPECT_EQ(clock->now().timeIntervalSinceDate(start), kHour);
  EXPECT_FALSE(clock->handedOver());
}

// Monotonic time goes on from where virtual time stood, so a timer set before
// the hand-over keeps its place; wall time becomes the machine's.
TEST_F(HandOverClockTest, AtTheHandOverMonotonicTimeGoesOnAndWallTimeCatchesUpWithTheMachine) {
  auto clock = install(-2 * kHour);
  Clock::current().sleepFor(90);
  ASSERT_EQ(clock->monotonicSeconds(), 90);
  clock->handOver();
  EXPECT_TRUE(clock->handedOver());
  EXPECT_GE(clock->monotonicSeconds(), 90);
  EXPECT_LT(clock->monotonicSeconds(), 90 + 1);
  EXPECT_NEAR(clock->now().secondsSince1970, RealClock().now().secondsSince1970, 1);
  clock->handOver();  // a second hand-over changes nothing
  EXPECT_LT(clock->monotonicSeconds(), 90 + 1);
}

TEST_F(HandOverClockTest, WallTimeThatRanAheadOfTheMachineNeverGoesBack) {
  auto clock = install(kHour);
  const double before = clock->now().secondsSince1970;
  clock->handOver();
  EXPECT_GE(clock->now().secondsSince1970, before);
  EXPECT_LT(clock->now().secondsSince1970, before + 1);
}

// A queue waiting for its timer when virtual time stops being virtual counts
// the rest on the real clock: without a look at the clock again it would wait
// for a jump that never comes.
TEST_F(HandOverClockTest, ATimerPendingAtTheHandOverFiresOnTheRealClock) {
  auto clock = install(-kHour);
  auto queue = DispatchQueue::create("queue.pending");
  Event fired;
  queue->after(0.001, [&] { fired.set(); });
  // Virtual time stands still while this thread runs: the queue parks with
  // its deadline still ahead, and the hand-over comes once it has.
  auto parked = [] {
    detail::World& world = detail::World::instance();
    std::lock_guard<std::mutex> lock(world.mutex());
    return world.hasTimedWaiters();
  };
  const double giveUp = RealClock().monotonicSeconds() + kFailureSeconds;
  while (!parked() && RealClock().monotonicSeconds() < giveUp) std::this_thread::yield();
  ASSERT_TRUE(parked());
  clock->handOver();
  EXPECT_TRUE(fired.waitFor(kFailureSeconds));
  queue.reset();
}

// On the real clock a skip moves both times ahead and fires a minute's
// timer at once; before the hand-over it changes nothing.
TEST_F(HandOverClockTest, ASkipAfterTheHandOverFiresATimerThatWasAMinuteAway) {
  auto clock = install(-kHour);
  clock->skipAhead(kHour);
  EXPECT_EQ(clock->monotonicSeconds(), 0) << "virtual time moves on its own";
  clock->handOver();
  auto queue = DispatchQueue::create("queue.skipped");
  Event fired;
  const double wall = clock->now().secondsSince1970;
  const double monotonic = clock->monotonicSeconds();
  queue->after(60, [&] { fired.set(); });
  EXPECT_FALSE(fired.waitFor(0.05));
  clock->skipAhead(60);
  EXPECT_TRUE(fired.waitFor(kFailureSeconds)) << "fired without a minute's wait";
  EXPECT_NEAR(clock->monotonicSeconds() - monotonic, 60, 1);
  EXPECT_NEAR(clock->now().secondsSince1970 - wall, 60, 1);
  queue.reset();
}

}  // namespace
}  // namespace platform
