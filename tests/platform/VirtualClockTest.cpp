/*
 * Checks the virtual clock that dispatch queues, sleeps and timers share in tests. Work runs on
 * real threads, but time stands still while any of it is busy and jumps to the next due moment
 * once everything waits, so a minute passes at once and times can be compared exactly. The main
 * thread drives it by waiting on an event or by calling runFor, runUntilIdle or advance. Blocks
 * capture the test's locals by reference, so a test must see its work finished before it returns.
 */
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

using tarlin::test::virtualClock;

using tarlin::test::VirtualStopwatch;

// What fired, and when, since the timeline was made.
class Timeline {
 public:
  // Called from several queues' threads. The time is read under the lock, so entries stand in the
  // order of their times.
  void note(std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.emplace_back(std::move(what), watch_.elapsed());
  }
  // Gives out a copy, so a test can compare it while queues may still be noting.
  std::vector<std::pair<std::string, double>> entries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }

 private:
  const VirtualStopwatch watch_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, double>> entries_;
};

class VirtualClockTest : public ::testing::Test {
 protected:
  double elapsed() const { return watch_.elapsed(); }

  // The framework makes a new fixture for each test, so elapsed() counts from just before the
  // test's body.
  const VirtualStopwatch watch_;
};

using Entries = std::vector<std::pair<std::string, double>>;

TEST_F(VirtualClockTest, SixtySecondTimerFiresAtExactlySixtySecondsWithoutWaiting) {
  auto queue = DispatchQueue::create("queue.keepalive");
  Event fired;
  double firedAt = 0;
  base::Date wallAt;
  queue->after(60, [&] {
    firedAt = elapsed();
    wallAt = Clock::current().now();
    fired.set();
  });

  // The main thread waiting here is what leaves everything idle and lets the clock jump to 60. The
  // block sets the event last, so both times are written when the wait ends.
  fired.wait();

  EXPECT_EQ(firedAt, 60);
  EXPECT_EQ(wallAt.timeIntervalSinceDate(tarlin::test::kStartDate), 60);
}

TEST_F(VirtualClockTest, TwoThreadsSleepingInTurnAddUpTheirSleeps) {
  auto a = DispatchQueue::create("a");
  auto b = DispatchQueue::create("b");
  // The semaphores pass the turn to and fro, so the two sleeps never overlap: a ends its first at
  // 1, b then sleeps until 2, a until 3, and so on to 6.
  Semaphore toA, toB;
  Event done;
  Timeline timeline;
  a->async([&] {
    for (int i = 0; i < 3; ++i) {
      Clock::current().sleepFor(1);
      timeline.note("a");
      toB.signal();
      toA.wait();
    }
    // Reached only after b's third signal, which follows its last note, so the timeline is
    // complete when done is set.
    done.set();
  });
  b->async([&] {
    for (int i = 0; i < 3; ++i) {
      toB.wait();
      Clock::current().sleepFor(1);
      timeline.note("b");
      toA.signal();
    }
  });

  done.wait();

  EXPECT_EQ(timeline.entries(), (Entries{{"a", 1}, {"b", 2}, {"a", 3}, {"b", 4}, {"a", 5}, {"b", 6}}));
}

TEST_F(VirtualClockTest, QueuePollingEveryTenthOfASecondSeesFlagFlippedAfterTenSeconds) {
  auto poller = DispatchQueue::create("poller");
  auto flipper = DispatchQueue::create("flipper");
  std::atomic<bool> flag{false};
  int polls = 0;
  double seenAt = 0;
  Event done;
  poller->async([&] {
    // The sleep inside the loop is what lets time move on towards the flip; a bare loop would keep
    // its thread busy at one instant.
    while (!flag) {
      Clock::current().sleepFor(0.1);
      ++polls;
    }
    seenAt = elapsed();
    done.set();
  });
  flipper->after(10, [&] { flag = true; });

  done.wait();

  // The poll just after the flip sees it: at 10 s or one poll later, as the
  // summed tenths round.
  EXPECT_GE(seenAt, 10 - 1e-9);
  EXPECT_LE(seenAt, 10.1 + 1e-9);
  EXPECT_GE(polls, 100);
  EXPECT_LE(polls, 101);
}

