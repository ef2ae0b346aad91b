/*
 * Exercises serial queues, the global pool, the lazily made queue and the main loop: order,
 * waiting, timers, current-queue queries and destruction. The tests run on the test world's
 * virtual clock, except for one that installs the machine's clock and puts the virtual one back at
 * its end. Much of the posted work captures locals by reference, so a test has to wait for that
 * work, or destroy its queue, before it returns. Events and semaphores fix the order between
 * threads where the outcome depends on it.
 */
#include <pthread.h>
#include <time.h>

#include <atomic>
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

TEST(DispatchQueueTest, RunsWorkOneAtATimeInTheOrderPosted) {
  auto queue = DispatchQueue::create("serial");
  std::vector<int> order;
  // Atomic because it has to count correctly in the very case the test looks for, two steps
  // running at once.
  std::atomic<int> inside{0};
  bool overlapped = false;
  bool offQueue = false;
  for (int i = 0; i < 500; ++i) {
    auto step = [&, i] {
      if (++inside > 1) overlapped = true;
      if (!queue->isCurrent()) offQueue = true;
      order.push_back(i);
      --inside;
    };
    // Steps 0, 7, 14 and so on go in as barriers, which must keep their place among the ordinary
    // ones on a serial queue.
    if (i % 7 == 0) {
      queue->barrierAsync(step);
    } else {
      queue->async(step);
    }
  }
  // The empty sync queues up behind the 500 steps, so once it returns they have all run and the
  // plain variables can be read.
  queue->sync([] {});

  ASSERT_EQ(order.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(offQueue);
}

TEST(DispatchQueueTest, SyncFromAnotherQueueRunsOnTheTargetAndReturnsAfterIt) {
  auto caller = DispatchQueue::create("caller");
  auto target = DispatchQueue::create("target");
  std::string labelInside, labelAfter;
  int value = 0;
  int seenAfter = 0;
  Event done;
  caller->async([&] {
    target->sync([&] {
      labelInside = DispatchQueue::currentLabel();
      // The pause separates entering the work from storing the value; a sync that returned early
      // would leave seenAfter at 0.
      Clock::current().sleepFor(1);
      value = 42;
    });
    seenAfter = value;
    labelAfter = DispatchQueue::currentLabel();
    done.set();
  });
  done.wait();

  EXPECT_EQ(labelInside, "target");
  EXPECT_EQ(seenAfter, 42);
  EXPECT_EQ(labelAfter, "caller");
}

TEST(DispatchQueueTest, SyncCountsTheWaitingCallerAsIdleSoTimeMoves) {
  auto target = DispatchQueue::create("target");
  VirtualStopwatch watch;
  bool ran = false;

  target->sync([&] {
    Clock::current().sleepFor(3);
    ran = true;
  });

  EXPECT_TRUE(ran);
  EXPECT_EQ(watch.elapsed(), 3);
}

TEST(DispatchQueueTest, CurrentLabelAndIsCurrentNameTheRunningQueue) {
  auto band = DispatchQueue::create("queue.band");
  struct Seen {
    std::string label;
    bool bandIsCurrent = false;
    bool mainIsCurrent = false;
  };
  // Evaluated on whichever thread calls it, so the same lambda gives the view from each place it
  // is run.
  auto look = [&] { return Seen{DispatchQueue::currentLabel(), band->isCurrent(), mainQueue().isCurrent()}; };
  Seen onMain = look(), onBand, onTimer, onPool, onThread;
  band->sync([&] { onBand = look(); });
  Event timerDone, poolDone;
  band->after(0.5, [&] {
    onTimer = look();
    timerDone.set();
  });
  globalAsync([&] {
    onPool = look();
    poolDone.set();
  });
  std::thread([&] { onThread = look(); }).join();
  timerDone.wait();
  poolDone.wait();

  struct Case {
    const char* where;
    const Seen& seen;
    const char* label;
    bool band;
    bool main;
  };
  for (const Case& c :
       {Case{"main thread", onMain, "main", false, true}, Case{"band sync", onBand, "queue.band", true, false},
        Case{"band timer", onTimer, "queue.band", true, false}, Case{"global pool", onPool, "global", false, false},
        Case{"plain thread", onThread, "", false, false}}) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(c.seen.label, c.label);
    EXPECT_EQ(c.seen.bandIsCurrent, c.band);
    EXPECT_EQ(c.seen.mainIsCurrent, c.main);
  }
}

