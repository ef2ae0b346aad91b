/*
 * Checks the step counter of a run against simulated motion services and a clock that the tests
 * move forward. A query returns the count known at that moment and updates it when the answer
 * arrives, so answers may come late, out of order or not at all, and the count must not fall. Live
 * updates raise the same count. System version 7 uses a step counter with its own update rule,
 * while newer versions use the pedometer, which can also report distance.
 */
#include "sport/KVSportDeviceStepCounter.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Dispatch.h"
#include "platform/motion/SimulatedMotion.h"
#include "support/TestSupport.h"

namespace {

using platform::motion::QueryAnswer;
using platform::motion::SimulatedMotionServices;

class KVSportDeviceStepCounterTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::motion::MotionServices::install(services_); }
  void TearDown() override {
    // Pending answers are delivered while the simulated services are still installed; removing
    // them first would leave that work to run without them.
    platform::runUntilIdle();
    platform::motion::MotionServices::install(nullptr);
  }

  base::Date now() const { return platform::Clock::current().now(); }

  std::shared_ptr<SimulatedMotionServices> services_ = SimulatedMotionServices::create();
};

TEST_F(KVSportDeviceStepCounterTest, TheCountNeverFallsWhateverOrderAnswersArriveIn) {
  KVSportDeviceStepCounter counter;
  counter.startConfiguration();
  EXPECT_EQ(counter.queryStepCount(), 0);
  services_->walk(now(), 120, 2.8);
  // Answers late and early, failed and never: a late answer carries the lower
  // count of its earlier end.
  const double latencies[] = {4.5, 0, 2.0, 0.3, 7.0, 0.1};
  std::vector<QueryAnswer> answers;
  for (int i = 0; i < 60; ++i) {
    QueryAnswer a;
    a.latency = latencies[i % 6];
    if (i % 7 == 3) a.kind = QueryAnswer::Kind::Fail;
    // Placed after the failure rule, so it wins where both match, as for i = 38.
    if (i % 11 == 5) a.kind = QueryAnswer::Kind::Never;
    answers.push_back(a);
  }
  services_->queueQueryAnswers(answers);
  int64_t previous = 0;
  for (int second = 1; second <= 60; ++second) {
    platform::runFor(1);
    const int64_t count = counter.queryStepCount();
    EXPECT_GE(count, previous) << "second " << second;
    previous = count;
  }
  platform::runFor(10);
  // At 59 s the walk has 59 x 2.8 = 165.2 steps, cut to 165. The answer is due at 66 s, inside the
  // extra 10 s run above.
  EXPECT_EQ(counter.numberOfSteps(), 165) << "the query of 59 s, answered 7 s late; the one of 60 s failed";
  // The 60 queries of the loop plus the one made before the answers were queued.
  EXPECT_EQ(services_->queries().size(), 61u);
  EXPECT_EQ(services_->queries().back(),
            (SimulatedMotionServices::QueryRecord{"pedometer", counter.startDate(),
                                                  counter.startDate().dateByAddingTimeInterval(60)}));
}

TEST_F(KVSportDeviceStepCounterTest, ErrorsLeaveTheCountAndReachTheHandler) {
  KVSportDeviceStepCounter counter;
  counter.startConfiguration();
  services_->walk(now(), 10, 2);
  platform::runFor(10);
  counter.queryStepCount();
  platform::runUntilIdle();
  ASSERT_EQ(counter.numberOfSteps(), 20);
  // Without these steps a failed query could not be told from a successful one, which would now
  // read 70 instead of 20.
  services_->addSteps(now(), 50);
  services_->setQueryAnswer({QueryAnswer::Kind::Fail});
  std::vector<std::optional<base::Error>> errors;
  counter.queryStepCountStartingFromToWithHandler(
      counter.startDate(), now().dateByAddingTimeInterval(1),
      [&errors](const std::shared_ptr<KVSportDeviceStepItem>&, const std::optional<base::Error>& e) {
        errors.push_back(e);
      });
  counter.queryStepCount();
  platform::runUntilIdle();
  // Two queries failed but one error is collected, because queryStepCount() has no handler to pass
  // it to and just keeps the count.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->code, platform::motion::kErrorQueryFailed);
  EXPECT_EQ(counter.numberOfSteps(), 20);

  // Answers succeed again from here on, so the unavailable step counting alone must keep the count
  // at 20.
  services_->setQueryAnswer({});
  services_->setStepCountingAvailable(false);
  counter.queryStepCount();
  platform::runUntilIdle();
  EXPECT_EQ(counter.numberOfSteps(), 20);
}

