/*
 * Follows a connect run of ScaleConnectLogic against a simulated scale: finding it, linking,
 * setting it up, syncing the history and reporting an outcome. One listener records states, live
 * readings and battery flags, the other the outcome codes, where 0 is success. Whole runs go
 * through connect(), which pumps simulated time until an outcome arrives. Single steps are tested
 * by calling them on the scale queue once the scale has been connected into its room.
 */
#include "scalecontrol/ScaleConnectLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BoundScaleWorld.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/scale/BLEORScale.h"
#include "platform/Dispatch.h"
#include "platform/ble/Peripheral.h"
#include "scalecontrol/KVScaleInfo.h"
#include "support/TestSupport.h"

namespace scalecontroltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Kind = blesim::SimulatedScale::ReadingKind;

class ScaleConnectLogicTest : public BoundScaleWorld {
 protected:
  void SetUp() override {
    BoundScaleWorld::SetUp();
    // Two separate listeners: the one given at creation hears states and readings, the one set
    // below hears how a run ended.
    logic_ = ScaleConnectLogic::initWithDelegate(recorder_);
    logic_->setDelegate(outcome_);
  }

  // Starts a run and pumps until it has reported its outcome.
  bool connect(double seconds = 60) {
    const bool started = logic_->startConnect();
    // Stops at the first outcome, so a second connect() in the same test would not wait. The extra
    // second afterwards lets a surplus outcome or state arrive and be noticed.
    runUntil([this] { return !outcome_->outcomes().empty(); }, seconds);
    platform::runFor(1);
    // Tells whether a run was under way, not whether it succeeded; that is in the outcomes.
    return started;
  }

  bool roomReady() const {
    auto room = BLEHospital::defaultInstance()->curORWithType("orScale");
    // There may be no room yet; one that exists counts only after its set-up has finished.
    return room && room->isInitialReady();
  }

  std::shared_ptr<PartRecorder> recorder_ = std::make_shared<PartRecorder>();
  std::shared_ptr<ConnectOutcome> outcome_ = std::make_shared<ConnectOutcome>();
  std::shared_ptr<ScaleConnectLogic> logic_;
};

// The connection parameters checked here are four 16-bit numbers, low byte first: F4 01 is 0x01F4,
// which is 500.
TEST_F(ScaleConnectLogicTest, ConnectsByTheStoredIdentifierAndSetsTheScaleUp) {
  // An outdated version is stored first, to show that the set-up replaces it with the one read
  // from the scale.
  KVScaleInfo::defaultScaleInfo()->updateScaleFirmwareV("V0.0.1");
  ASSERT_TRUE(connect());
  EXPECT_THAT(outcome_->outcomes(), ElementsAre(0));
  EXPECT_THAT(recorder_->states(),
              ElementsAre(ScaleStateConnecting, ScaleStateConnected, ScaleStateSyncStarted, ScaleStateSyncDone));
  EXPECT_TRUE(roomReady());
  EXPECT_FALSE(logic_->isWorkingOn());
  EXPECT_FALSE(logic_->isConnecting());
  EXPECT_EQ(KVScaleInfo::defaultScaleInfo()->getScaleFirmwareVersion(), "V1.2.3");
  EXPECT_EQ(logic_->deviceInfo().firmwareVersion, "V1.2.3");
  // The scale's 24/40 is outside the rule: rewritten to 25, 40, 0, 500.
  EXPECT_EQ(scale_->connectionParameters(), (base::Bytes{25, 0, 40, 0, 0, 0, 0xF4, 0x01}));
  // The test switch read 03 00 and was set.
  EXPECT_EQ(scale_->testValue(), (base::Bytes{3, 1, 0, 0, 0}));
  EXPECT_THAT(scale_->received(), ::testing::Contains(::testing::StartsWith("write 2A2B ")));
}

TEST_F(ScaleConnectLogicTest, FindsTheScaleByAScanWhenNoIdentifierIsStored) {
  // With the identifier emptied, the MAC is all there is to find the scale by.
  bind(kMac, "");
  ASSERT_TRUE(connect());
  EXPECT_THAT(outcome_->outcomes(), ElementsAre(0));
  EXPECT_EQ(recorder_->states().front(), ScaleStateConnecting);
  // The identifier found by the scan is stored, so a later run can connect by it.
  EXPECT_EQ(KVScaleInfo::defaultScaleInfo()->getScalePeripheralUUID(), scaleIdentifier());
}

