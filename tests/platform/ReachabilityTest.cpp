/*
 * Exercises the shared reachability monitor: the status it holds, the handler and observers it
 * tells, and what a reset drops. The fixture puts a recording handler on the shared instance; a
 * test then sets a network status, starts monitoring and drains the main queue with runUntilIdle
 * before it reads the records. Reports are queued and not made inside startMonitoring, so the
 * drain has to come first. The numbers expected are raw statuses: 0 for not reachable, 1 for WWAN
 * and 2 for WiFi, which is what a test begins with.
 */
#include "platform/Reachability.h"

#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/Sync.h"
#include "support/TestSupport.h"

namespace platform {
namespace {

class ReachabilityTest : public tarlin::test::TempHome {
 protected:
  void SetUp() override {
    TempHome::SetUp();
    monitor().setReachabilityStatusChangeBlock([this](int status) {
      calls.push_back(status);
      // One call off the main thread leaves the flag false for the rest of the test.
      onMain = onMain && isMainThread();
      // Asks the monitor from inside its own handler, to show that its status has already changed
      // when the handler runs.
      reportedInside = monitor().networkReachabilityStatus();
    });
  }
  static Reachability& monitor() { return Reachability::sharedManager(); }

  std::vector<int> calls;
  bool onMain = true;
  int reportedInside = -2;
};

TEST_F(ReachabilityTest, TheCurrentNetworkIsReadAtOnceWithoutMonitoring) {
  EXPECT_EQ(monitor().currentNetworkStatus(), Reachability::kStatusReachableViaWiFi);
  monitor().setStatus(Reachability::kStatusNotReachable);
  EXPECT_EQ(monitor().currentNetworkStatus(), Reachability::kStatusNotReachable);
  // The direct read follows the network at once, while the monitored status stays unknown because
  // monitoring never started.
  EXPECT_EQ(monitor().networkReachabilityStatus(), Reachability::kStatusUnknown);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ReachabilityTest, StatusIsUnknownUntilMonitoringDeterminesIt) {
  EXPECT_EQ(monitor().networkReachabilityStatus(), Reachability::kStatusUnknown);
  EXPECT_FALSE(monitor().isReachable());
  // Set before the start, this status makes no report of its own and becomes the first one, 1,
  // once monitoring runs.
  monitor().setStatus(Reachability::kStatusReachableViaWWAN);
  runUntilIdle();
  EXPECT_TRUE(calls.empty());

  monitor().startMonitoring();
  EXPECT_EQ(monitor().networkReachabilityStatus(), Reachability::kStatusUnknown);
  runUntilIdle();

  EXPECT_EQ(calls, (std::vector<int>{1}));
  EXPECT_TRUE(monitor().isReachable());
  EXPECT_TRUE(monitor().isReachableViaWWAN());
  EXPECT_FALSE(monitor().isReachableViaWiFi());
}

TEST_F(ReachabilityTest, ChangesFromAnyThreadReachTheHandlerOnTheMainQueueOncePerChange) {
  monitor().startMonitoring();
  runUntilIdle();
  auto network = DispatchQueue::create("network");
  network->sync([] {
    // WiFi at the start has given 2; here the first call gives 0, the repeated one nothing, and
    // WiFi again gives 2. All three are set before the main queue is drained, and still no real
    // change is merged away.
    Reachability::sharedManager().setStatus(Reachability::kStatusNotReachable);
    Reachability::sharedManager().setStatus(Reachability::kStatusNotReachable);
    Reachability::sharedManager().setStatus(Reachability::kStatusReachableViaWiFi);
  });
  runUntilIdle();

  EXPECT_EQ(calls, (std::vector<int>{2, 0, 2}));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(reportedInside, 2);
  EXPECT_FALSE(monitor().isReachableViaWWAN());
}

TEST_F(ReachabilityTest, StoppedMonitorReportsNothingAndResetDropsChangesInFlight) {
  monitor().startMonitoring();
  runUntilIdle();
  monitor().stopMonitoring();
  monitor().setStatus(Reachability::kStatusNotReachable);
  runUntilIdle();
  EXPECT_EQ(calls, (std::vector<int>{2}));

  monitor().startMonitoring();
  // The restart has queued a report that is not yet delivered, so the reset must stop it from
  // reaching the handler.
  Reachability::reset();
  runUntilIdle();
  EXPECT_EQ(calls, (std::vector<int>{2}));
  EXPECT_EQ(monitor().networkReachabilityStatus(), Reachability::kStatusUnknown);
}

TEST_F(ReachabilityTest, TheLastHandlerSetIsTheOneCalled) {
  std::vector<int> second;
  monitor().setReachabilityStatusChangeBlock([&](int status) { second.push_back(status); });
  monitor().startMonitoring();
  runUntilIdle();

  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(second, (std::vector<int>{2}));
}

// Observers hear every change after the handler, in the order they
// subscribed; one that ends its subscription, even inside a delivery (its own
// or an earlier observer's), hears nothing more; the handler stays.
TEST_F(ReachabilityTest, ObserversHearChangesInOrderBesideTheHandlerUntilTheyEnd) {
  std::vector<std::string> heard;
  // Declared ahead of the first observer, whose closure refers to it; it is assigned before
  // anything is delivered.
  base::Subscription second;
  base::Subscription first = monitor().addStatusObserver([&](int status) {
    heard.push_back("first " + std::to_string(status));
    // The second observer is still subscribed when the delivery of 0 begins, yet must not hear it.
    if (status == Reachability::kStatusNotReachable) second.unsubscribe();
  });
  second = monitor().addStatusObserver([&](int status) { heard.push_back("second " + std::to_string(status)); });
  base::Subscription third;
  third = monitor().addStatusObserver([&](int status) {
    heard.push_back("third " + std::to_string(status));
    third.unsubscribe();
  });
  monitor().startMonitoring();
  runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"first 2", "second 2", "third 2"}));

  heard.clear();
  monitor().setStatus(Reachability::kStatusNotReachable);
  runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"first 0"}));

  heard.clear();
  first.unsubscribe();
  monitor().setStatus(Reachability::kStatusReachableViaWWAN);
  runUntilIdle();
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(calls, (std::vector<int>{2, 0, 1})) << "the handler heard every change";
}

TEST_F(ReachabilityTest, ResetForgetsTheObservers) {
  std::vector<int> heard;
  base::Subscription observer = monitor().addStatusObserver([&](int status) { heard.push_back(status); });
  Reachability::reset();
  monitor().startMonitoring();
  runUntilIdle();
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(observer.isActive()) << "its end stays harmless after the reset";
}

}  // namespace
}  // namespace platform