TEST_F(VirtualClockTest, ExternalWorkInFlightHoldsTimeStill) {
  auto worker = DispatchQueue::create("worker");
  auto timers = DispatchQueue::create("timers");
  Event timerFired;
  double timerAt = 0;
  timers->after(10, [&] {
    timerAt = elapsed();
    timerFired.set();
  });
  // While this object lives, the clock must count work it cannot see as still running. It sits in
  // a unique_ptr so that the outside thread can end it at a moment of its choosing.
  auto inFlight = std::make_unique<ExternalWork>();
  std::promise<void> started;
  double seenByOutside = -1;
  std::thread outside([&, begun = started.get_future()]() mutable {
    begun.wait();
    // Give a wrongly moving clock every chance to move before looking.
    double first = virtualClock().monotonicSeconds();
    for (int i = 0; i < 20000 && virtualClock().monotonicSeconds() == first; ++i) std::this_thread::yield();
    // Must be read before the reset below: once the work is released, the clock is free to jump to
    // the timer at 10.
    seenByOutside = elapsed();
    inFlight.reset();
  });
  worker->async([&] { started.set_value(); });

  timerFired.wait();
  // The thread is joined before the locals it writes are read or go out of scope.
  outside.join();

  EXPECT_EQ(seenByOutside, 0);
  EXPECT_EQ(timerAt, 10);
}

TEST_F(VirtualClockTest, TimersFireInTimeOrderAndTiesInTheOrderSet) {
  auto q1 = DispatchQueue::create("q1");
  auto q2 = DispatchQueue::create("q2");
  Timeline timeline;
  q1->after(3, [&] { timeline.note("A"); });
  q1->after(1, [&] { timeline.note("B"); });
  q1->after(2, [&] { timeline.note("C"); });
  // C and D share a queue and an instant, so the order in which they were set decides between
  // them.
  q1->after(2, [&] { timeline.note("D"); });
  q2->after(2.5, [&] { timeline.note("E"); });
  mainQueue().after(1.5, [&] { timeline.note("M"); });

  runFor(5);

  EXPECT_EQ(timeline.entries(), (Entries{{"B", 1}, {"M", 1.5}, {"C", 2}, {"D", 2}, {"E", 2.5}, {"A", 3}}));
  EXPECT_EQ(elapsed(), 5);
}

// Timers of several queues due at one instant run one queue at a time, in the
// order the queues came to wait for them: what they make of shared state
// comes out the same on every run.
TEST_F(VirtualClockTest, TimersOfSeveralQueuesDueAtOneInstantRunInTheOrderTheirQueuesWaited) {
  constexpr int kQueues = 6;
  constexpr int kRounds = 10;
  std::vector<std::shared_ptr<DispatchQueue>> queues;
  for (int i = 0; i < kQueues; ++i) queues.push_back(DispatchQueue::create("tie." + std::to_string(i)));
  std::mutex mutex;  // guards order
  std::string order, expected;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kQueues; ++i) {
      // The index is captured by value, since the loop has moved on when the timer fires. The rest
      // is shared by reference.
      queues[i]->after(1, [&, i] {
        // Threads woken together would overtake each other here.
        for (int spin = 0; spin < 100; ++spin) std::this_thread::yield();
        std::lock_guard<std::mutex> lock(mutex);
        order += char('a' + i);
      });
      runUntilIdle();  // this queue waits for its timer before the next is set
      expected += char('a' + i);
    }
    // Brings the six timers due together; a round adds "abcdef" to the order, so ten rounds make
    // 60 letters.
    runFor(1);
  }
  EXPECT_EQ(order, expected);
}