// As the background scan does, the reconnect scan widens a MAC stored by its last six digits.
TEST_F(ScaleConnectLogicTest, TheReconnectScanWidensASixDigitStoredMac) {
  sim_->removePeripheral(scale_);
  // The stored digits 334455 are widened to 880F10334455, the address of this scale. The default
  // scale is removed first, so nothing else can be found.
  auto widened = addScale({0x88, 0x0F, 0x10, 0x33, 0x44, 0x55});
  bind("334455", "");
  ASSERT_TRUE(connect());
  EXPECT_THAT(outcome_->outcomes(), ElementsAre(0));
  EXPECT_EQ(KVScaleInfo::defaultScaleInfo()->getScalePeripheralUUID(),
            sim_->peripheralFor(*widened)->identifier().toString());
}

TEST_F(ScaleConnectLogicTest, FindsAScaleTheSystemHoldsConnectedWithoutScanning) {
  connectScaleIntoRoom();
  // Counted after the connection is made, so that only the search below could add to it.
  const int scans = sim_->scanStartCount();
  std::shared_ptr<BLEPeripheralModal> found;
  onScaleQueue([&] {
    logic_->findRightOnePeripheralTypeWithBlock(
        [&](bool, std::shared_ptr<BLEPeripheralModal> record) { found = std::move(record); });
  });
  // Checked with no pumping in between: the block must have been called by the time the queue work
  // is done.
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->peripheral()->identifier().toString(), scaleIdentifier());
  EXPECT_EQ(sim_->scanStartCount(), scans);
}

TEST_F(ScaleConnectLogicTest, AScaleNotFoundWithinTwentySecondsIsError52) {
  bind(kMac, "");
  sim_->removePeripheral(scale_);
  // The 40 s go well past the search limit of 20 s.
  ASSERT_TRUE(connect(40));
  EXPECT_THAT(outcome_->outcomes(), ElementsAre(ScaleConnectErrorNotFound));
  // Connecting is reported only once a scale has been found, so here it is absent, unlike in the
  // set-up failures below.
  EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateNotConnected));
  EXPECT_FALSE(logic_->isWorkingOn());
}

TEST_F(ScaleConnectLogicTest, ASetUpFailureIsError53WithoutStateSix) {
  scale_->setMisbehaviour({.silent = true});
  ASSERT_TRUE(connect(120));
  EXPECT_THAT(outcome_->outcomes(), ElementsAre(ScaleConnectErrorSetUpFailed));
  EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateConnecting, ScaleStateNotConnected));
  EXPECT_FALSE(roomReady());
  // Nothing could be read from the silent scale, so the stored version stays as it was.
  EXPECT_EQ(KVScaleInfo::defaultScaleInfo()->getScaleFirmwareVersion(), "V1.2.3");
  EXPECT_TRUE(logic_->isNeedSync());
}

// The clock is the last step of the set-up: a scale that refuses it is not set up.
TEST_F(ScaleConnectLogicTest, ARefusedTimeWriteIsASetUpFailure) {
  scale_->setMisbehaviour({.refuseTime = true});
  ASSERT_TRUE(connect());
  EXPECT_THAT(outcome_->outcomes(), ElementsAre(ScaleConnectErrorSetUpFailed));
  EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateConnecting, ScaleStateNotConnected));
  EXPECT_FALSE(roomReady());
  EXPECT_EQ(logic_->bindedPeripheral(), nullptr);
  // The write did reach the scale, so the failure comes from its refusal and not from a step
  // before it.
  EXPECT_THAT(scale_->received(), ::testing::Contains(::testing::StartsWith("write 2A2B ")));
}

TEST_F(ScaleConnectLogicTest, RefusesWithoutABindOrWithBluetoothOff) {
  sim_->setState(platform::ble::ManagerState::poweredOff);
  platform::runFor(1);
  EXPECT_FALSE(logic_->startConnect());
  // The refusal is returned at once, but the outcome and state are delivered later and need
  // pumping.
  platform::runFor(1);
  EXPECT_THAT(outcome_->outcomes(), ElementsAre(ScaleConnectErrorBluetoothOff));
  EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateNotConnected));

  KVScaleInfo::defaultScaleInfo()->updateScaleHasBind(false);
  EXPECT_FALSE(logic_->startConnect());
  platform::runFor(1);
  // Still a single outcome although Bluetooth remains off: the missing bind is checked first, and
  // it reports a state but no error.
  EXPECT_THAT(outcome_->outcomes(), ElementsAre(ScaleConnectErrorBluetoothOff));
  EXPECT_THAT(recorder_->states(), ElementsAre(ScaleStateNotConnected, ScaleStateNotConnected));
}

