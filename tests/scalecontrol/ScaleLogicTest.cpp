/*
 * Tests the control that turns scan readings, room messages and user actions into states, live
 * readings, connections and upgrades. The fixture subscribes to its state and real-time signals
 * and records what arrives; a test feeds in one kind of event, pumps the virtual clock and
 * compares the record. Much of the behaviour is delayed, such as the scan that starts some seconds
 * after a message, so the length of each pump is part of what is checked. The tests start from a
 * bound scale and clear the bind flag where they need none.
 */
#include "scalecontrol/ScaleLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "BoundScaleWorld.h"
#include "ble/core/BLEHospital.h"
#include "ble/scale/BLEORScale.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ble/Central.h"
#include "platform/ui/Application.h"
#include "scalecontrol/KVScaleInfo.h"
#include "support/TestSupport.h"

namespace scalecontroltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One weight fills both kgWeight and weight; the tests tell readings apart by time and by the
// stable flag.
ScaleDataModel liveReading(double time, bool stable, float kg = 60) {
  ScaleDataModel model;
  model.time = time;
  model.isStableData = stable;
  model.kgWeight = kg;
  model.weight = kg;
  return model;
}

class ScaleLogicTest : public BoundScaleWorld {
 protected:
  void SetUp() override {
    BoundScaleWorld::SetUp();
    control_ = ScaleLogic::defaultControl();
    // Both callbacks capture the fixture, so TearDown has to end the subscriptions before the
    // fixture goes away.
    states_ = control_->scaleStateSignal().subscribeNext([this](const int64_t& s) { pushed_.push_back(s); });
    // Despite its name, weights_ collects the times of the readings, which is what the tests
    // compare.
    readings_ =
        control_->realTimeSignal().subscribeNext([this](const ScaleDataModel& m) { weights_.push_back(m.time); });
  }

  void TearDown() override {
    // Ends a scan that a test left running before the world beneath it is taken down.
    control_->stopBGScanTask();
    states_.unsubscribe();
    readings_.unsubscribe();
    BoundScaleWorld::TearDown();
  }

  std::shared_ptr<ScaleLogic> control_;
  std::vector<int64_t> pushed_;
  std::vector<double> weights_;
  base::Subscription states_;
  base::Subscription readings_;
};

TEST_F(ScaleLogicTest, LiveReadingsAreDeduplicated) {
  struct Step {
    double time;
    bool stable;
    bool pushed;
  };
  const double t = 1772409000;
  // Stable and unstable readings are each compared with the last second of their own kind. That is
  // why the fifth row is dropped although a stable reading came in between, and why the last row
  // passes: the last unstable second was t + 1.
  const std::vector<Step> steps = {
      {t, false, true},      // new unstable
      {t, false, false},     // same second, unstable: dropped even with another weight
      {t, true, true},       // the stable reading of that second
      {t, true, false},      // the same stable reading advertised again
      {t, false, false},     // unstable of the last unstable second
      {t + 1, false, true},  // next second
      {t + 1, true, true},  {t + 2, true, true},
      {t + 2, false, true},  // a stable reading, then an unstable one of the same second
  };
  for (const Step& s : steps) control_->scaleBGSendRealTimeSignal(liveReading(s.time, s.stable, 50 + s.time - t));
  // Works out as t, t, t + 1, t + 1, t + 2, t + 2.
  std::vector<double> expected;
  for (const Step& s : steps)
    if (s.pushed) expected.push_back(s.time);
  EXPECT_EQ(weights_, expected);
}

TEST_F(ScaleLogicTest, AStableReadingStartsOneConnectionUntilAHistoryReadCompleted) {
  const double t = platform::Clock::current().now().secondsSince1970;
  control_->scaleBGSendRealTimeSignal(liveReading(t, false));
  EXPECT_FALSE(control_->isConnecting());
  control_->scaleBGSendRealTimeSignal(liveReading(t, true));
  EXPECT_TRUE(control_->isConnecting());
  // Arrives while the first connection is still being made and must not start another; the count
  // of Connecting states below stays at one.
  control_->scaleBGSendRealTimeSignal(liveReading(t + 1, true));
  ASSERT_TRUE(runUntil([this] { return !control_->isConnecting(); }, 60));
  EXPECT_EQ(std::count(pushed_.begin(), pushed_.end(), ScaleStateConnecting), 1);
  EXPECT_EQ(std::count(pushed_.begin(), pushed_.end(), ScaleStateSyncDone), 1);
  EXPECT_TRUE(control_->isConnectedScale());

  // The history read is done by now, so one more stable reading starts no connection.
  control_->scaleBGSendRealTimeSignal(liveReading(t + 2, true));
  EXPECT_FALSE(control_->isConnecting());
  EXPECT_EQ(weights_.size(), 3u);
}

