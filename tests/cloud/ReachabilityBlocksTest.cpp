/*
 * Checks the two ways of turning network status changes into a reachable and a not reachable
 * callback. One installs itself as the monitor's single handler and displaces the one before; the
 * other observes beside that handler until its subscription ends. Changes are delivered through
 * the dispatch queue, so the tests drain it after each status.
 */
#include "cloud/network/ReachabilityBlocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Reachability.h"
#include "support/TestSupport.h"

namespace {

using ReachabilityBlocksTest = tarlin::test::TempHome;

TEST_F(ReachabilityBlocksTest, SplitReachableFromNotReachable) {
  auto& monitor = platform::Reachability::sharedManager();
  std::vector<std::string> calls;
  setReachabilityStatusReachableBlockNotReachableBlock(
      monitor, [&] { calls.push_back("reachable"); }, [&] { calls.push_back("not reachable"); });
  // Set before monitoring starts, so that the first report is already this status.
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  monitor.startMonitoring();
  platform::runUntilIdle();
  monitor.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  platform::runUntilIdle();
  monitor.setStatus(platform::Reachability::kStatusReachableViaWWAN);
  platform::runUntilIdle();
  // An unknown status counts as not reachable. WiFi and WWAN both count as reachable, and the
  // change from one to the other is reported again.
  monitor.setStatus(platform::Reachability::kStatusUnknown);
  platform::runUntilIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"not reachable", "reachable", "reachable", "not reachable"}));

  // A missing block is skipped; the handler replaces the one before.
  calls.clear();
  setReachabilityStatusReachableBlockNotReachableBlock(monitor, nullptr, [&] { calls.push_back("down"); });
  // No callback is given for this status, so nothing is recorded, not even by the earlier
  // "reachable" one.
  monitor.setStatus(platform::Reachability::kStatusReachableViaWiFi);
  platform::runUntilIdle();
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  platform::runUntilIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"down"}));
  monitor.stopMonitoring();
}

// The observing form keeps the monitor's handler (the launch's hook) and
// stops with its subscription.
TEST_F(ReachabilityBlocksTest, TheObservingFormKeepsTheHandlerAndEndsWithItsSubscription) {
  auto& monitor = platform::Reachability::sharedManager();
  std::vector<std::string> calls;
  monitor.setReachabilityStatusChangeBlock([&](int status) { calls.push_back("hook " + std::to_string(status)); });
  base::Subscription observing = observeReachabilityStatusReachableBlockNotReachableBlock(
      monitor, [&] { calls.push_back("reachable"); }, [&] { calls.push_back("not reachable"); });
  monitor.startMonitoring();
  platform::runUntilIdle();
  monitor.setStatus(platform::Reachability::kStatusNotReachable);
  platform::runUntilIdle();
  observing.unsubscribe();
  monitor.setStatus(platform::Reachability::kStatusReachableViaWWAN);
  platform::runUntilIdle();
  // Starting reports the current status, 2, which is reachable. The handler hears each change
  // before the observer does. After unsubscribe the change to WWAN, 1, reaches the handler alone.
  EXPECT_EQ(calls, (std::vector<std::string>{"hook 2", "reachable", "hook 0", "not reachable", "hook 1"}));
  monitor.stopMonitoring();
}

}  // namespace
