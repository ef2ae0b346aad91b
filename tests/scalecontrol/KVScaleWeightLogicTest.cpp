/*
 * Checks that KVScaleWeightLogic passes on the states, readings and battery flags of ScaleLogic,
 * but only while a scale is bound. The tests subscribe to the facade, let the shared controller
 * publish, run the main loop and compare what arrived. Forwarding can begin when the facade is
 * created, on a later bound state or at a sign-in. The last test starts a sync and follows it
 * through to a connection.
 */
#include "scalecontrol/KVScaleWeightLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BoundScaleWorld.h"
#include "base/NotificationCenter.h"
#include "platform/Dispatch.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/ScaleLogic.h"

namespace scalecontroltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class KVScaleWeightLogicTest : public BoundScaleWorld {
 protected:
  void TearDown() override {
    // The controller is shared by all tests, so a scan left running would reach into the next one.
    // It is stopped before the base class takes its world down.
    ScaleLogic::defaultControl()->stopBGScanTask();
    // The callbacks write into this fixture's vectors, so they are dropped while the vectors still
    // exist.
    subscriptions_.clear();
    BoundScaleWorld::TearDown();
  }

  static void unbind() { KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(false); }

  // Subscribes to the facade's three subjects.
  void listen(const std::shared_ptr<KVScaleWeightLogic>& facade) {
    subscriptions_.push_back(
        facade->scaleStateSignal().subscribeNext([this](const int64_t& s) { states_.push_back(s); }));
    subscriptions_.push_back(
        facade->scaleRealtimeSignal().subscribeNext([this](const ScaleDataModel& m) { kg_.push_back(m.kgWeight); }));
    subscriptions_.push_back(
        facade->scaleLowBatterySignal().subscribeNext([this](const std::string& t) { battery_.push_back(t); }));
  }

  // The controller publishes a state, a reading and a battery flag.
  static void publish(int64_t state, float kg, const std::string& flag) {
    // Goes through the shared controller and not the facade, so whatever reaches the subscribers
    // has been forwarded.
    auto control = ScaleLogic::defaultControl();
    control->sendScaleState(state);
    ScaleDataModel model;
    model.time = kg;
    model.kgWeight = kg;
    control->scaleConnectSendRealTimeSignal(model);
    control->scaleConnectLogicSendLowBatterySignal(flag);
  }

  std::vector<int64_t> states_;
  std::vector<float> kg_;
  std::vector<std::string> battery_;
  // Declared last and thus destroyed first, before the vectors its callbacks fill.
  std::vector<base::Subscription> subscriptions_;
};

TEST_F(KVScaleWeightLogicTest, ForwardsTheControllersStreamsForABoundScale) {
  auto facade = KVScaleWeightLogic::shareLogic();
  listen(facade);
  publish(ScaleStateBluetoothOn, 61.5f, "1");
  publish(ScaleStateDisconnected, 62.5f, "0");
  platform::runFor(1);
  EXPECT_THAT(states_, ElementsAre(ScaleStateBluetoothOn, ScaleStateDisconnected));
  EXPECT_THAT(kg_, ElementsAre(61.5f, 62.5f));
  EXPECT_THAT(battery_, ElementsAre("lowPower", "normalPower"));
}

TEST_F(KVScaleWeightLogicTest, CreatedBeforeTheBindItStartsForwardingOnceBound) {
  unbind();
  auto facade = KVScaleWeightLogic::shareLogic();
  listen(facade);
  publish(ScaleStateBluetoothOn, 61.5f, "1");
  platform::runFor(1);
  EXPECT_THAT(states_, IsEmpty());
  EXPECT_THAT(kg_, IsEmpty());
  EXPECT_THAT(battery_, IsEmpty());

  bind(kMac, scaleIdentifier());
  // Binding alone is not announced here; this state is what makes the waiting facade start. It is
  // the trigger only and does not reach the subscribers, so the list below holds just the state
  // published afterwards.
  ScaleLogic::defaultControl()->sendScaleState(ScaleStateBound);
  platform::runFor(1);
  publish(ScaleStateDisconnected, 62.5f, "1");
  platform::runFor(1);
  EXPECT_THAT(states_, ElementsAre(ScaleStateDisconnected));
  EXPECT_THAT(kg_, ElementsAre(62.5f));
  EXPECT_THAT(battery_, ElementsAre("lowPower"));
}

TEST_F(KVScaleWeightLogicTest, ASignInWithABoundScaleStartsForwarding) {
  unbind();
  auto facade = KVScaleWeightLogic::shareLogic();
  listen(facade);
  EXPECT_FALSE(facade->isForwarding());
  bind(kMac, scaleIdentifier());
  base::NotificationCenter::defaultCenter().postNotificationName("KVDidLoginNotification");
  // Checked without running the loop: forwarding must already be on when the post returns.
  EXPECT_TRUE(facade->isForwarding());
  publish(ScaleStateBluetoothOff, 60, "0");
  platform::runFor(1);
  EXPECT_THAT(states_, ElementsAre(ScaleStateBluetoothOff));
}

TEST_F(KVScaleWeightLogicTest, BatteryTexts) {
  struct Case {
    std::string flag;
    std::string text;
  };
  // Only the exact text "1" means low. Other flags, even "01" and the empty text, count as normal.
  for (const Case& c : {Case{"1", "lowPower"}, Case{"0", "normalPower"}, Case{"2", "normalPower"},
                        Case{"", "normalPower"}, Case{"01", "normalPower"}}) {
    EXPECT_EQ(KVScaleWeightLogic::lowBatteryText(c.flag), c.text) << c.flag;
  }
}

TEST_F(KVScaleWeightLogicTest, SyncingAsksTheControllerToConnectOnlyWithABoundScale) {
  auto control = ScaleLogic::defaultControl();
  auto facade = KVScaleWeightLogic::shareLogic();
  listen(facade);
  unbind();
  facade->startSyncScale();
  // Gives a delayed connect the time to show itself; without a bind there must be neither a
  // connection attempt nor a state.
  platform::runFor(1);
  EXPECT_FALSE(facade->isConnecting());
  EXPECT_THAT(states_, IsEmpty());

  bind(kMac, scaleIdentifier());
  facade->appLaunch();
  // The connect after a launch is delayed: not yet begun at 1.5 s, under way at 2.5 s.
  platform::runFor(1.5);
  EXPECT_FALSE(facade->isConnecting());
  platform::runFor(1);
  EXPECT_TRUE(facade->isConnecting());
  // Both conditions are needed, as the attempt has to be over and not merely to have reached the
  // scale.
  ASSERT_TRUE(runUntil([&] { return facade->isConnectedScale() && !facade->isConnecting(); }, 60));
  EXPECT_EQ(states_.front(), ScaleStateConnecting);
}

}  // namespace
}  // namespace scalecontroltest
