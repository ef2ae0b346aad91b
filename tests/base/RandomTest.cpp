/*
 * Checks that a pinned random source repeats itself: the same seed gives the same draws and
 * another seed gives others. Threads share one sequence, so four of them together must use up
 * exactly the numbers a single thread would draw.
 */
#include "base/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

std::vector<uint32_t> draws(size_t count) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < count; ++i) out.push_back(base::Random::next());
  return out;
}

TEST(RandomTest, PinFixesTheSequenceAndSeedsTellSequencesApart) {
  std::vector<uint32_t> first, again, other;
  {
    // The braces end each pin before the next begins, so the second pin with seed 7 has to start
    // from the beginning and not carry on.
    base::Random::Pin pin(7);
    first = draws(16);
  }
  {
    base::Random::Pin pin(7);
    again = draws(16);
  }
  {
    base::Random::Pin pin(8);
    other = draws(16);
  }
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  // Not one value repeated: the draws cover the 32-bit range.
  EXPECT_GT(std::set<uint32_t>(first.begin(), first.end()).size(), 8u);
}

TEST(RandomTest, DrawsFromManyThreadsAreSerialised) {
  base::Random::Pin pin(3);
  std::vector<std::thread> threads;
  // All four slots exist before any thread starts, and each thread writes only its own, so the
  // results need no lock.
  std::vector<std::vector<uint32_t>> results(4);
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&results, t] { results[t] = draws(500); });
  }
  for (std::thread& thread : threads) thread.join();
  // Which thread gets which number is left to chance, so order is ignored; a multiset still counts
  // repeated values, which a set would hide.
  std::multiset<uint32_t> all;
  for (const auto& r : results) all.insert(r.begin(), r.end());
  // Pinning again while the first pin is alive restarts the sequence at seed 3, for 4 * 500 = 2000
  // draws in one thread.
  base::Random::Pin again(3);
  std::vector<uint32_t> serial = draws(2000);
  // The same 2000 numbers, whichever thread drew which.
  EXPECT_EQ(all, std::multiset<uint32_t>(serial.begin(), serial.end()));
}

}  // namespace
