/*
 * Checks how an action name becomes the data that a scale task is sent with. Filling the profile
 * looks up the service and characteristic among those discovered on the scale, then adds the
 * bytes, notification keys or UUID lists the action needs. A table covers the actions that
 * succeed; the remaining tests cover refusals with their console lines, and where a task takes its
 * record from. The argument of connectScale() limits how far discovery goes, and so what a lookup
 * can find.
 */
#include "ble/scale/BLESProfileCenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/SimulatedDevicesWorld.h"
#include "base/Calendar.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLEScaleTask.h"
#include "ble/profile/BandUserInfo.h"
#include "ble/profile/ScaleGatt.h"
#include "platform/Console.h"
#include "platform/ble/Gatt.h"

namespace tarlin::test {
namespace {

using platform::ble::Uuid;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using G = ScaleGatt;

// Built from clock fields because the write.curtime row expects the same fields in its bytes.
base::Date localDate(int year, int month, int day, int hour, int minute, int second) {
  base::DateComponents c;
  c.year = year;
  c.month = month;
  c.day = day;
  c.hour = hour;
  c.minute = minute;
  c.second = second;
  return base::Calendar::dateFromComponents(c).value();
}

// A null pointer becomes nullopt, so an expectation left unset means that no characteristic may be
// filled in.
std::optional<Uuid> uuidOf(const std::shared_ptr<platform::ble::Characteristic>& c) {
  return c ? std::optional<Uuid>(c->uuid()) : std::nullopt;
}

// A row lists what the task must hold after filling. Fields left out keep their empty defaults and
// are still compared, so a value filled in by mistake fails. Many rows are given by position, so
// the order of the first five fields must not change.
struct FillCase {
  std::string action{};
  std::function<void(BLETask&)> setUp{};
  std::optional<Uuid> service{};
  std::optional<Uuid> characteristic{};
  base::Bytes data{};
  std::string valueType{};                   // "kNotifyValueType"
  std::string compareType{};                 // "kNotifyCompareType"
  std::string watch{};                       // "kWatchCharacterStr"
  std::vector<Uuid> uuids{};                 // "kUUIDs"
  std::optional<Uuid> dataCharacteristic{};  // "kCBCharacteristisc"
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.action; }

class BLESProfileCenterFillTest : public SimulatedDevicesWorld, public ::testing::WithParamInterface<FillCase> {
 protected:
  // Full discovery has to come first, because most rows look up a characteristic on the connected
  // scale.
  void SetUp() override {
    SimulatedDevicesWorld::SetUp();
    connectScale();
  }
};

TEST_P(BLESProfileCenterFillTest, FillsTheTaskForItsAction) {
  const FillCase& c = GetParam();
  auto t = task(c.action);
  // The input must be in place before fillProfile(), which turns it into the bytes compared below.
  if (c.setUp) c.setUp(*t);
  ASSERT_TRUE(t->fillProfile());
  const BLESendData& sd = t->senddata();
  EXPECT_EQ(sd.service() ? std::optional<Uuid>(sd.service()->uuid()) : std::nullopt, c.service);
  EXPECT_EQ(uuidOf(sd.characteristic()), c.characteristic);
  EXPECT_EQ(uuidOf(sd.characteristicForKey(kCBCharacteristisc)), c.dataCharacteristic);
  EXPECT_EQ(sd.dataValue(), c.data);
  // A key that is not set compares as an empty text here, so these checks do not tell a missing
  // key from an empty one.
  EXPECT_EQ(sd.stringForKey(kNotifyValueType).value_or(""), c.valueType);
  EXPECT_EQ(sd.stringForKey(kNotifyCompareType).value_or(""), c.compareType);
  EXPECT_EQ(sd.stringForKey(kWatchCharacterStr).value_or(""), c.watch);
  EXPECT_EQ(sd.uuidsForKey(kUUIDs).value_or(std::vector<Uuid>{}), c.uuids);
}

// The values climb by 5 and wrap at 256, so bytes out of order would fail the comparison.
base::Bytes image(size_t size) {
  base::Bytes out(size);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(i * 5 + 1);
  return out;
}

// Watch keys are text and must match in form: this UUID is written in full and in upper case,
// while the measurement characteristic appears as the short 2A9C.
const std::string kHistoryText = "00002A2F-0000-3512-2118-0009AF100700";

// A plain read fills in service and characteristic; notify adds the value type and wait the
// compare type, while watch stores the characteristic's text alone. Sync commands 1 and 4 carry a
// four-byte user id, zero when no user is given, and 2 and 3 are a single byte. In write.leparam,
// 500 is 0x01F4 and goes out as F4 01. longwrite.fwchunk needs two characteristics: the control
// one in the usual place and the one for the packets under its own key.
INSTANTIATE_TEST_SUITE_P(
    EveryAction, BLESProfileCenterFillTest,
    ::testing::
        Values(
            FillCase{.action = "scaleDiscoverService", .uuids = G::services()},
            FillCase{.action = "scaleCharacter.discover0",
                     .service = G::kBodyCompositionService,
                     .uuids = {G::kFeature, G::kHistory, G::kCurrentTime, G::kMeasurement}},
            FillCase{.action = "scaleCharacter.discover1",
                     .service = G::kDeviceInformationService,
                     .uuids = {G::kSerialNumber, G::kSoftwareRevision, G::kSystemId, G::kPnpId}},
            FillCase{.action = "scaleCharacter.discover2",
                     .service = G::kVendorService,
                     .uuids = {G::kFirmwareData, G::kFirmwareControl, G::kConnectionParameters, G::kTestSwitch,
                               G::kLowBattery}},
            FillCase{"read.serialNumber", {}, G::kDeviceInformationService, G::kSerialNumber},
            FillCase{"read.firmwareV", {}, G::kDeviceInformationService, G::kSoftwareRevision},
            FillCase{"read.deviceId", {}, G::kDeviceInformationService, G::kSystemId},
            FillCase{"read.PnpId", {}, G::kDeviceInformationService, G::kPnpId},
            FillCase{"write.curtime",
                     [](BLETask& t) { t.setSDDateValue(localDate(2016, 3, 5, 14, 7, 9)); },
                     G::kBodyCompositionService,
                     G::kCurrentTime,
                     {0xE0, 0x07, 3, 5, 14, 7, 9, 0, 0, 0}},
            FillCase{"read.curtime", {}, G::kBodyCompositionService, G::kCurrentTime},
            FillCase{.action = "notify.realtimedata",
                     .service = G::kBodyCompositionService,
                     .characteristic = G::kMeasurement,
                     .valueType = "data"},
            FillCase{.action = "watch.realtimedata", .watch = "2A9C"},
            FillCase{.action = "notify.syncData",
                     .service = G::kBodyCompositionService,
                     .characteristic = G::kHistory,
                     .valueType = "data"},
            FillCase{.action = "wait.syncData",
                     .service = G::kBodyCompositionService,
                     .characteristic = G::kHistory,
                     .compareType = "checkAvailable"},
            FillCase{.action = "watch.syncData", .watch = kHistoryText},
            FillCase{"write.syncCMD",
                     [](BLETask& t) { t.setSDIntValue(1); },
                     G::kBodyCompositionService,
                     G::kHistory,
                     {1, 0, 0, 0, 0}},
            FillCase{"write.syncCMD",
                     [](BLETask& t) { t.setSDIntValue(2); },
                     G::kBodyCompositionService,
                     G::kHistory,
                     {2}},
            FillCase{"write.syncCMD",
                     [](BLETask& t) { t.setSDIntValue(3); },
                     G::kBodyCompositionService,
                     G::kHistory,
                     {3}},
            FillCase{"write.syncCMD",
                     [](BLETask& t) { t.setSDIntValue(4); },
                     G::kBodyCompositionService,
                     G::kHistory,
                     {4, 0, 0, 0, 0}},
            FillCase{
                "write.syncCMD",
                [](BLETask& t) {
                  // The user id goes low byte first, so 0x12345678 follows the command byte as 78
                  // 56 34 12.
                  auto user = std::make_shared<BandUserInfo>();
                  user->setUid(0x12345678);
                  t.setSDIntValue(1);
                  t.senddata().setObjValue(user);
                },
                G::kBodyCompositionService,
                G::kHistory,
                {1, 0x78, 0x56, 0x34, 0x12}},
            FillCase{.action = "longwrite.fwchunk",
                     .setUp = [](BLETask& t) { t.setSDDataValue(image(250)); },
                     .service = G::kVendorService,
                     .characteristic = G::kFirmwareControl,
                     .data = image(250),
                     .dataCharacteristic = G::kFirmwareData},
            FillCase{"write.fwCMD",
                     [](BLETask& t) { t.setSDDataValue({1, 0x70, 0x11, 0x01}); },
                     G::kVendorService,
                     G::kFirmwareControl,
                     {1, 0x70, 0x11, 0x01}},
            FillCase{.action = "notify.fw",
                     .service = G::kVendorService,
                     .characteristic = G::kFirmwareControl,
                     .valueType = "data"},
            FillCase{.action = "watch.fw", .watch = "00001531-0000-3512-2118-0009AF100700"},
            FillCase{.action = "wait.fwStatus",
                     .service = G::kVendorService,
                     .characteristic = G::kFirmwareControl,
                     .compareType = "checkAvailable"},
            FillCase{"read.leparam", {}, G::kVendorService, G::kConnectionParameters},
            FillCase{"write.leparam",
                     [](BLETask& t) { t.setSDArrayValue({24, 40, 0, 500}); },
                     G::kVendorService,
                     G::kConnectionParameters,
                     {0x18, 0, 0x28, 0, 0, 0, 0xF4, 0x01}},
            FillCase{.action = "notify.leparam",
                     .service = G::kVendorService,
                     .characteristic = G::kConnectionParameters,
                     .valueType = "data"},
            FillCase{"read.lowbattery", {}, G::kVendorService, G::kLowBattery},
            FillCase{.action = "notify.lowbattery",
                     .service = G::kVendorService,
                     .characteristic = G::kLowBattery,
                     .valueType = "data"},
            FillCase{.action = "watch.lowbattery", .watch = "00001543-0000-3512-2118-0009AF100700"},
            FillCase{"read.test", {}, G::kVendorService, G::kTestSwitch},
            FillCase{"write.test", {}, G::kVendorService, G::kTestSwitch, {3, 0, 0, 0, 1}}));

// Nothing is connected in advance, as the tests need different depths of discovery or no
// connection at all.
class BLESProfileCenterTest : public SimulatedDevicesWorld {};

// Sync commands run from 1 to 4, and an image may have at most 65535 bytes. The discovery groups
// end at 2, so discover3 is unknown, and discoverService lacks the scale prefix.
TEST_F(BLESProfileCenterTest, RefusesWhatTheScaleCannotBeSent) {
  connectScale();
  struct Case {
    const char* action;
    std::function<void(BLETask&)> setUp;
  };
  const Case cases[] = {
      {"write.syncCMD", [](BLETask& t) { t.setSDIntValue(5); }},
      {"write.syncCMD", [](BLETask& t) { t.setSDIntValue(0); }},
      {"write.leparam",
       [](BLETask& t) {
         // Four numbers of two bytes make the eight-byte record, so three are refused.
         t.setSDArrayValue({24, 40, 0});
       }},
      {"write.fwCMD", {}},
      {"write.curtime", {}},
      {"longwrite.fwchunk", {}},
      {"longwrite.fwchunk", [](BLETask& t) { t.setSDDataValue(image(65536)); }},
      {"read.nothing", {}},
      {"scaleCharacter.discover3", {}},
      {"discoverService", {}},
  };
  for (const auto& c : cases) {
    auto t = task(c.action);
    // An empty function stands for a task without input; calling it would throw.
    if (c.setUp) c.setUp(*t);
    EXPECT_FALSE(t->fillProfile()) << c.action;
  }
}

// The task gets the connected scale's record, so the refusal rests on the room it belongs to and
// not on a missing record. The single console line shows that no service lookup was reported
// before it.
TEST_F(BLESProfileCenterTest, ATaskOfAnotherRoomIsRefused) {
  connectScale();
  auto t = BLEBandTask::getTaskbyActionType("read.serialNumber");
  t->senddata().setPInfo(record_);
  auto capture = platform::Console::capture();
  BLESProfileCenter centre;
  EXPECT_FALSE(centre.fillSendDataWithManifest(&t->senddata(), &t->manifest()));
  EXPECT_THAT(capture.lines(), ElementsAre("error ,nbprofile wrong room !!"));
}

// The console names the services as the search goes through them. 180A is found, but its
// characteristics were not discovered, so the error names both UUIDs.
TEST_F(BLESProfileCenterTest, ACharacteristicNotDiscoveredIsRefusedOnTheConsole) {
  connectScale(2);  // services, and the characteristics of 181B only
  // Capturing starts after the connection, because ElementsAre allows no line beyond those listed.
  auto capture = platform::Console::capture();
  EXPECT_FALSE(task("read.serialNumber")->fillProfile());
  EXPECT_THAT(capture.lines(),
              ElementsAre("service uuid 181B", "service uuid 180A", "error ! not find service:180A, character:2A25 "));
}

// Here the search ends at the service, so the message names no characteristic and the list of
// services follows, empty in this case.
TEST_F(BLESProfileCenterTest, AServiceNotDiscoveredIsRefusedWithTheListOfServices) {
  connectScale(0);
  auto capture = platform::Console::capture();
  EXPECT_FALSE(task("read.serialNumber")->fillProfile());
  EXPECT_THAT(capture.lines(), ElementsAre("error ! not find service:180A ", "all services: ()"));
}

TEST_F(BLESProfileCenterTest, TheTimeCharacteristicIsLookedUpBeforeTheDateIsRead) {
  connectScale(1);  // services only
  auto capture = platform::Console::capture();
  // Characteristic and date are both missing, so the message tells which check runs first.
  EXPECT_FALSE(task("write.curtime")->fillProfile());  // no date either
  EXPECT_THAT(capture.lines(), Contains("error ! not find service:181B, character:2A2B "));
  EXPECT_THAT(capture.text(), Not(::testing::HasSubstr("needs a date")));
}

// The task itself is given no record. It takes the one set on the room and holds it afterwards, so
// the read reaches the connected scale.
TEST_F(BLESProfileCenterTest, ATaskWithoutARecordTakesTheScaleRoomsRecord) {
  connectScale();
  scaleRoom()->setPinfo(record_);
  auto t = BLEScaleTask::getTaskbyActionType("read.serialNumber");
  ASSERT_TRUE(waitOnWorker(t)) << t->receivedata().msg();
  EXPECT_EQ(t->senddata().pInfo(), record_);
  // The bytes spell SIM0000001, the simulated scale's serial number.
  EXPECT_EQ(t->receivedata().data(), base::Bytes({'S', 'I', 'M', '0', '0', '0', '0', '0', '0', '1'}));
}

// The scale is not connected and no record is set on the task or the room, so filling fails. The
// room exists all the same and remains after the failure.
TEST_F(BLESProfileCenterTest, ATaskWithoutAnyRecordIsRefused) {
  // The first scale task creates the room, which has no record yet.
  auto capture = platform::Console::capture();
  auto t = BLEScaleTask::getTaskbyActionType("read.serialNumber");
  EXPECT_FALSE(waitOnWorker(t));
  ASSERT_NE(scaleRoom(), nullptr);
  EXPECT_EQ(scaleRoom()->operatingRoomType(), "orScale");
  EXPECT_EQ(t->receivedata().msg(), "fill profile error");
  EXPECT_THAT(capture.lines(), Contains("sd.pInfo is nil!!!!!!!"));
}

}  // namespace
}  // namespace tarlin::test
