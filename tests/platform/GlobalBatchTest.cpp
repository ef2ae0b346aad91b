#include "platform/GlobalBatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace {

struct Runs {
  std::mutex mutex;  // guards everything below
  std::vector<int> order;
  bool onPoster = false;
};

// Jobs posted in a burst, and jobs posting the next one from inside a hop,
// each run once, in order, and never on the thread that posted them.
TEST(GlobalBatchTest, EveryJobRunsOnceInOrderOffThePostersThread) {
  platform::GlobalBatch batch;
  auto runs = std::make_shared<Runs>();
  const std::thread::id poster = std::this_thread::get_id();
  std::function<void(int)> post = [&, runs, poster](int i) {
    batch.post([&, runs, poster, i] {
      {
        std::lock_guard lock(runs->mutex);
        runs->order.push_back(i);
        runs->onPoster = runs->onPoster || std::this_thread::get_id() == poster;
      }
      if (i >= 50 && i < 80) post(i + 1);
    });
  };
  for (int i = 0; i <= 50; ++i) post(i);
  platform::runUntilIdle();

  std::lock_guard lock(runs->mutex);
  std::vector<int> expected;
  for (int i = 0; i <= 80; ++i) expected.push_back(i);
  EXPECT_EQ(runs->order, expected);
  EXPECT_FALSE(runs->onPoster);
}

}  // namespace