TEST_F(ScaleLogicTest, RoomMessagesBecomeStatesAndDelayedScanStarts) {
  struct Case {
    int64_t message;
    std::vector<int64_t> states;
    bool scanLater;
  };
  // Messages 4, 5 and 1002 become states 13, 14 and 15, while 7, 1000 and 1001 pass through
  // unchanged. Of all rows only 1 and 5 lead to a scan, and 1 does so without pushing a state.
  const std::vector<Case> cases = {
      {0, {}, false},  {2, {}, false},      {3, {}, false},        {1, {}, true},         {4, {13}, false},
      {5, {14}, true}, {1002, {15}, false}, {1000, {1000}, false}, {1001, {1001}, false}, {7, {7}, false},
  };
  for (const Case& c : cases) {
    // Stops the scan a former row may have started and lets its end arrive, before the record is
    // cleared for this row.
    control_->stopBGScanTask();
    platform::runFor(1);
    pushed_.clear();
    control_->handleMsgSignal(c.message);
    // The scan must start between 2.5 and 3.5 s after the message: it is checked as not running
    // now and again one second later.
    platform::runFor(2.5);
    EXPECT_FALSE(control_->bgLogic()->isWorking()) << c.message;
    platform::runFor(1);
    EXPECT_EQ(control_->bgLogic()->isWorking(), c.scanLater) << c.message;
    std::vector<int64_t> states(pushed_.begin(), pushed_.end());
    std::erase(states, ScaleStateNotConnected);  // the stopped scan's end
    EXPECT_EQ(states, c.states) << c.message;
  }
}

TEST_F(ScaleLogicTest, RoomMessagesAreIgnoredWithoutABind) {
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(false);
  // With a bind, these two would push states 13 and 14, and message 5 would have a scan running
  // after 3.5 s. Pumping for 4 s gives both the time to show.
  control_->handleMsgSignal(4);
  control_->handleMsgSignal(5);
  platform::runFor(4);
  EXPECT_THAT(pushed_, IsEmpty());
  EXPECT_FALSE(control_->bgLogic()->isWorking());
}

TEST_F(ScaleLogicTest, TheScanFollowsBluetoothAndTheApplication) {
  using Notice = platform::ui::Application::Notice;
  auto& application = platform::ui::Application::sharedApplication();
  application.post(Notice::didBecomeActive);
  platform::runFor(1);
  EXPECT_TRUE(control_->bgLogic()->isWorking());

  sim_->setState(platform::ble::ManagerState::poweredOff);
  platform::runFor(10);
  // NotConnected follows because losing the power also ends the running scan.
  EXPECT_THAT(pushed_, ElementsAre(ScaleStateBluetoothOff, ScaleStateNotConnected));
  EXPECT_FALSE(control_->bgLogic()->isWorking());

  sim_->setState(platform::ble::ManagerState::poweredOn);
  // The scan comes back with the same delay as after a room message: not yet at 2.5 s, but running
  // at 3.5 s.
  platform::runFor(2.5);
  EXPECT_FALSE(control_->bgLogic()->isWorking());
  platform::runFor(1);
  EXPECT_TRUE(control_->bgLogic()->isWorking());
  EXPECT_EQ(pushed_.back(), ScaleStateBluetoothOn);

  application.post(Notice::willResignActive);
  platform::runFor(1);
  EXPECT_FALSE(control_->bgLogic()->isWorking());
}

TEST_F(ScaleLogicTest, NearbyForTwentyWholeSecondsAfterAReading) {
  EXPECT_TRUE(control_->isInNearby());
  // The reading carries the time 1, yet the window below is measured by how far the virtual clock
  // moves after its arrival.
  control_->scaleBGSendRealTimeSignal(liveReading(1, false));
  // 19.9 s counts as 19 whole seconds and is still near; the next 0.1 s makes it 20 and ends the
  // window.
  tarlin::test::virtualClock().advance(19.9);
  EXPECT_TRUE(control_->isInNearby());
  tarlin::test::virtualClock().advance(0.1);
  EXPECT_FALSE(control_->isInNearby());
}

