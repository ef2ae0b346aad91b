/*
 * Checks a run-once guard under three concurrent callers and with a function that throws. Time is
 * virtual, so the one-second sleep gives exact figures to compare.
 */
#include "platform/Sync.h"

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

TEST(OnceTest, ConcurrentCallersRunTheFunctionOnceAndReturnAfterIt) {
  std::vector<std::shared_ptr<DispatchQueue>> callers;
  for (const char* label : {"one", "two", "three"}) callers.push_back(DispatchQueue::create(label));
  Once once;
  std::atomic<int> runs{0};
  tarlin::test::VirtualStopwatch watch;
  std::vector<double> returnedAt(callers.size());
  Semaphore finished;
  for (size_t i = 0; i < callers.size(); ++i) {
    // `i` is copied because the loop moves on; the rest may be held by reference since the test
    // waits for three signals before leaving.
    callers[i]->async([&, i] {
      once.call([&] {
        Clock::current().sleepFor(1);
        ++runs;
      });
      returnedAt[i] = watch.elapsed();
      finished.signal();
    });
  }
  for (size_t i = 0; i < callers.size(); ++i) finished.wait();

  EXPECT_EQ(runs, 1);
  // A caller that did not wait for the running function would record less than 1.
  for (double at : returnedAt) EXPECT_EQ(at, 1);
}

TEST(OnceTest, AFunctionThatThrowsLeavesItForTheNextCaller) {
  Once once;
  int runs = 0;
  EXPECT_THROW(once.call([&] {
    ++runs;
    throw std::runtime_error("no");
  }),
               std::runtime_error);
  once.call([&] { ++runs; });
  once.call([&] { ++runs; });

  // The throwing run and the next one count; the third call is skipped.
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace platform
