/*
 * Checks a queue of delayed workout steps by moving time with `runFor` and counting what ran. A
 * step comes due after `kStepDelay`; it runs then if the workout plays, and otherwise waits for
 * `resume`. `drop` clears what is queued or waiting but leaves the queue usable, while `stop` ends
 * it for good.
 */
#include "screens/training/detail/WorkoutSteps.h"

#include <gtest/gtest.h>

#include "platform/Dispatch.h"

namespace {

using screens::training::detail::WorkoutSteps;

// Steps queued on a workout that plays while `playing` says so, counted as they run.
struct WorkoutStepsTest : ::testing::Test {
  bool playing = true;
  int ran = 0;
  WorkoutSteps steps;

  void SetUp() override {
    // Reads the flag at the moment of asking, so a test can pause between queueing a step and its
    // coming due.
    steps.isPlaying = [this] { return playing; };
  }
  void queue() {
    steps.later([this] { ++ran; });
  }
};

TEST_F(WorkoutStepsTest, AStepRunsASecondLaterWhileTheWorkoutPlays) {
  queue();
  platform::runFor(WorkoutSteps::kStepDelay / 2);
  EXPECT_EQ(ran, 0) << "not before the second";
  // Half a delay and a whole one make 1.5, past the due time at 1.
  platform::runFor(WorkoutSteps::kStepDelay);
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(steps.hasPending());
}

TEST_F(WorkoutStepsTest, AStepDueWhilePausedWaitsForTheResumeAndRunsOnce) {
  queue();
  playing = false;
  platform::runFor(2 * WorkoutSteps::kStepDelay);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(steps.hasPending());
  playing = true;
  steps.resume();
  // The second resume finds nothing waiting, so the count stays at 1.
  steps.resume();
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(steps.hasPending());
}

TEST_F(WorkoutStepsTest, ANewActionDropsTheQueuedAndTheWaitingStepsButNotLaterOnes) {
  playing = false;
  queue();
  platform::runFor(2 * WorkoutSteps::kStepDelay);
  ASSERT_TRUE(steps.hasPending());
  playing = true;
  // Now one step is overdue and waiting while this one is still within its delay; `drop` has to
  // clear both kinds.
  queue();
  steps.drop();
  EXPECT_FALSE(steps.hasPending());
  platform::runFor(2 * WorkoutSteps::kStepDelay);
  steps.resume();
  EXPECT_EQ(ran, 0) << "both belonged to the action left behind";
  queue();
  platform::runFor(2 * WorkoutSteps::kStepDelay);
  EXPECT_EQ(ran, 1);
}

TEST_F(WorkoutStepsTest, NoStepRunsAfterTheStop) {
  queue();
  steps.stop();
  // Queued after the stop, so the test covers a step from either side of it.
  queue();
  platform::runFor(2 * WorkoutSteps::kStepDelay);
  steps.resume();
  EXPECT_EQ(ran, 0);
}

}  // namespace