TEST(DispatchQueueTest, GlobalPoolRunsJobsAtTheSameTimeOffTheMainThread) {
  Semaphore firstArrived, secondArrived, bothDone;
  std::atomic<int> onMain{0};
  // Each job waits for the other: this finishes only if two run at once.
  globalAsync([&] {
    // The bool adds 1 if the job runs on the main thread and 0 otherwise.
    onMain += isMainThread();
    firstArrived.signal();
    secondArrived.wait();
    bothDone.signal();
  });
  globalAsync([&] {
    onMain += isMainThread();
    secondArrived.signal();
    firstArrived.wait();
    bothDone.signal();
  });
  // One wait for each job. Both have to finish before the semaphores they use go out of scope.
  bothDone.wait();
  bothDone.wait();

  EXPECT_EQ(onMain, 0);
}

TEST(DispatchQueueTest, DestroyingAQueueWaitsForTheRunningWorkAndDropsTheRest) {
  auto queue = DispatchQueue::create("doomed");
  Semaphore gate;
  Event entered;
  bool laterRan = false;
  auto captured = std::make_shared<int>(7);
  std::weak_ptr<int> watch = captured;
  // Held at the gate, this job keeps the two posted after it waiting until the queue is being
  // destroyed.
  queue->async([&] {
    entered.set();
    gate.wait();
  });
  // The move leaves the closure as the only owner of the value, so an expired watch shows that the
  // dropped work was destroyed and not merely skipped.
  queue->async([&, keep = std::move(captured)] { laterRan = true; });
  queue->after(0.5, [&] { laterRan = true; });
  entered.wait();
  // Released only once the destructor below is waiting.
  globalAsync([&] {
    Clock::current().sleepFor(1);
    gate.signal();
  });

  // The destructor has to wait for the gate, which opens after 1 second. The timer set for 0.5
  // falls due during that wait and must still not run.
  queue.reset();

  EXPECT_FALSE(laterRan);
  EXPECT_TRUE(watch.expired());
}

TEST(DispatchQueueTest, WorkThatDropsTheLastReferenceToItsQueueEndsCleanly) {
  // Tells when the queue's thread lets go of the work still waiting behind.
  struct SetOnRelease {
    explicit SetOnRelease(Event& e) : released(e) {}
    ~SetOnRelease() { released.set(); }
    Event& released;
  };
  // The extra level of sharing lets the work clear the queue's last reference itself, from the
  // queue's own thread.
  auto holder = std::make_shared<std::shared_ptr<DispatchQueue>>(DispatchQueue::create("self"));
  std::weak_ptr<DispatchQueue> watch = *holder;
  Event posted, done, released;
  bool laterRan = false;
  // The work waits until both are posted: the second post reads the holder
  // the first one clears.
  (*holder)->async([holder, &posted, &done] {
    posted.wait();
    holder->reset();
    done.set();
  });
  (*holder)->async([&laterRan, keep = std::make_shared<SetOnRelease>(released)] { laterRan = true; });
  posted.set();
  // From here the first closure alone keeps the holder, and through it the queue, alive.
  holder.reset();

  done.wait();
  EXPECT_TRUE(watch.expired());
  // The waiting work may be let go only after done is set, so this needs its own wait, limited so
  // that a leak fails the test instead of hanging it.
  ASSERT_TRUE(released.waitFor(5));
  EXPECT_FALSE(laterRan);
}

TEST(DispatchQueueTest, ManyQueuesComeAndGo) {
  std::atomic<int> ran{0};
  for (int i = 0; i < 100; ++i) {
    auto queue = DispatchQueue::create("short-lived");
    queue->async([&] { ++ran; });
    // This timer never falls due, so each queue is destroyed with work pending and the total stays
    // 100 instead of 200.
    queue->after(100, [&] { ++ran; });
    queue->sync([] {});
  }
  EXPECT_EQ(ran, 100);
}

