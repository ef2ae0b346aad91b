/*
 * Checks when a watchdog calls its callback and how feeding, killing and releasing it change that.
 * The recorder notes the number of calls, the value passed and the virtual time of death, and the
 * tests move time forward with runFor before reading them.
 */
#include "ble/core/BLEWatchDog.h"

#include <atomic>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace {

using platform::runFor;
using tarlin::test::VirtualStopwatch;

class BLEWatchDogTest : public ::testing::Test {
 protected:
  // The returned function holds a plain pointer to the fixture, so a dog must not outlive its
  // test.
  std::function<void(bool)> recorder() {
    return [this](bool value) {
      calls_++;
      lastValue_ = value;
      deathAt_ = watch_.elapsed();
    };
  }

  VirtualStopwatch watch_;
  std::atomic<int> calls_{0};
  std::atomic<bool> lastValue_{false};
  std::atomic<double> deathAt_{-1};
};

TEST_F(BLEWatchDogTest, DiesAtTheFirstCheckThatFindsTheLastFeedATimeoutOld) {
  auto dog = BLEWatchDog::startDogWithTimeoutCallback(10, recorder());
  EXPECT_EQ(dog->status(), BLEWatchDog::kRunning);
  runFor(5);
  dog->feedDog();
  // Time is now 19.9. The last feed was at 5, but silence is judged only at the checks, at 10 and
  // 20, so death comes at 20 and not at 15.
  runFor(14.9);  // the check at 10 s found 5 s of silence
  EXPECT_EQ(calls_, 0);
  EXPECT_EQ(dog->status(), BLEWatchDog::kRunning);
  runFor(0.2);
  EXPECT_EQ(calls_, 1);
  EXPECT_TRUE(lastValue_);
  EXPECT_EQ(deathAt_, 20);
  EXPECT_EQ(dog->status(), BLEWatchDog::kDead);
  runFor(60);
  EXPECT_EQ(calls_, 1);
}

TEST_F(BLEWatchDogTest, SteadyFeedingKeepsItAliveAndAKilledDogNeverCalls) {
  auto dog = BLEWatchDog::startDogWithTimeoutCallback(10, recorder());
  for (int i = 0; i < 60; ++i) {
    runFor(1);
    dog->feedDog();
  }
  EXPECT_EQ(calls_, 0);
  dog->killDog();
  runFor(30);
  EXPECT_EQ(calls_, 0);
  EXPECT_FALSE(dog->hasCallback());
  EXPECT_FALSE(dog->lastFeedTime().has_value());
  // A killed dog cannot be revived by feeding, unlike a dead one.
  dog->feedDog();  // only logged
  EXPECT_EQ(dog->status(), BLEWatchDog::kKilled);
}

TEST_F(BLEWatchDogTest, FeedingADeadDogStartsItAgain) {
  auto dog = BLEWatchDog::startDogWithTimeoutCallback(3, recorder());
  runFor(6.5);
  ASSERT_EQ(calls_, 1);
  dog->feedDog();
  EXPECT_EQ(dog->status(), BLEWatchDog::kRunning);
  runFor(3.1);
  EXPECT_EQ(calls_, 2);
  // The feed at 6.5 restarts the timing, so the check falls at 6.5 + 3 = 9.5. Silence exactly as
  // long as the timeout already counts as too long.
  EXPECT_EQ(deathAt_, 9.5);
}

TEST_F(BLEWatchDogTest, NewDogWaitsForItsFirstFeed) {
  auto dog = BLEWatchDog::initWithTimeoutCallback(2, recorder());
  EXPECT_EQ(dog->status(), BLEWatchDog::kNew);
  runFor(10);
  EXPECT_EQ(calls_, 0);
  dog->checkDogStatus();  // only logs
  EXPECT_EQ(dog->status(), BLEWatchDog::kNew);
}

TEST_F(BLEWatchDogTest, ADogNobodyHoldsStopsSilently) {
  // The returned pointer is dropped at once, so the dog is gone before its first check; a pending
  // check must not keep it alive.
  BLEWatchDog::startDogWithTimeoutCallback(2, recorder());
  runFor(10);
  EXPECT_EQ(calls_, 0);
}

}  // namespace
