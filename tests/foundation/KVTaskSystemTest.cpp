/*
 * Runs named tasks through a single worker and checks who shares a run with whom. addTask()
 * returns the task to wait on: the one passed in, or the one already queued or running under the
 * same name, in which case the new work is dropped. Tasks may be added before start(), but they
 * run only once the worker does. Events and the waits on tasks fix the order between the test and
 * the worker, and Journal shows which works really ran.
 */
#include "foundation/KVTaskSystem.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

#include "FoundationHome.h"
#include "foundation/KVLogger.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace {

using tarlin::test::VirtualStopwatch;

// Work that records its name in the order it runs.
class Journal {
 public:
  // The returned work keeps a plain pointer to the journal, so the journal must still exist
  // whenever the work runs. The lock is needed because the worker adds entries while the test may
  // be reading them.
  std::function<void()> work(const std::string& entry) {
    return [this, entry] {
      std::lock_guard lock(mutex_);
      entries_.push_back(entry);
    };
  }
  std::vector<std::string> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

class KVTaskSystemTest : public tarlin::test::FoundationHome {};

TEST_F(KVTaskSystemTest, SameNameWhileQueuedSharesOneRunInArrivalOrder) {
  KVTaskSystem system;
  Journal journal;
  auto a1 = system.addTask(KVTask::initWithNameWork("A", journal.work("A1")));
  auto b = system.addTask(KVTask::initWithNameWork("B", journal.work("B")));
  auto a2 = system.addTask(KVTask::initWithNameWork("A", journal.work("A2")));
  // The caller gets the queued task back, so waiting on a2 is waiting for A1. The work "A2" does
  // not run.
  EXPECT_EQ(a2, a1);
  EXPECT_TRUE(journal.entries().empty()) << "nothing runs before the worker starts";

  system.start();
  a2->wait();
  b->wait();
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"A1", "B"}));
}

TEST_F(KVTaskSystemTest, SameNameAfterRemovalRunsTheNewWork) {
  KVTaskSystem system;
  system.start();
  Journal journal;
  auto first = system.addTask(KVTask::initWithNameWork("A", journal.work("first")));
  first->wait();
  platform::runUntilIdle();  // the worker removes the task after marking it completed
  auto second = system.addTask(KVTask::initWithNameWork("A", journal.work("second")));
  // Without the drain above, the finished task could still be registered under "A", and the new
  // work would be dropped in its favour.
  EXPECT_NE(second, first);
  second->wait();
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(KVTaskSystemTest, ATaskAddedWhileItsNamesakeRunsJoinsTheRunningOne) {
  KVTaskSystem system;
  system.start();
  platform::Event started;
  platform::Event release;
  // The work reports that it has begun and then blocks, so the second "week" is certain to arrive
  // while the first is running.
  auto running = system.addTask(KVTask::initWithNameWork("week", [&] {
    started.set();
    release.wait();
  }));
  started.wait();
  Journal journal;
  EXPECT_EQ(system.addTask(KVTask::initWithNameWork("week", journal.work("late"))), running);
  // The release must come before the wait: the work blocks on this event, and waiting first would
  // hang the test.
  release.set();
  running->wait();
  EXPECT_TRUE(journal.entries().empty());
}

TEST_F(KVTaskSystemTest, WaitOnACompletedTaskTakesOneTenMillisecondPauseAndLogsAtDebug) {
  KVLogger::startServiceWithFileSwitchs(documents() + "/log.txt", KVLogLevelDbg);
  KVTaskSystem system;
  system.start();
  auto task = system.addTask(KVTask::initWithNameWork("A", nullptr));
  task->wait();
  ASSERT_TRUE(task->isCompleted());

  // The pause is measured on the virtual clock, which is why an exact comparison with 0.01 holds.
  VirtualStopwatch watch;
  task->wait();
  EXPECT_EQ(watch.elapsed(), 0.01);
  // The service is stopped before the file is read. The last check looks for a line that must be
  // absent, which proves something only if the log is complete.
  KVLogger::stopService();
  std::string log = readFile(documents() + "/log.txt");
  EXPECT_NE(log.find("} => Task A completed.\n"), std::string::npos) << log;
  EXPECT_NE(log.find("} => addTask A\n"), std::string::npos);
  EXPECT_NE(log.find("} => procTasks get A\n"), std::string::npos);
  EXPECT_EQ(log.find("procTasks do A"), std::string::npos) << "a task without work runs nothing";
}

TEST_F(KVTaskSystemTest, AFailingWorkDoesNotStopTheWorker) {
  KVTaskSystem system;
  system.start();
  // The exception ends this task alone. Its waiter still returns, so a work that throws counts as
  // completed, and the worker goes on to "good".
  auto failing = system.addTask(KVTask::initWithNameWork("bad", [] { throw std::runtime_error("disk full"); }));
  Journal journal;
  auto next = system.addTask(KVTask::initWithNameWork("good", journal.work("good")));
  failing->wait();
  next->wait();
  EXPECT_EQ(journal.entries(), (std::vector<std::string>{"good"}));
}

TEST_F(KVTaskSystemTest, DestroyingASystemReleasesWaitersOfQueuedTasks) {
  std::shared_ptr<KVTask> queued;
  Journal journal;
  {
    KVTaskSystem system;  // never started
    // The handle shares ownership of the task, so it can be waited on after the system is gone.
    // The destructor must release the waiters without running the work.
    queued = system.addTask(KVTask::initWithNameWork("never", journal.work("never")));
  }
  queued->wait();
  EXPECT_TRUE(journal.entries().empty());
}

TEST_F(KVTaskSystemTest, SelfTestsJoinedCallsPrintTheSameCounter) {
  platform::ConsoleCapture console = platform::Console::capture();
  KVTaskSystem::run();
  KVTaskSystem::test();
  platform::runFor(10);
  std::vector<std::string> twos;
  for (const std::string& line : console.lines()) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    if (line.rfind("ret test task 2 ", 0) == 0) twos.push_back(line);
  }
  ASSERT_EQ(twos.size(), 2u) << console.text();
  EXPECT_EQ(twos[0], twos[1]);
}

}  // namespace
