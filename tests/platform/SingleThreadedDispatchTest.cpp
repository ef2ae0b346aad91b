// The queues in single-threaded dispatch: the whole executable runs in it, so
// it is chosen before main, as a fuzz target chooses it before its first input.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

using tarlin::test::VirtualStopwatch;

const bool kChosen = [] {
  useSingleThreadedDispatch();
  return true;
}();

struct Step {
  std::string name;
  std::string label;
  bool mainThread = false;
  double at = 0;
};

// Records each step with where and when it ran.
class Steps {
 public:
  Steps() = default;
  void add(std::string name) {
    steps_.push_back({std::move(name), DispatchQueue::currentLabel(), isMainThread(), watch_.elapsed()});
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Step& s : steps_) out.push_back(s.name);
    return out;
  }
  const std::vector<Step>& all() const { return steps_; }

 private:
  VirtualStopwatch watch_;
  std::vector<Step> steps_;
};

TEST(SingleThreadedDispatchTest, ASerialQueueRunsItsWorkInOrderOnTheCallingThreadOnlyWhenPumped) {
  ASSERT_TRUE(kChosen && singleThreadedDispatch());
  auto queue = DispatchQueue::create("serial");
  const std::thread::id caller = std::this_thread::get_id();
  Steps steps;
  int inside = 0;
  bool overlapped = false, offThread = false, notCurrent = false;
  for (int i = 0; i < 50; ++i) {
    auto step = [&, i] {
      if (++inside > 1) overlapped = true;
      if (std::this_thread::get_id() != caller) offThread = true;
      if (!queue->isCurrent() || mainQueue().isCurrent()) notCurrent = true;
      steps.add(std::to_string(i));
      --inside;
    };
    if (i % 7 == 0) {
      queue->barrierAsync(step);
    } else {
      queue->async(step);
    }
  }
  EXPECT_TRUE(steps.all().empty());  // posting runs nothing

  runUntilIdle();
  ASSERT_EQ(steps.all().size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(steps.all()[i].name, std::to_string(i));
  EXPECT_EQ(steps.all().front().label, "serial");
  EXPECT_FALSE(steps.all().front().mainThread);
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(offThread);
  EXPECT_FALSE(notCurrent);
  EXPECT_TRUE(isMainThread());
  EXPECT_EQ(DispatchQueue::currentLabel(), "main");
}

// Work posted by work, on its own queue, another one, the pool and the main
// queue, runs in the order it was posted; a pool job that waits on a
// semaphore runs the work that signals it meanwhile.
TEST(SingleThreadedDispatchTest, WorkPostedByWorkRunsInTheOrderPosted) {
  auto a = DispatchQueue::create("a");
  auto b = DispatchQueue::create("b");
  Steps steps;
  Semaphore signalled;
  a->async([&] {
    steps.add("a1");
    b->async([&] { steps.add("b1"); });
    a->async([&] { steps.add("a2"); });
    globalAsync([&] {
      steps.add("pool waits");
      b->async([&] {
        steps.add("b2 signals");
        signalled.signal();
      });
      signalled.wait();
      steps.add("pool resumes");
      mainQueue().async([&] { steps.add("main"); });
    });
  });

  runUntilIdle();
  EXPECT_EQ(steps.names(),
            (std::vector<std::string>{"a1", "b1", "a2", "pool waits", "b2 signals", "pool resumes", "main"}));
  const std::vector<Step>& all = steps.all();
  EXPECT_EQ(all[3].label, "global");
  EXPECT_FALSE(all[3].mainThread);
  EXPECT_EQ(all[6].label, "main");
  EXPECT_TRUE(all[6].mainThread);
}

TEST(SingleThreadedDispatchTest, ADelayedTaskRunsAtItsInstantOnTheVirtualClock) {
  auto queue = DispatchQueue::create("timers");
  auto other = DispatchQueue::create("other");
  Steps steps;
  queue->after(5, [&] { steps.add("at 5"); });
  queue->after(2, [&] { steps.add("at 2"); });
  other->async([&] {
    // A sleep runs the timers due meanwhile, at their instants.
    Clock::current().sleepFor(3);
    steps.add("slept 3");
  });

  runUntilIdle();
  EXPECT_EQ(steps.names(), (std::vector<std::string>{"at 2", "slept 3"}));
  runFor(1.5);
  EXPECT_EQ(steps.names().size(), 2u);
  runFor(0.5);
  ASSERT_EQ(steps.names(), (std::vector<std::string>{"at 2", "slept 3", "at 5"}));
  EXPECT_EQ(steps.all()[0].at, 2);
  EXPECT_EQ(steps.all()[1].at, 3);
  EXPECT_EQ(steps.all()[2].at, 5);
}

// A thread of the world asleep meanwhile wakes at its own instant: time does
// not jump past it to the end of the main thread's sleep.
TEST(SingleThreadedDispatchTest, AThreadOfTheWorldAsleepMeanwhileWakesAtItsInstant) {
  auto queue = DispatchQueue::create("posted");
  Steps steps;
  std::thread sleeper = startParticipantThread([&] {
    Clock::current().sleepFor(1);
    queue->async([&] { steps.add("posted at 1"); });
  });
  Clock::current().sleepFor(3);
  steps.add("slept 3");
  sleeper.join();

  ASSERT_EQ(steps.names(), (std::vector<std::string>{"posted at 1", "slept 3"}));
  EXPECT_EQ(steps.all()[0].at, 1);
  EXPECT_EQ(steps.all()[0].label, "posted");
  EXPECT_EQ(steps.all()[1].at, 3);
}

TEST(SingleThreadedDispatchTest, ATimedWaitThatNothingSignalsTimesOutOnTheVirtualClock) {
  VirtualStopwatch watch;
  Semaphore never;
  Event unset;
  EXPECT_FALSE(never.waitFor(4));
  EXPECT_FALSE(unset.waitFor(1));
  EXPECT_EQ(watch.elapsed(), 5);
}

// The main thread's own code is main-queue work: a sync from it does not
// run main-queue work, however long it waits; a pump does.
TEST(SingleThreadedDispatchTest, SyncRunsThePendingWorkOfItsQueueFirstAndMainWorkWaitsForAPump) {
  auto queue = DispatchQueue::create("target");
  Steps steps;
  queue->async([&] { steps.add("posted before"); });
  mainQueue().async([&] { steps.add("main"); });
  queue->sync([&] {
    steps.add("sync");
    Clock::current().sleepFor(1);
  });
  EXPECT_EQ(steps.names(), (std::vector<std::string>{"posted before", "sync"}));
  EXPECT_EQ(steps.all()[1].label, "target");

  runUntilIdle();
  EXPECT_EQ(steps.names(), (std::vector<std::string>{"posted before", "sync", "main"}));
}

// The sign-in's pattern: a pool job started from the main thread waits on
// another queue, then reports through a sync onto the main queue.
TEST(SingleThreadedDispatchTest, APoolJobSyncsOntoTheMainQueueWhileTheMainThreadPumps) {
  auto session = DispatchQueue::create("session");
  Steps steps;
  globalAsync([&] {
    Semaphore answered;
    session->async([&] {
      steps.add("answer");
      answered.signal();
    });
    answered.wait();
    mainQueue().sync([&] { steps.add("report"); });
    steps.add("after report");
  });
  runUntilIdle();
  EXPECT_EQ(steps.names(), (std::vector<std::string>{"answer", "report", "after report"}));
  EXPECT_EQ(steps.all()[1].label, "main");
}

TEST(SingleThreadedDispatchTest, WorkFromAThreadOutsideTheWorldRunsAtTheNextPump) {
  auto queue = DispatchQueue::create("delivery");
  Steps steps;
  {
    ExternalWork inFlight;
    std::thread outside([&] { queue->async([&] { steps.add("delivered"); }); });
    outside.join();
  }
  runUntilIdle();
  EXPECT_EQ(steps.names(), (std::vector<std::string>{"delivered"}));
  EXPECT_EQ(steps.all()[0].label, "delivery");
}

TEST(SingleThreadedDispatchTest, AQueueDroppedByItsOwnWorkDropsWhatIsPending) {
  auto queue = DispatchQueue::create("self");
  std::weak_ptr<DispatchQueue> weak = queue;
  int ran = 0;
  auto holder = std::make_shared<std::shared_ptr<DispatchQueue>>(std::move(queue));
  (*holder)->async([&, holder] {
    ++ran;
    holder->reset();
  });
  weak.lock()->async([&] { ++ran; });
  weak.lock()->after(1, [&] { ++ran; });
  holder.reset();
  runFor(2);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(weak.expired());
}

TEST(SingleThreadedDispatchDeathTest, SyncOntoAQueueWaitingLowerOnTheStackIsRefused) {
  EXPECT_DEATH(
      {
        auto outer = DispatchQueue::create("queue.outer");
        auto inner = DispatchQueue::create("queue.inner");
        outer->async([&] { inner->sync([&] { outer->sync([] {}); }); });
        runUntilIdle();
      },
      "a wait on \"queue.inner\" that nothing left can end");
}

TEST(SingleThreadedDispatchDeathTest, SyncOnItsOwnQueueIsRefused) {
  EXPECT_DEATH(
      {
        auto queue = DispatchQueue::create("queue.self");
        queue->sync([&] { queue->sync([] {}); });
      },
      "sync called on its own queue \"queue.self\"");
}

TEST(SingleThreadedDispatchDeathTest, TheModeIsChosenOnce) { EXPECT_DEATH(useSingleThreadedDispatch(), "chosen once"); }

}  // namespace
}  // namespace platform
