/*
 * Checks a duplicate filter that remembers the last 21 distinct message ids. select() returns true
 * for an id it still holds and otherwise records it and returns false, so false means new. The
 * order of recording decides which id leaves first. The tests that count ids build their own
 * filter, since ids left over from elsewhere would shift the counts.
 */
#include "push/QNXmppMessageFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string id(int n) { return "msg-" + std::to_string(n); }

TEST(QNXmppMessageFilterTest, ASecondSightingIsARepeatAndDoesNotMakeTheIdYounger) {
  QNXmppMessageFilter filter;
  EXPECT_FALSE(filter.select("a"));
  EXPECT_TRUE(filter.select("a"));
  // "a" stays the oldest despite the repeat: 21 newer ids push it out.
  for (int i = 0; i < 20; ++i) filter.select(id(i));
  EXPECT_TRUE(filter.select("a"));
  EXPECT_FALSE(filter.select(id(20)));
  EXPECT_FALSE(filter.select("a")) << "pushed out by the 22nd id";
}

TEST(QNXmppMessageFilterTest, HoldsTwentyOneIdsAndThenSlides) {
  QNXmppMessageFilter filter;
  for (int i = 0; i < 22; ++i) EXPECT_FALSE(filter.select(id(i)));
  EXPECT_FALSE(filter.select(id(0))) << "the first of 22 was pushed out, so it counts as new";
  EXPECT_FALSE(filter.select(id(1))) << "recording the first again pushed out the second";
  // Recording id(1) again pushed out id(2), so the check starts at 3. Repeats record nothing, so
  // the loop does not disturb what it tests.
  for (int i = 3; i < 22; ++i) EXPECT_TRUE(filter.select(id(i))) << i;
}

TEST(QNXmppMessageFilterTest, AnEmptyIdIsNeverRecorded) {
  QNXmppMessageFilter filter;
  EXPECT_FALSE(filter.select(""));
  EXPECT_FALSE(filter.select(""));
  for (int i = 0; i < 21; ++i) filter.select(id(i));
  EXPECT_TRUE(filter.select(id(0))) << "the empty ids took no place";
}

TEST(QNXmppMessageFilterTest, ConcurrentCallersSeeEachIdAsNewExactlyOnce) {
  QNXmppMessageFilter filter;
  std::atomic<int> fresh{0};
  std::vector<std::thread> threads;
  // Fifteen ids stay below the limit of 21, so nothing is pushed out. A count above 15 could then
  // only come from two threads that both saw one id as new.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 15; ++i) {
        if (!filter.select(id(i))) ++fresh;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(fresh.load(), 15);
}

TEST(QNXmppMessageFilterTest, TheSharedFilterIsOne) {
  EXPECT_EQ(&QNXmppMessageFilter::sharedSingleton(), &QNXmppMessageFilter::sharedSingleton());
}

}  // namespace