TEST_F(ScaleLogicTest, AReplacedScaleRoomIsObserved) {
  auto hospital = BLEHospital::defaultInstance();
  auto first = std::dynamic_pointer_cast<BLEORScale>(hospital->curORWithType("orScale"));
  ASSERT_NE(first, nullptr);
  first->msgSignal().sendNext(1002);
  platform::runFor(1);
  EXPECT_THAT(pushed_, ElementsAre(ScaleStateDisconnected));

  // An unbind forgets the room; the next bind registers a new one.
  hospital->unRegisterOR(first);
  auto second = BLEORScale::create();
  hospital->registerOR(second);
  // Sent only after the second room is registered, so the control can find that room when the new
  // bind is announced.
  control_->sendScaleState(ScaleStateBound);
  platform::runFor(1);
  second->msgSignal().sendNext(1002);
  platform::runFor(1);
  // The first room sends nothing after the swap, so the second Disconnected shows that the new
  // room is being heard.
  EXPECT_THAT(pushed_, ElementsAre(ScaleStateDisconnected, ScaleStateBound, ScaleStateDisconnected));
}

TEST_F(ScaleLogicTest, AnUpgradeFiresOnStateSix) {
  base::Bytes image(260);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 13 + 1);
  const std::string path = platform::Files::documentsDirectory() + "/scale-fw.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  std::vector<double> progress;
  bool completed = false;
  // Subscribed before the upgrade is asked for, so neither early progress nor the completion can
  // be missed.
  auto fw = control_->fwSignal().subscribeNextCompleted([&](const double& p) { progress.push_back(p); },
                                                        [&] { completed = true; });
  control_->upgradeFW({"V1.2.4", path});
  // The request stays pending while the upgrade is under way and is cleared by the time the signal
  // has completed.
  EXPECT_TRUE(control_->isNeedUpgrade());
  ASSERT_TRUE(runUntil([&] { return completed; }, 200));
  EXPECT_EQ(scale_->firmwareImage(), image);
  EXPECT_NE(std::find(pushed_.begin(), pushed_.end(), ScaleStateConnected), pushed_.end());
  EXPECT_FALSE(progress.empty());
  EXPECT_FALSE(control_->isNeedUpgrade());
}

TEST_F(ScaleLogicTest, AnUnbindWhileOneRunsOnlyStopsTheScan) {
  control_->startBGScanTask();
  platform::runFor(1);
  control_->unbindScale();
  EXPECT_FALSE(control_->bgLogic()->isWorking());
  ASSERT_TRUE(control_->unbindLogic()->isWorkingOn());
  // Still bound: the unbind waits for the cloud's answer on this thread.
  control_->startBGScanTask();
  ASSERT_TRUE(control_->bgLogic()->isWorking());
  control_->unbindScale();
  EXPECT_FALSE(control_->bgLogic()->isWorking());
  platform::runFor(1);
  // The second call found an unbind under way, so it stopped the scan but announced no second
  // start.
  EXPECT_EQ(std::count(pushed_.begin(), pushed_.end(), ScaleStateUnbindStarted), 1);
}

TEST_F(ScaleLogicTest, SignOutDisconnectsTheScale) {
  ASSERT_TRUE(control_->startConnect());
  // Waits until connecting has ended as well, so the sign-out does not meet a connection that is
  // still being set up.
  ASSERT_TRUE(runUntil([this] { return control_->isConnectedScale() && !control_->isConnecting(); }, 60));
  control_->logout();
  ASSERT_TRUE(runUntil([this] { return !scale_->isConnected(); }, 30));
  // The link is already down; this gives the news time to reach the control, which keeps its own
  // view of the connection.
  platform::runFor(1);
  EXPECT_FALSE(control_->isConnectedScale());
}

TEST_F(ScaleLogicTest, NoUpgradeWithoutABoundScale) {
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(false);
  // Without a bind the request is not kept, so there is no pending upgrade for a later connection
  // to pick up.
  control_->upgradeFW({"V1.2.4", "/nowhere"});
  platform::runFor(5);
  EXPECT_FALSE(control_->isNeedUpgrade());
  EXPECT_THAT(pushed_, IsEmpty());
}

TEST_F(ScaleLogicTest, TheBluetoothPromptMakesACentralWithThePowerAlert) {
  auto asked = std::make_shared<std::vector<platform::ble::CentralOptions>>();
  // Takes the place of the world's factory: it notes the options of each central asked for and
  // still hands back a simulated one.
  platform::ble::Central::installFactory(
      [asked](std::weak_ptr<platform::ble::CentralDelegate>, std::shared_ptr<platform::DispatchQueue>,
              const platform::ble::CentralOptions& options) -> std::shared_ptr<platform::ble::Central> {
        asked->push_back(options);
        return platform::ble::SimulatedCentral::create();
      });
  control_->showBluetoothOpenAlertView();
  platform::runFor(1);
  // The recording factory is withdrawn before the checks, because a failing ASSERT would leave the
  // test early.
  platform::ble::Central::installFactory(nullptr);
  ASSERT_EQ(asked->size(), 1u);
  EXPECT_TRUE(asked->front().showPowerAlert);
}

}  // namespace
}  // namespace scalecontroltest
