/*
 * Checks a counting semaphore on virtual time: signals are kept until someone waits, timed waits
 * end on time, and waiters wake in order. Signals come from the test itself or from a queue with a
 * delay.
 */
#include "platform/Sync.h"

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

class SemaphoreTest : public ::testing::Test {
 protected:
  double elapsed() const { return watch_.elapsed(); }
  const tarlin::test::VirtualStopwatch watch_;
};

TEST_F(SemaphoreTest, SignalsSentBeforeTheWaitAreKept) {
  // The starting 1 and the signal make 2, enough for two waits that take no time. The third finds
  // nothing and uses up its full 2.5 seconds.
  Semaphore semaphore(1);
  semaphore.signal();

  semaphore.wait();
  EXPECT_TRUE(semaphore.waitFor(10));
  EXPECT_EQ(elapsed(), 0);

  EXPECT_FALSE(semaphore.waitFor(2.5));
  EXPECT_EQ(elapsed(), 2.5);
}

TEST_F(SemaphoreTest, WaitForReturnsWhenSignalledInTime) {
  auto queue = DispatchQueue::create("signaller");
  Semaphore semaphore;
  queue->after(2, [&] { semaphore.signal(); });

  EXPECT_TRUE(semaphore.waitFor(5));
  EXPECT_EQ(elapsed(), 2);
}

TEST_F(SemaphoreTest, AWaiterThatTimedOutDoesNotSwallowALaterSignal) {
  auto queue = DispatchQueue::create("signaller");
  Semaphore semaphore;
  queue->after(3, [&] { semaphore.signal(); });

  EXPECT_FALSE(semaphore.waitFor(1));
  // Carries the clock past the signal at 3, when nobody waits any more; a wait of 0 then still
  // finds it.
  runFor(5);

  EXPECT_TRUE(semaphore.waitFor(0));
}

TEST_F(SemaphoreTest, WakesWaitersInTheOrderTheyCame) {
  auto first = DispatchQueue::create("first");
  auto second = DispatchQueue::create("second");
  Semaphore semaphore;
  bool firstWoke = false, secondWoke = false;
  first->async([&] {
    semaphore.wait();
    firstWoke = true;
  });
  // Lets the first waiter block before the second arrives, which fixes their order.
  runUntilIdle();
  second->async([&] {
    semaphore.wait();
    secondWoke = true;
  });
  runUntilIdle();

  semaphore.signal();
  runUntilIdle();
  EXPECT_TRUE(firstWoke);
  EXPECT_FALSE(secondWoke);

  semaphore.signal();
  runUntilIdle();
  EXPECT_TRUE(secondWoke);
}

}  // namespace
}  // namespace platform