TEST_F(KVSportDeviceStepCounterTest, LiveUpdatesRaiseTheCountUntilStopped) {
  KVSportDeviceStepCounter counter;
  counter.startConfiguration();
  services_->walk(now(), 30, 3);
  counter.startStepCountingUpdates();
  platform::runFor(10.5);
  // Ten whole seconds at 3 steps give 30; the half second keeps the check away from the moment of
  // an update.
  EXPECT_EQ(counter.numberOfSteps(), 30);
  counter.stopStepCountingUpdates();
  platform::runFor(10);
  EXPECT_EQ(counter.numberOfSteps(), 30);
  counter.startStepCountingUpdates();  // resumes from the run's start date
  platform::runFor(1);
  // 21 whole seconds at 3 steps give 63, so the steps walked during the pause are included and not
  // lost.
  EXPECT_EQ(counter.numberOfSteps(), 63);
  EXPECT_EQ(services_->updateStarts(), 2);
}

TEST_F(KVSportDeviceStepCounterTest, OlderSystemsUseTheStepCounterOnTheCountersOwnQueue) {
  services_->setSystemMajorVersion(7);
  KVSportDeviceStepCounter counter;
  counter.startConfiguration();
  services_->walk(now(), 40, 2.5);
  std::vector<int64_t> updates;
  std::vector<std::string> labels;
  std::shared_ptr<KVSportDeviceStepItem> first;
  counter.startStepCountingUpdateOnWithHandler(
      25, [&](const std::shared_ptr<KVSportDeviceStepItem>& item, const std::optional<base::Error>& error) {
        ASSERT_FALSE(error);
        if (!first) first = item;
        // The item is reused and updated in place, so the test copies the number out in the
        // handler; keeping the pointers would show the last value three times.
        EXPECT_EQ(item, first) << "the same item each time";
        updates.push_back(*item->numberOfSteps);
        labels.push_back(platform::DispatchQueue::currentLabel());
        EXPECT_FALSE(item->distance);
      });
  platform::runFor(30.5);
  // At 2.5 steps a second, 25 more steps are reached every 10 s, giving three updates in 30.5 s.
  EXPECT_EQ(updates, (std::vector<int64_t>{25, 50, 75}));
  EXPECT_EQ(labels[0], "KVSportDeviceStepCounter");
  EXPECT_EQ(first->startDate, counter.startDate());
  counter.stopStepCountingUpdates();

  // The run's live updates ask for an update every 2^31 - 1 steps: only the
  // queries raise the count.
  counter.startStepCountingUpdates();
  platform::runFor(5);
  // The updates up to 75 went to the handler above and did not touch the counter's own count,
  // which is still 0.
  EXPECT_EQ(counter.numberOfSteps(), 0);
  counter.queryStepCount();
  platform::runUntilIdle();
  // 35 whole seconds at 2.5 steps make 87.5, cut to 87.
  EXPECT_EQ(counter.numberOfSteps(), 87);
  EXPECT_EQ(services_->queries().back().kind, "stepCounter");
}

TEST_F(KVSportDeviceStepCounterTest, AvailabilityFollowsTheSystemVersion) {
  struct Case {
    int system;
    bool steps;
    bool distance;
    bool expectSteps;
    bool expectDistance;
  };
  // On version 7 distance stays unavailable even when the service offers it. From 8 on, steps and
  // distance follow the service independently, as the last two rows show.
  const Case cases[] = {
      {7, true, true, true, false},   {7, false, true, false, false}, {8, true, true, true, true},
      {17, true, false, true, false}, {17, false, true, false, true},
  };
  for (const Case& c : cases) {
    services_->setSystemMajorVersion(c.system);
    services_->setStepCountingAvailable(c.steps);
    services_->setDistanceAvailable(c.distance);
    EXPECT_EQ(KVSportDeviceStepCounter::isStepCountingAvailable(), c.expectSteps) << c.system;
    EXPECT_EQ(KVSportDeviceStepCounter::isDistanceAvailable(), c.expectDistance) << c.system;
  }
}

TEST_F(KVSportDeviceStepCounterTest, AnItemDescribesItselfAndCopiesPedometerData) {
  KVSportDeviceStepItem item;
  // The end date carries half a second, which the printed text drops: 60.5 s after the start reads
  // 00:01:00.
  item.updateWithPedometerData({base::Date{1772409600}, base::Date{1772409660.5}, 120, 84.5});
  EXPECT_EQ(item.description(),
            "\nstartDate:2026-03-02 00:00:00 +0000\nendDate:2026-03-02 00:01:00 +0000\nnumberOfSteps:120\n"
            "distance:84.5\n");
  // With nothing but a step count set, the dates print as the start of 1970 and the distance as
  // (null), so describing a partly filled item has to work.
  KVSportDeviceStepItem older;
  older.numberOfSteps = 7;
  EXPECT_EQ(older.description(),
            "\nstartDate:1970-01-01 00:00:00 +0000\nendDate:1970-01-01 00:00:00 +0000\nnumberOfSteps:7\n"
            "distance:(null)\n");
}

}  // namespace
