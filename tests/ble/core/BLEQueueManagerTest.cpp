/*
 * Checks the registry that hands out one dispatch queue per short name, also when two threads ask
 * at once, and the test for the main thread. Both list checks expect a registry that holds no
 * queues from another test.
 */
#include "ble/core/BLEQueueManager.h"

#include <gmock/gmock.h>

#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "support/TestSupport.h"

namespace {

using ::testing::ElementsAre;

class BLEQueueManagerTest : public ::testing::Test {};

TEST_F(BLEQueueManagerTest, OneQueuePerShortNameLabelledWithThePrefix) {
  auto a = BLEQueueManager::getQueueWithName("orBand");
  auto b = BLEQueueManager::getQueueWithName("orBand");
  auto c = BLEQueueManager::getQueueWithName("queue.ble");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a->label(), "kv.ble.orBand");
  EXPECT_EQ(BLEQueueManager::getQueueWithName(""), nullptr);
  // The prefix is added even when the name has dots of its own, and the empty name has left no
  // entry.
  EXPECT_THAT(BLEQueueManager::shareManager().allQueueNames(), ElementsAre("kv.ble.orBand", "kv.ble.queue.ble"));
}

TEST_F(BLEQueueManagerTest, TwoThreadsAskingAtOnceGetTheSameQueue) {
  auto first = platform::DispatchQueue::create("first");
  auto second = platform::DispatchQueue::create("second");
  std::shared_ptr<platform::DispatchQueue> q1, q2;
  // Holds both threads at the same point, so that their first requests for the name come as close
  // together as possible.
  platform::Event go;
  platform::Semaphore done;
  first->async([&] {
    go.wait();
    q1 = BLEQueueManager::getQueueWithName("queue.center");
    done.signal();
  });
  second->async([&] {
    go.wait();
    q2 = BLEQueueManager::getQueueWithName("queue.center");
    done.signal();
  });
  go.set();
  // Waited for twice, once per thread, before q1 and q2 are read.
  done.wait();
  done.wait();
  EXPECT_EQ(q1, q2);
  EXPECT_EQ(BLEQueueManager::shareManager().allQueueNames().size(), 1u);
}

TEST_F(BLEQueueManagerTest, OnlyTheMainThreadCountsAsMain) {
  EXPECT_TRUE(BLEQueueManager::isOnMainThreadOrQueue());
  bool onQueue = true;
  // sync is called from the main thread, yet the block must not count as running on it.
  BLEQueueManager::getQueueWithName("orScale")->sync([&] { onQueue = BLEQueueManager::isOnMainThreadOrQueue(); });
  EXPECT_FALSE(onQueue);
}

}  // namespace
