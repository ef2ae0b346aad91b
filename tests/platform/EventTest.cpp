/*
 * Checks that a set event releases all its waiters and stays set until reset, and that timed waits
 * run out on the virtual clock.
 */
#include "platform/Sync.h"

#include <atomic>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

TEST(EventTest, SettingWakesEveryWaiter) {
  auto a = DispatchQueue::create("a");
  auto b = DispatchQueue::create("b");
  Event event;
  std::atomic<int> woke{0};
  a->async([&] {
    event.wait();
    ++woke;
  });
  b->async([&] {
    event.wait();
    ++woke;
  });
  // Returns although both queues are blocked in wait(), so a blocked waiter does not count as
  // pending work.
  runUntilIdle();
  EXPECT_EQ(woke, 0);

  event.set();
  runUntilIdle();
  EXPECT_EQ(woke, 2);
  EXPECT_TRUE(event.isSet());
}

TEST(EventTest, ResetMakesWaitsBlockAgainUntilTheirTimeOut) {
  Event event;
  event.set();
  EXPECT_TRUE(event.waitFor(1));

  event.reset();
  tarlin::test::VirtualStopwatch watch;
  EXPECT_FALSE(event.waitFor(1.5));
  EXPECT_EQ(watch.elapsed(), 1.5);
  EXPECT_FALSE(event.isSet());
}

}  // namespace
}  // namespace platform
