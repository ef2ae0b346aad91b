// The band controller while a firmware upgrade is its operation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/BandLogicWorld.h"
#include "band/sync/BandLogic.h"
#include "platform/Dispatch.h"

namespace tarlin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using BandLogicUpgradeTest = BandLogicWorld;

// While the upgrade runs, synchronisation is refused; its progress, then its
// end, reach the firmware signal on the main thread; after the end the
// controller synchronises again.
TEST_F(BandLogicUpgradeTest, SynchronisationWaitsForTheUpgradeWhoseProgressAndEndArePublished) {
  struct Case {
    const char* name;
    std::function<void(ScriptedUpgrade&)> end;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"success", [](ScriptedUpgrade& u) { u.succeed(); }, {"10", "55", "100", "completed"}},
      {"failure", [](ScriptedUpgrade& u) { u.fail(7); }, {"10", "55", "100", "error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    setLastSyncDate(now().dateByAddingTimeInterval(-600));
    connectFirst();
    FirmwareEvents firmware(*logic_);
    logic_->startUpgradeFW();
    EXPECT_EQ(logic_->curOperType(), kBandOperFwUpgrade);
    ASSERT_TRUE(upgrade_);
    EXPECT_EQ(upgrade_->starts(), 1);

    logic_->startSyncData();
    for (double percent : {10.0, 55.0, 100.0}) upgrade_->progress(percent);
    platform::runFor(30);
    EXPECT_TRUE(stateList_.empty());
    EXPECT_EQ(logic_->curOperType(), kBandOperFwUpgrade);
    EXPECT_THAT(firmware.events(), ElementsAre("10", "55", "100"));

    c.end(*upgrade_);
    platform::runFor(1);
    EXPECT_THAT(firmware.events(), ElementsAreArray(c.events));
    EXPECT_TRUE(firmware.allOnMainThread());
    EXPECT_EQ(logic_->curOperType(), kBandOperSync);
    EXPECT_TRUE(handled().empty());

    logic_->startSyncData();
    ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
    EXPECT_THAT(stateList_, ElementsAre(kBandStateSyncStarted, kBandStateSyncSucceeded));
  }
}

// A screen that subscribes for a second upgrade (after the first one failed
// and the user tries again) hears that upgrade, not the end of the first.
TEST_F(BandLogicUpgradeTest, ASecondUpgradeIsHeardByWhoSubscribesForIt) {
  connectFirst();
  {
    FirmwareEvents first(*logic_);
    logic_->startUpgradeFW();
    upgrade_->progress(40);
    upgrade_->fail(7);
    platform::runFor(1);
    EXPECT_THAT(first.events(), ElementsAre("40", "error"));
  }
  FirmwareEvents second(*logic_);
  EXPECT_TRUE(second.events().empty());
  logic_->startUpgradeFW();
  EXPECT_EQ(upgrade_->starts(), 2);
  upgrade_->progress(70);
  upgrade_->succeed();
  platform::runFor(1);
  EXPECT_THAT(second.events(), ElementsAre("70", "completed"));
}

// A transfer that ends after an upgrade took over the operation is dropped:
// no state, nothing handed to the pipeline, the stored date stays.
TEST_F(BandLogicUpgradeTest, ATransferThatEndsDuringAnUpgradeIsDropped) {
  const base::Date from = now().dateByAddingTimeInterval(-86400.0);
  band_->storeMinutes(from, base::Bytes(1440 * 3, 5));
  setLastSyncDate(from);
  connectFirst();
  // The upgrade is asked for the moment the transfer is announced.
  onState_ = [this](int64_t state) {
    if (state == kBandStateSyncStarted) logic_->startUpgradeFW();
  };
  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncStarted));
  ASSERT_TRUE(runUntil([&] { return !logic_->syncLogic()->isWorkingOn(); }));
  platform::runFor(30);
  EXPECT_THAT(stateList_, ElementsAre(kBandStateSyncStarted));
  EXPECT_EQ(logic_->curOperType(), kBandOperFwUpgrade);
  ASSERT_TRUE(upgrade_);
  EXPECT_EQ(upgrade_->starts(), 1);
  EXPECT_TRUE(handled().empty());
  EXPECT_EQ(storedLastSyncDate(), from);
}

// Not connected: the upgrade connects first, without any band state, and
// starts once the band is connected.
TEST_F(BandLogicUpgradeTest, AnUpgradeOfABandNotConnectedConnectsSilentlyThenStarts) {
  FirmwareEvents firmware(*logic_);
  logic_->startUpgradeFW();
  ASSERT_TRUE(runUntil([&] { return upgrade_ && upgrade_->starts() == 1; }));
  platform::runFor(5);
  EXPECT_TRUE(stateList_.empty());
  EXPECT_TRUE(logic_->isConnectedBand());
  EXPECT_TRUE(firmware.events().empty());
  EXPECT_EQ(logic_->curOperType(), kBandOperFwUpgrade);
}

// Until the unbind and upgrade operations are registered, their requests end
// as failures and give the operation back to synchronisation.
TEST_F(BandLogicUpgradeTest, WithoutRegisteredOperationsUnbindAndUpgradeFail) {
  struct Case {
    const char* name;
    bool connectFirst;
    std::function<void(BandLogic&)> request;
    std::vector<int64_t> states;
    std::vector<std::string> firmware;
  };
  const Case cases[] = {
      {"unbind",
       true,
       [](BandLogic& l) { l.startUnbindWithSync(false); },
       {kBandStateUnbindStarted, kBandStateUnbindFailed},
       {}},
      {"unbind after a synchronisation",
       true,
       [](BandLogic& l) { l.startUnbindWithSync(true); },
       {kBandStateSyncStarted, kBandStateSyncSucceeded, kBandStateUnbindStarted, kBandStateUnbindFailed},
       {}},
      {"upgrade", true, [](BandLogic& l) { l.startUpgradeFW(); }, {}, {"error"}},
      {"upgrade, not connected", false, [](BandLogic& l) { l.startUpgradeFW(); }, {}, {"error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    BandLogic::setUnbindLogicMaker(nullptr);
    BandLogic::setFwUpgradeLogicMaker(nullptr);
    setLastSyncDate(now().dateByAddingTimeInterval(-600));
    if (c.connectFirst) connectFirst();
    FirmwareEvents firmware(*logic_);
    c.request(*logic_);
    ASSERT_TRUE(runUntil([&] {
      return !logic_->connectLogic()->isWorkingOn() && !logic_->syncLogic()->isWorkingOn() &&
             logic_->curOperType() == kBandOperSync;
    }));
    platform::runFor(5);
    EXPECT_THAT(stateList_, ElementsAreArray(c.states));
    EXPECT_EQ(firmware.events(), c.firmware);
    EXPECT_TRUE(handled().empty());
    EXPECT_FALSE(logic_->unbindLogic());
    EXPECT_FALSE(logic_->fwUpgradeLogic());
  }
}

}  // namespace
}  // namespace tarlin::test