TEST_F(VirtualClockTest, RunUntilIdleSettlesTheWorldWithoutMovingTime) {
  auto q1 = DispatchQueue::create("q1");
  auto q2 = DispatchQueue::create("q2");
  bool chainDone = false;
  bool timerFired = false;
  q1->after(5, [&] { timerFired = true; });
  // The chain goes from q1 to q2 to the main queue. The main thread has to run its own queue's
  // blocks while it waits for the others, or the last link would never run.
  q1->async([&] { q2->async([&] { mainQueue().async([&] { chainDone = isMainThread(); }); }); });

  runUntilIdle();

  EXPECT_TRUE(chainDone);
  EXPECT_FALSE(timerFired);
  EXPECT_EQ(elapsed(), 0);

  runFor(5);
  EXPECT_TRUE(timerFired);
}

TEST_F(VirtualClockTest, RunForFiresEverythingDueUpToItsEndAndNothingLater) {
  auto queue = DispatchQueue::create("q");
  Timeline timeline;
  mainQueue().after(5, [&] { timeline.note("main 5"); });
  queue->after(10, [&] { timeline.note("queue 10"); });
  queue->after(15, [&] { timeline.note("queue 15"); });
  // Set once runFor waits: due at its very end, after the main thread came to wait.
  auto other = DispatchQueue::create("other");
  other->after(5, [&] { other->after(5, [&] { timeline.note("other 10"); }); });

  runFor(10);
  EXPECT_EQ(timeline.entries(), (Entries{{"main 5", 5}, {"queue 10", 10}, {"other 10", 10}}));
  EXPECT_EQ(elapsed(), 10);

  // Goes on from 10, so it ends at 15, and a timer due exactly at the end still fires.
  runFor(5);
  EXPECT_EQ(timeline.entries().back(), (std::pair<std::string, double>{"queue 15", 15}));
}

TEST_F(VirtualClockTest, RepeatingTimerFiresOncePerPeriod) {
  auto queue = DispatchQueue::create("queue.band");
  Timeline timeline;
  std::function<void()> tick = [&] {
    timeline.note("tick");
    queue->after(1, tick);
  };
  queue->after(1, tick);

  // Ends halfway between two ticks, with the fifth done and the one due at 6 still pending.
  runFor(5.5);
  // Lets the queue go while tick and the timeline, which the pending block refers to, are still
  // alive. Left to the end of the scope, the queue would be destroyed after them.
  queue.reset();

  EXPECT_EQ(timeline.entries(), (Entries{{"tick", 1}, {"tick", 2}, {"tick", 3}, {"tick", 4}, {"tick", 5}}));
}

TEST_F(VirtualClockTest, AdvanceJumpsOnceAndWakesEverythingDue) {
  auto queue = DispatchQueue::create("q");
  Timeline timeline;
  queue->after(4, [&] { timeline.note("4"); });
  queue->after(2, [&] { timeline.note("2"); });
  queue->after(20, [&] { timeline.note("20"); });

  // Moves from 0 to 5 in one step, so both timers note 5, though still in the order they were due.
  // With runFor they would have noted 2 and 4.
  virtualClock().advance(5);
  runUntilIdle();

  EXPECT_EQ(timeline.entries(), (Entries{{"2", 5}, {"4", 5}}));
  EXPECT_EQ(elapsed(), 5);
}

TEST_F(VirtualClockTest, SetNowMovesWallTimeOnly) {
  auto queue = DispatchQueue::create("q");
  bool fired = false;
  queue->after(1, [&] { fired = true; });

  // Sets the wall clock an hour ahead. The timer due in one second stays pending, because timers
  // follow the monotonic time.
  virtualClock().setNow(tarlin::test::kStartDate.dateByAddingTimeInterval(3600));
  runUntilIdle();

  EXPECT_EQ(Clock::current().now().timeIntervalSinceDate(tarlin::test::kStartDate), 3600);
  EXPECT_EQ(elapsed(), 0);
  EXPECT_FALSE(fired);
}

TEST_F(VirtualClockTest, MainThreadSleepMovesTimeByItsLength) {
  // Sleeps of zero or less return without moving the clock.
  Clock::current().sleepFor(0);
  Clock::current().sleepFor(-1);
  EXPECT_EQ(elapsed(), 0);

  Clock::current().sleepFor(2.5);
  EXPECT_EQ(elapsed(), 2.5);
}

}  // namespace
}  // namespace platform
