/*
 * Checks the simulated step history and the pedometer built on it. Steps are laid out on the
 * virtual clock's timeline, past or future, and become countable when the clock reaches them.
 * Queries and live updates read that same history, and their handlers run on a separate queue, so
 * the tests guard their results with a mutex and look at them after runFor().
 */
#include "platform/motion/SimulatedMotion.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace {

using namespace platform::motion;

class SimulatedMotionTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::runUntilIdle(); }
  // Dates must come from the simulated clock, or they would not line up with what runFor()
  // advances.
  base::Date now() const { return platform::Clock::current().now(); }
  std::shared_ptr<SimulatedMotionServices> services_ = SimulatedMotionServices::create();
};

TEST_F(SimulatedMotionTest, TheHistoryCountsStepsOnceTheClockHasReachedThem) {
  const base::Date start = now();
  // At 1.5 steps a second, 4 s give 6 steps and the full 10 s give 15. The 100 steps lie 5 s in
  // the past and count at once, but outside the walk's range.
  services_->walk(start, 10, 1.5);
  services_->addSteps(start.dateByAddingTimeInterval(-5), 100);
  EXPECT_EQ(services_->stepsBetween(start, start.dateByAddingTimeInterval(10)), 0) << "nothing walked yet";
  platform::runFor(4);
  EXPECT_EQ(services_->stepsBetween(start, start.dateByAddingTimeInterval(10)), 6);
  EXPECT_EQ(services_->stepsBetween(start.dateByAddingTimeInterval(-10), start), 100);
  platform::runFor(10);
  EXPECT_EQ(services_->stepsBetween(start, now()), 15);
}

TEST_F(SimulatedMotionTest, QueriesAreRecordedAndAnsweredAsScripted) {
  services_->walk(now(), 20, 2);
  platform::runFor(20);
  auto pedometer = services_->makePedometer();
  // Answers are used up in the order of the queries: the first gets none, the second comes after 3
  // s, and the third finds the script empty and is answered immediately.
  services_->queueQueryAnswers({{QueryAnswer::Kind::Never}, {QueryAnswer::Kind::Answer, 3.0}});
  struct Reply {
    double at;
    std::optional<PedometerData> data;
    std::optional<base::Error> error;
  };
  std::vector<Reply> replies;
  std::mutex mutex;
  tarlin::test::VirtualStopwatch watch;
  const base::Date from = now().dateByAddingTimeInterval(-20);
  for (int i = 0; i < 3; ++i) {
    pedometer->queryPedometerDataFromDateToDate(
        from, now(), [&](const std::optional<PedometerData>& d, const std::optional<base::Error>& e) {
          EXPECT_EQ(platform::DispatchQueue::currentLabel(), "motion.pedometer");
          std::lock_guard lock(mutex);
          replies.push_back({watch.elapsed(), d, e});
        });
  }
  // Availability is judged when a query is made. The three already asked keep their outcome; the
  // fourth gets an error.
  services_->setStepCountingAvailable(false);
  pedometer->queryPedometerDataFromDateToDate(
      from, now(), [&](const std::optional<PedometerData>& d, const std::optional<base::Error>& e) {
        std::lock_guard lock(mutex);
        replies.push_back({watch.elapsed(), d, e});
      });
  platform::runFor(10);
  ASSERT_EQ(replies.size(), 3u) << "the first query is never answered";
  ASSERT_TRUE(replies[0].data);
  EXPECT_EQ(replies[0].at, 0);
  EXPECT_EQ(replies[0].data->numberOfSteps, 40);
  // 20 s at 2 steps a second make 40 steps, and 28.0 for them means 0.7 a step.
  EXPECT_EQ(replies[0].data->distance, 28.0);
  ASSERT_TRUE(replies[1].error);
  EXPECT_EQ(replies[1].error->code, kErrorNotAvailable) << "asked while step counting was off";
  EXPECT_EQ(replies[2].at, 3) << "the late answer";
  EXPECT_TRUE(replies[2].data);
  // The log includes the unanswered query and the refused one.
  EXPECT_EQ(services_->queries().size(), 4u);
  EXPECT_EQ(services_->queries()[0].from, from);
}

TEST_F(SimulatedMotionTest, PedometerUpdatesComeWhenTheCountChanges) {
  auto pedometer = services_->makePedometer();
  const base::Date start = now();
  services_->addSteps(start.dateByAddingTimeInterval(2), 5);
  services_->addSteps(start.dateByAddingTimeInterval(6), 7);
  std::vector<int64_t> counts;
  std::mutex mutex;
  pedometer->startPedometerUpdatesFromDate(
      start, [&](const std::optional<PedometerData>& d, const std::optional<base::Error>&) {
        std::lock_guard lock(mutex);
        counts.push_back(d->numberOfSteps);
      });
  platform::runFor(10);
  pedometer->stopPedometerUpdates();
  services_->addSteps(now().dateByAddingTimeInterval(1), 3);
  platform::runFor(5);
  // Values are totals since the start date, not increments: 0 at once, 5 after 2 s, then 5 + 7 =
  // 12 after 6 s. The 3 steps added after the stop bring no update.
  EXPECT_EQ(counts, (std::vector<int64_t>{0, 5, 12}));
}

}  // namespace