TEST(DispatchQueueTest, ALazyQueueIsMadeOnceByWhicheverThreadAsksFirst) {
  LazyDispatchQueue lazy("queue.lazy");
  std::vector<const DispatchQueue*> seen(8, nullptr);
  std::vector<std::thread> askers;
  for (size_t i = 0; i < seen.size(); ++i) {
    askers.push_back(startParticipantThread([&lazy, &seen, i] { seen[i] = lazy.get().get(); }));
  }
  for (std::thread& t : askers) t.join();
  for (const DispatchQueue* queue : seen) EXPECT_EQ(queue, seen[0]);
  // Eight null pointers would also agree with each other, so equality alone is not enough.
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(lazy.get()->label(), "queue.lazy");
  std::string ranOn;
  lazy.get()->sync([&] { ranOn = DispatchQueue::currentLabel(); });
  EXPECT_EQ(ranOn, "queue.lazy");
}

TEST(DispatchQueueDeathTest, SyncOnItsOwnQueueIsRefused) {
  // The queue is made inside the statement because a death test runs it in a child process, where
  // a thread started earlier in the parent may not exist.
  EXPECT_DEATH(
      {
        auto queue = DispatchQueue::create("queue.ble");
        queue->sync([&] { queue->sync([] {}); });
      },
      "sync called on its own queue \"queue.ble\"");
}

TEST(DispatchQueueTest, MainLoopRunsUntilStopped) {
  auto queue = DispatchQueue::create("q");
  std::vector<int> order;
  VirtualStopwatch watch;
  mainQueue().async([&] { order.push_back(1); });
  queue->after(2, [&] {
    mainQueue().async([&] {
      order.push_back(2);
      stopMainLoop();
    });
  });
  // Still pending when the loop stops at 2 seconds; the later runFor(1) reaches 3 and shows that
  // stopping did not discard it.
  mainQueue().after(3, [&] { order.push_back(3); });

  runMainLoop();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(watch.elapsed(), 2);

  runFor(1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// Processor time used on the given clock, in seconds: 1 second and 500000000 nanoseconds give 1.5.
double threadCpuSeconds(clockid_t cpu) {
  timespec t{};
  clock_gettime(cpu, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// On the machine's clock a timer set for "never" (seconds past what the
// standard clocks count in nanoseconds) must not overflow the thread's wait.
TEST(DispatchQueueTest, OnTheRealClockAQueueWaitsForATimerFarInTheFuture) {
  Clock::install(nullptr);
  std::atomic<bool> farRan{false};
  double spent = -1;
  {
    auto queue = DispatchQueue::create("far");
    // A signed 64-bit count of nanoseconds ends near 9.2e9 seconds, far below this delay.
    queue->after(1e19, [&] { farRan = true; });
    Event ran;
    pthread_t runner{};
    queue->async([&] {
      runner = pthread_self();
      ran.set();
    });
    ran.wait();
    // The thread's clock can be read only while the thread lives, so both measurements are taken
    // inside the block that owns the queue.
    clockid_t cpu{};
    EXPECT_EQ(pthread_getcpuclockid(runner, &cpu), 0);
    double before = threadCpuSeconds(cpu);
    Clock::current().sleepFor(0.2);  // the queue's thread parks on the far timer
    // A spinning thread would use close to the full 0.2 seconds, so the limit of 0.1 below
    // separates it from a parked one.
    spent = threadCpuSeconds(cpu) - before;
  }
  EXPECT_FALSE(farRan);
  // Parked, the thread uses next to no processor time; a wait that does not
  // sleep spins through the whole pause.
  EXPECT_LT(spent, 0.1);
  // The test world's clock again; the non-owning handle leaves it to the test main.
  Clock::install(std::shared_ptr<Clock>(std::shared_ptr<Clock>{}, &tarlin::test::virtualClock()));
}

}  // namespace
}  // namespace platform
