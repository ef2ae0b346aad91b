// The band controller while a phone run is recorded: the band is kept
// connected and synchronised after every loss.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "support/BandLogicWorld.h"
#include "band/sync/BandLogic.h"
#include "foundation/KVAppCommonInfo.h"
#include "platform/Dispatch.h"
#include "platform/ble/Central.h"

namespace tarlin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class BandLogicRunRecordingTest : public BandLogicWorld {
 protected:
  void SetUp() override {
    BandLogicWorld::SetUp();
    setLastSyncDate(now().dateByAddingTimeInterval(-600));
  }

  static bool upgradesForbidden() { return KVAppCommonInfo::defaultAppCommonInfo()->appSignForWithoutUpgradeFW(); }
};

const std::vector<int64_t> kSynchronised = {kBandStateConnecting, kBandStateConnected, kBandStateSyncStarted,
                                            kBandStateSyncSucceeded};

std::vector<int64_t> join(std::vector<int64_t> head, const std::vector<int64_t>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(BandLogicRunRecordingTest, ARunForbidsUpgradesAndGetsABandNotConnectedSynchronised) {
  logic_->startKeepConnectingDuringRun();
  EXPECT_TRUE(upgradesForbidden());
  EXPECT_TRUE(logic_->keepingConnectForRunTracker());
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_THAT(stateList_, ElementsAreArray(kSynchronised));

  stateList_.clear();
  logic_->startKeepConnectingDuringRun();  // connected already: nothing to do
  platform::runFor(30);
  EXPECT_TRUE(stateList_.empty());

  logic_->stopKeepConnectingDuringRun();
  EXPECT_FALSE(upgradesForbidden());
  EXPECT_FALSE(logic_->keepingConnectForRunTracker());
}

// Bluetooth coming back and a disconnection get a synchronisation 0.5 s
// later while a run is recorded; otherwise they are only reported.
TEST_F(BandLogicRunRecordingTest, RoomMessagesResynchroniseOnlyDuringARun) {
  struct Case {
    const char* name;
    int64_t message;
    bool recording;
    std::vector<int64_t> states;
  };
  const Case cases[] = {
      {"Bluetooth on during a run", 5, true, join({kBandStateBluetoothOn}, kSynchronised)},
      {"disconnected during a run", 1002, true, join({kBandStateDisconnected}, kSynchronised)},
      {"Bluetooth on after the run", 5, false, {kBandStateBluetoothOn}},
      {"disconnected after the run", 1002, false, {kBandStateDisconnected}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    connectFirst();
    logic_->startKeepConnectingDuringRun();
    if (!c.recording) logic_->stopKeepConnectingDuringRun();
    room_->setInitialReady(false);  // as every room message leaves the room
    room_->msgSignal().sendNext(c.message);
    platform::runFor(0.45);
    EXPECT_THAT(stateList_, ElementsAre(c.states.front())) << "nothing before 0.5 s";
    platform::runFor(60);
    EXPECT_THAT(stateList_, ElementsAreArray(c.states));
  }
}

// A failed connect for a synchronisation during a run is retried 0.5 s later,
// except when the band was not found (52).
TEST_F(BandLogicRunRecordingTest, AFailedConnectIsRetriedUnlessTheBandWasNotFound) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::vector<int64_t> states;
  };
  const Case cases[] = {
      // The band refuses our user once (53), then takes it.
      {"refused once",
       [this] {
         band_->setStoredUser(userNumber() + 1);
         onState_ = [this](int64_t state) {
           if (state == kBandStateConnectFailed) band_->setStoredUser(userNumber());
         };
       },
       join({kBandStateConnecting, kBandStateConnectFailed}, kSynchronised)},
      {"not found",
       [this] {
         bindBandInStore(false);
         band_->setAdvertising(false);
       },
       {kBandStateConnecting, kBandStateConnectFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.spoil();
    std::vector<double> times;
    auto spoiled = onState_;
    onState_ = [&](int64_t state) {
      times.push_back(now().timeIntervalSince1970());
      if (spoiled) spoiled(state);
    };
    logic_->startKeepConnectingDuringRun();
    ASSERT_TRUE(runUntil([&] { return stateList_.size() >= c.states.size(); }));
    platform::runFor(120);
    EXPECT_THAT(stateList_, ElementsAreArray(c.states));
    if (c.states.size() > 2) {
      ASSERT_GE(times.size(), 3u);
      EXPECT_NEAR(times[2] - times[1], 0.5, 0.05) << "the retry follows 0.5 s after the failure";
    }
  }
}

// With Bluetooth off the retry finds nothing to do; Bluetooth coming back
// brings the synchronisation.
TEST_F(BandLogicRunRecordingTest, WithBluetoothOffTheRunWaitsForItToComeBack) {
  sim_->setState(platform::ble::ManagerState::poweredOff);
  ASSERT_TRUE(runUntilState(kBandStateBluetoothOff));
  logic_->startKeepConnectingDuringRun();
  platform::runFor(5);
  EXPECT_THAT(stateList_, ElementsAre(kBandStateBluetoothOff)) << "no attempt while Bluetooth is off";

  logic_->startSyncData();  // fails with 51 on the spot
  platform::runFor(60);
  EXPECT_THAT(stateList_, ElementsAre(kBandStateBluetoothOff, kBandStateConnecting, kBandStateConnectFailed));

  stateList_.clear();
  sim_->setState(platform::ble::ManagerState::poweredOn);
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_THAT(stateList_, ElementsAreArray(join({kBandStateBluetoothOn}, kSynchronised)));
}

}  // namespace
}  // namespace tarlin::test