TEST_F(ScaleConnectLogicTest, AStartDuringARunStartsNothingMore) {
  ASSERT_TRUE(logic_->startConnect());
  // Returns true although nothing new begins, since a run is already under way.
  EXPECT_TRUE(logic_->startConnect());
  runUntil([this] { return !outcome_->outcomes().empty(); }, 60);
  platform::runFor(5);
  EXPECT_THAT(outcome_->outcomes(), ElementsAre(0));
  const auto states = recorder_->states();
  EXPECT_EQ(std::count(states.begin(), states.end(), ScaleStateConnecting), 1);
}

TEST_F(ScaleConnectLogicTest, LowBatteryFlagOfOneOrTwoBytes) {
  struct Case {
    base::Bytes value;
    std::optional<uint8_t> flag;
  };
  // A single byte is itself the flag. With two bytes the first must be 01 and the second is the
  // flag: 01 00 gives 0, while 02 01 gives none. Empty and three-byte values give none either.
  for (const Case& c :
       {Case{{0x01}, 1}, Case{{0x00}, 0}, Case{{0x01, 0x00}, 0}, Case{{0x01, 0x01}, 1},
        Case{{0x02, 0x01}, std::nullopt}, Case{{}, std::nullopt}, Case{{0x01, 0x01, 0x01}, std::nullopt}}) {
    EXPECT_EQ(ScaleConnectLogic::lowBatteryFlag(c.value), c.flag) << ::testing::PrintToString(c.value);
  }
}

TEST_F(ScaleConnectLogicTest, ReadsAndHearsTheLowBatteryFlagOnTheMainThread) {
  scale_->setLowBattery(1);  // reads 01 01
  ASSERT_TRUE(connect());
  // The read's answer also reaches the watcher: the flag may arrive twice.
  const auto afterConnect = recorder_->batteryFlags();
  ASSERT_FALSE(afterConnect.empty());
  EXPECT_THAT(afterConnect, ::testing::Each("1"));
  // Expected in turn: "1", then "0", then nothing, as 02 01 holds no flag.
  for (const base::Bytes& value : {base::Bytes{0x01}, base::Bytes{0x01, 0x00}, base::Bytes{0x02, 0x01}}) {
    scale_->setLowBatteryValue(value);
    platform::runFor(1);
  }
  const auto flags = recorder_->batteryFlags();
  // Skips the flags heard while connecting, whose number may vary.
  EXPECT_THAT(std::vector<std::string>(flags.begin() + static_cast<std::ptrdiff_t>(afterConnect.size()), flags.end()),
              ElementsAre("1", "0"));
}

TEST_F(ScaleConnectLogicTest, TheTestSwitchIsRewrittenUnlessItReads0301) {
  struct Case {
    base::Bytes value;
    bool rewritten;
  };
  connectScaleIntoRoom();
  // The first two bytes decide: 03 01 is left alone with or without the trailing zeros, while a
  // shorter or empty value is rewritten in full.
  for (const Case& c :
       {Case{{3, 1, 0, 0, 0}, false}, Case{{3, 1}, false}, Case{{3, 0}, true}, Case{{3}, true}, Case{{}, true}}) {
    scale_->setTestValue(c.value);
    onScaleQueue([&] { logic_->readAndSetIfNeedTestCharacter(); });
    const base::Bytes set{3, 1, 0, 0, 0};
    EXPECT_EQ(scale_->testValue(), c.rewritten ? set : c.value) << ::testing::PrintToString(c.value);
  }
}

TEST_F(ScaleConnectLogicTest, LiveNotificationsDropSteppingOffOutsideBabyMode) {
  ASSERT_TRUE(connect());
  const base::Date now = platform::Clock::current().now();
  scale_->sendLiveReading({now, 61, 500}, Kind::stable);
  scale_->sendLiveReading({now, 61, 500}, Kind::steppedOff);
  // Lets both readings be handled before the mode changes; otherwise the first stepped-off one
  // could be judged by baby mode.
  platform::runFor(1);
  logic_->setIsBabyScaleMode(true);
  scale_->sendLiveReading({now, 12, 500}, Kind::steppedOff);
  platform::runFor(1);
  auto readings = recorder_->readings();
  // Two of the three sent: the stable one, and the stepping off that baby mode lets through.
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_FALSE(readings[0].babyMode);
  EXPECT_FLOAT_EQ(readings[0].model.kgWeight, 61);
  EXPECT_TRUE(readings[1].babyMode);
  EXPECT_TRUE(readings[1].model.isLeaveScale);
  EXPECT_TRUE(readings[1].onMain);
}

}  // namespace
}  // namespace scalecontroltest
