/*
 * Tests the single steps that the scale flows are built from: connecting, connection parameters,
 * device information, clock, state checks and the stored bind. The steps block, so the tests run
 * them through onScaleQueue and check both the returned value and what the simulated scale
 * received. Where a step gets nullptr for the peripheral, it works on the scale that
 * connectScaleIntoRoom put in the room. Elapsed virtual time shows how many attempts and pauses a
 * connect went through.
 */
#include "scalecontrol/ScaleLogicBase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ScaleControlWorld.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/profile/ScaleGatt.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "scalecontrol/KVScaleInfo.h"
#include "support/TestSupport.h"

namespace scalecontroltest {
namespace {

class ScaleLogicBaseTest : public ScaleControlWorld {
 protected:
  // The values the scale was told on 2A04, as hex.
  std::vector<std::string> parameterWrites() const {
    std::vector<std::string> out;
    // The scale logs a write as "write", the characteristic and the hex value. The prefix ends in
    // a space, so cutting it off leaves just the hex.
    const std::string prefix = "write " + ScaleGatt::kConnectionParameters.toString() + " ";
    for (const auto& line : scale_->received())
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
  }
};

TEST_F(ScaleLogicBaseTest, ConnectionParametersOutsideTheRuleAreRewritten) {
  connectScaleIntoRoom();
  struct Case {
    uint16_t min, max;
    bool rewritten;
  };
  // The pair 25/40 and the equal pairs 26/26 and 40/40 are kept. Lying between 25 and 40 is not
  // enough: 30/40 is rewritten, and so is 25/39.
  const Case cases[] = {{26, 26, false}, {40, 40, false}, {25, 40, false}, {24, 24, true},
                        {41, 41, true},  {25, 39, true},  {30, 40, true}};
  for (const Case& c : cases) {
    // Minimum and maximum take two bytes each, low byte first. The values used here fit in one
    // byte, so the high bytes are 0.
    scale_->setValue(ScaleGatt::kConnectionParameters,
                     {static_cast<uint8_t>(c.min), 0, static_cast<uint8_t>(c.max), 0, 0, 0, 0xF4, 0x01});
    // Writes of earlier rows, and of the connect itself, stay in the log, so only the growth from
    // here counts.
    const size_t before = parameterWrites().size();
    bool ok = false;
    onScaleQueue([&] { ok = ScaleLogicBase::setupScaleConnectInterval(nullptr); });
    EXPECT_TRUE(ok) << c.min << "/" << c.max;
    auto writes = parameterWrites();
    ASSERT_EQ(writes.size(), before + (c.rewritten ? 1 : 0)) << c.min << "/" << c.max;
    // Low byte first, 1900 is 25 and 2800 is 40, the pair that the table above leaves alone.
    if (c.rewritten) EXPECT_EQ(writes.back(), "190028000000f401");
  }
}

TEST_F(ScaleLogicBaseTest, AShortOrFailedParameterReadIsNo) {
  connectScaleIntoRoom();
  // Seven bytes, one short of the full value. A pair of 24/24 would call for a rewrite, so the
  // empty write list at the end shows that the short value was not acted on.
  scale_->setValue(ScaleGatt::kConnectionParameters, {24, 0, 24, 0, 0, 0, 0xF4});
  bool ok = true;
  onScaleQueue([&] { ok = ScaleLogicBase::setupScaleConnectInterval(nullptr); });
  EXPECT_FALSE(ok);
  // Now the read gets no answer at all, which must give the same no as the short one. ok is
  // already false here, so the check relies on the step storing its own result.
  scale_->setMisbehaviour({.silent = true});
  onScaleQueue([&] { ok = ScaleLogicBase::setupScaleConnectInterval(nullptr); });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(parameterWrites().empty());
}

TEST_F(ScaleLogicBaseTest, ConnectRetriesOnceTwoSecondsLater) {
  struct Case {
    platform::ble::ConnectBehaviour behaviour;
    // Two ignored attempts and the pause between them make 15 + 2 + 15 = 32 s, two refusals just
    // the 2 s pause. The upper bound lies one second above, which leaves no room for another pause
    // and attempt.
    double minSeconds, maxSeconds;
  };
  // A refusal comes back at once; an ignored attempt waits out its 15 s.
  const Case cases[] = {{platform::ble::ConnectBehaviour::refuse, 2, 3},
                        {platform::ble::ConnectBehaviour::ignore, 32, 33}};
  for (const Case& c : cases) {
    scale_->setConnectBehaviour(c.behaviour);
    tarlin::test::VirtualStopwatch watch;
    bool ok = true;
    onScaleQueue([&] { ok = ScaleLogicBase::connectToPeripheral(scaleRecord()); });
    EXPECT_FALSE(ok);
    EXPECT_GE(watch.elapsed(), c.minSeconds);
    EXPECT_LT(watch.elapsed(), c.maxSeconds);
  }
  scale_->setConnectBehaviour(platform::ble::ConnectBehaviour::accept);
  bool ok = false;
  onScaleQueue([&] { ok = ScaleLogicBase::connectToPeripheral(scaleRecord()); });
  EXPECT_TRUE(ok);
  EXPECT_TRUE(scale_->isConnected());
  // Connected: no connect task at all, so a scale that now refuses still answers YES.
  scale_->setConnectBehaviour(platform::ble::ConnectBehaviour::refuse);
  tarlin::test::VirtualStopwatch watch;
  onScaleQueue([&] { ok = ScaleLogicBase::connectToPeripheral(scaleRecord()); });
  EXPECT_TRUE(ok);
  EXPECT_LT(watch.elapsed(), 1) << "a refused try and its retry would take 2 s";
}

TEST_F(ScaleLogicBaseTest, ReadsTheDeviceInformationAndSetsTheClock) {
  connectScaleIntoRoom();
  KVScaleDeviceInfo info;
  bool read = false, clock = false;
  onScaleQueue([&] {
    read = ScaleLogicBase::getScaleBasicInfoWithDeviceInfo(nullptr, info);
    clock = ScaleLogicBase::setTime(nullptr);
  });
  ASSERT_TRUE(read);
  EXPECT_TRUE(clock);
  EXPECT_EQ(info.serialNumber, "SIM0000001");
  EXPECT_EQ(info.firmwareVersion, "V1.2.3");
  EXPECT_EQ(info.deviceId, "F011220000334455");
  EXPECT_EQ(info.companyId, "1");
  EXPECT_EQ(info.venderId, "343");
  ASSERT_TRUE(info.bindDate.has_value());
  // The bind date is taken from the clock during the read, so a few seconds of virtual time may
  // lie between it and now.
  EXPECT_NEAR(info.bindDate->secondsSince1970, platform::Clock::current().now().secondsSince1970, 5);
  EXPECT_NEAR(scale_->scaleNow().secondsSince1970, platform::Clock::current().now().secondsSince1970, 2);

  // A failed read stops the list there.
  scale_->setMisbehaviour({.silent = true});
  // A fresh record, so the empty serial number below means that nothing was filled in before the
  // failed read.
  KVScaleDeviceInfo none;
  onScaleQueue([&] { read = ScaleLogicBase::getScaleBasicInfoWithDeviceInfo(nullptr, none); });
  EXPECT_FALSE(read);
  EXPECT_EQ(none.serialNumber, "");
}

// The steps are called straight from the test's own thread, which is the main one. The scale is
// connected first, so a missing link cannot be the reason for the refusal.
TEST_F(ScaleLogicBaseTest, StepsRefuseTheMainThread) {
  connectScaleIntoRoom();
  KVScaleDeviceInfo info;
  EXPECT_FALSE(ScaleLogicBase::getScaleBasicInfoWithDeviceInfo(nullptr, info));
  EXPECT_FALSE(ScaleLogicBase::discoverWithPeripheral(scaleRecord()));
  EXPECT_FALSE(ScaleLogicBase::setTime(scaleRecord()));
}

TEST_F(ScaleLogicBaseTest, BoundMacAndChecks) {
  struct Case {
    std::string stored, expected;
  };
  // A stored value of six digits gets 880F10 put in front, a full twelve-digit address stays as it
  // is, and an empty one stays empty.
  const Case cases[] = {{"334455", "880F10334455"}, {"F01122334455", "F01122334455"}, {"", ""}};
  for (const Case& c : cases) {
    KVScaleInfo::defaultScaleInfo()->updateScaleMacAddr(c.stored);
    EXPECT_EQ(ScaleLogicBase::bindedScaleMacAddr(), c.expected) << c.stored;
  }
  EXPECT_TRUE(ScaleLogicBase::hasLogin());
  EXPECT_FALSE(ScaleLogicBase::hasBindScale());
  EXPECT_FALSE(ScaleLogicBase::hasConnected());
  connectScaleIntoRoom();
  EXPECT_TRUE(ScaleLogicBase::hasConnected());
  EXPECT_TRUE(ScaleLogicBase::bluetoothIsOpened());
  sim_->setState(platform::ble::ManagerState::poweredOff);
  // Pumps the main queue so that the power change reaches the room before the checks.
  platform::runFor(1);
  EXPECT_FALSE(ScaleLogicBase::bluetoothIsOpened());
  EXPECT_FALSE(ScaleLogicBase::hasConnected()) << "the room heard the power go";
  sim_->setState(platform::ble::ManagerState::unauthorized);
  platform::runFor(1);
  EXPECT_TRUE(ScaleLogicBase::bluetoothIsOpened()) << "only powered off counts as off";
}

TEST_F(ScaleLogicBaseTest, UserIdCheckIsTheCrcOfTheLow32Bits) {
  struct Case {
    std::string userId, crc;
  };
  // 4294967297 is 2^32 + 1, so its low 32 bits are 1 and it shares the check 8f with user 1.
  const Case cases[] = {{"1", "8f"}, {"4294967297", "8f"}, {"123456789", "2d"}, {"0", "00"}};
  for (const Case& c : cases) {
    KVUserInfo::defaultUserInfo()->updateUserId(c.userId);
    EXPECT_EQ(ScaleLogicBase::getCurrentUserIDCRC8(), c.crc) << c.userId;
  }
}

TEST_F(ScaleLogicBaseTest, PersistsAndClearsABind) {
  connectScaleIntoRoom();
  auto registry = KVBindPeripheralList::defaultPeripheralList();

  KVScaleDeviceInfo noMac;
  noMac.deviceId = "F0112200003344";  // 14 digits give no MAC
  ScaleLogicBase::updateScaleInfoDeviceInfo(scaleRecord(), noMac);
  EXPECT_FALSE(ScaleLogicBase::hasBindScale());
  EXPECT_TRUE(registry->bandList().value_or(std::vector<KVBindPeripheralRecord>{}).empty());

  KVScaleDeviceInfo info;
  info.deviceId = "F011220000334455";
  info.firmwareVersion = "V1.2.3";
  info.bindDate = base::Date{1772409000};
  // Stored before the bind, so there is a sync date to find in the registry entries checked below.
  KVScaleInfo::defaultScaleInfo()->updateLastSyncDate(base::Date{1772409500});
  ScaleLogicBase::updateScaleInfoDeviceInfo(scaleRecord(), info);
  auto record = KVScaleInfo::defaultScaleInfo();
  EXPECT_TRUE(record->hasBindedScaleBool());
  // The address is the first six and the last six digits of the 16-digit device id: F01122 and
  // 334455, without the 0000 between them.
  EXPECT_EQ(record->getScaleMacAddr(), "F01122334455");
  EXPECT_EQ(record->getScaleDeviceID(), "F011220000334455");
  EXPECT_EQ(record->getScalePeripheralUUID(), scaleIdentifier());
  EXPECT_EQ(record->getScaleFirmwareVersion(), "V1.2.3");
  EXPECT_EQ(record->getBindScaleDate(), base::Date{1772409000});
  EXPECT_TRUE(ScaleLogicBase::hasConnected());

  ASSERT_TRUE(ScaleLogicBase::doLocalUnbind());
  auto list = registry->bandList().value_or(std::vector<KVBindPeripheralRecord>{});
  // The registry keeps a history: the unbind adds a second entry with status 2 behind the bind's
  // entry with status 1 and leaves the first as it was.
  ASSERT_EQ(list.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(list[i].source, 101);
    EXPECT_EQ(list[i].type, 1);
    EXPECT_EQ(list[i].deviceID, "F011220000334455");
    EXPECT_EQ(list[i].deviceMacAddr, "F01122334455");
    EXPECT_EQ(list[i].bindedDate, 1772409000.0);
    EXPECT_EQ(list[i].lastSyncDate, 1772409500.0);
    EXPECT_EQ(list[i].bindedStatus, i == 0 ? 1 : 2);
  }
  EXPECT_FALSE(record->hasBindedScaleBool());
  EXPECT_EQ(record->getScaleMacAddr(), "");
  EXPECT_EQ(record->getScaleDeviceID(), "");
  // The unbind also takes the room out of the hospital, so a later bind has to register a new one.
  EXPECT_EQ(BLEHospital::defaultInstance()->curORWithType("orScale"), nullptr);
  // The link is still to be dropped when doLocalUnbind returns, so the clock has to run before the
  // scale is checked.
  platform::runFor(1);
  EXPECT_FALSE(scale_->isConnected());
}

}  // namespace
}  // namespace scalecontroltest
