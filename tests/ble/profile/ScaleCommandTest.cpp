/*
 * Checks the translation of scale action names and their arguments into GattFill descriptions,
 * which name an operation, a service, a characteristic and the bytes to send. Nothing is sent to a
 * device: the tests compare the description, or the error returned when an argument is missing or
 * unfit. Write actions take their input from different members of ScaleCommandArgs, while reads,
 * notifications, waits, watches and discovery are filled with default arguments. The last two
 * tests cover the opposite direction, decoding bytes that the scale answers with.
 */
#include "ble/profile/ScaleCommand.h"

#include <gtest/gtest.h>

#include "ble/profile/ProfileTestSupport.h"
#include "ble/profile/ScaleGatt.h"

using platform::ble::Uuid;
using tarlin::test::expectProfileError;
using tarlin::test::localDate;
using tarlin::test::WireBytes;

namespace {

// On failure this records the action and message, then returns an empty fill, so the caller's
// comparisons go on without dereferencing an error result.
GattFill fillOf(std::string_view action, const ScaleCommandArgs& args = {}) {
  auto fill = ScaleCommand::fill(action, args);
  EXPECT_TRUE(fill.ok()) << action << ": " << (fill.ok() ? "" : fill.error().message);
  return fill.ok() ? *fill : GattFill{};
}

// Leaves the other arguments at their defaults, so a refusal can be traced to the command number.
ScaleCommandArgs history(int64_t command, uint32_t uid = 0) {
  ScaleCommandArgs a;
  a.intValue = command;
  a.uid = uid;
  return a;
}

TEST(ScaleCommandTest, CurrentTimeInTheStandardLayout) {
  ScaleCommandArgs args;
  // The date is built in the default time zone and its local clock fields are expected on the
  // wire, so the two must use the same zone.
  args.dateValue = localDate(2016, 3, 5, 14, 7, 9);
  GattFill fill = fillOf(ScaleAction::kWriteCurrentTime, args);
  EXPECT_EQ(fill.service, ScaleGatt::kBodyCompositionService);
  EXPECT_EQ(fill.characteristic, ScaleGatt::kCurrentTime);
  // 2016 is 0x07E0, low byte first, and unlike in the band header the month is sent as 3 for
  // March. The last three bytes hold weekday, fractions of a second and adjust reason in the
  // standard layout; they go out as zero.
  EXPECT_EQ(fill.data, (base::Bytes{0xE0, 0x07, 3, 5, 14, 7, 9, 0, 0, 0}));
  expectProfileError(ScaleCommand::fill(ScaleAction::kWriteCurrentTime, {}), BleProfileErrc::missingArgument,
                     "write.curtime needs a date");
}

TEST(ScaleCommandTest, HistoryCommands) {
  struct Case {
    ScaleCommandArgs args;
    base::Bytes bytes;
  };
  // Commands 1 and 4 are followed by a four-byte user id, low byte first, even when it is zero.
  // Commands 2 and 3 are a single byte and drop the id: 0x01020304 gives {1, 4, 3, 2, 1} for
  // command 1 but just {2} for command 2.
  const Case cases[] = {
      {history(1), {1, 0, 0, 0, 0}},
      {history(2), {2}},
      {history(3), {3}},
      {history(4), {4, 0, 0, 0, 0}},
      {history(1, 0x01020304), {1, 4, 3, 2, 1}},
      {history(2, 0x01020304), {2}},
  };
  for (const Case& c : cases) {
    GattFill fill = fillOf(ScaleAction::kWriteSyncCommand, c.args);
    EXPECT_EQ(fill.characteristic, ScaleGatt::kHistory);
    EXPECT_EQ(fill.data, c.bytes) << c.args.intValue;
  }
  // Both neighbours of the range 1 to 4 are refused, and so is a negative number, rather than
  // being cut down to a byte.
  for (int64_t other : {0, 5, -1}) {
    expectProfileError(ScaleCommand::fill(ScaleAction::kWriteSyncCommand, history(other)), BleProfileErrc::badArgument);
  }
  expectProfileError(ScaleCommand::fill(ScaleAction::kWriteSyncCommand, history(5)), BleProfileErrc::badArgument,
                     "write.syncCMD: no history command 5, 1 to 4 known");
}

TEST(ScaleCommandTest, ConnectionParametersTestSwitchAndFirmwareCommand) {
  ScaleCommandArgs le;
  // Four numbers become four little-endian 16-bit fields, eight bytes in total; 500 is 0x01F4. The
  // fifth number, 99, is ignored, while three numbers are too few and give an error.
  le.arrayValue = {24, 40, 0, 500, 99};
  GattFill fill = fillOf(ScaleAction::kWriteLEParam, le);
  EXPECT_EQ(fill.service, ScaleGatt::kVendorService);
  EXPECT_EQ(fill.characteristic, ScaleGatt::kConnectionParameters);
  EXPECT_EQ(fill.data, (base::Bytes{0x18, 0, 0x28, 0, 0, 0, 0xF4, 0x01}));
  le.arrayValue = {24, 40, 0};
  expectProfileError(ScaleCommand::fill(ScaleAction::kWriteLEParam, le), BleProfileErrc::missingArgument,
                     "write.leparam needs 4 numbers, 3 given");

  // The bytes of this write are fixed, so no argument is needed.
  GattFill test = fillOf(ScaleAction::kWriteTest);
  EXPECT_EQ(test.characteristic, ScaleGatt::kTestSwitch);
  EXPECT_EQ(test.data, (base::Bytes{3, 0, 0, 0, 1}));

  ScaleCommandArgs fw;
  fw.dataValue = {0x01, 0x04};
  // Firmware command bytes pass through unchanged; an empty value counts as missing.
  EXPECT_EQ(fillOf(ScaleAction::kWriteFirmwareCommand, fw).data, fw.dataValue);
  EXPECT_EQ(fillOf(ScaleAction::kWriteFirmwareCommand, fw).characteristic, ScaleGatt::kFirmwareControl);
  expectProfileError(ScaleCommand::fill(ScaleAction::kWriteFirmwareCommand, {}), BleProfileErrc::missingArgument,
                     "write.fwCMD needs firmware command bytes");
}

TEST(ScaleCommandTest, FirmwareChunkGoesTo1532Under1531) {
  ScaleCommandArgs args;
  // The 250 bytes stay in one piece in the fill, so splitting them into packets is left to whoever
  // carries out the long write.
  args.dataValue = base::Bytes(250, 0x5A);
  GattFill fill = fillOf(ScaleAction::kFirmwareChunk, args);
  EXPECT_EQ(fill.operation, GattOperation::longWrite);
  // A long write names two characteristics: the control one here and, in its own member, the one
  // that receives the data.
  EXPECT_EQ(fill.characteristic, ScaleGatt::kFirmwareControl);
  EXPECT_EQ(fill.dataCharacteristic, ScaleGatt::kFirmwareData);
  EXPECT_EQ(fill.data.size(), 250u);
  // 65536 is one more than a 16-bit length can count.
  args.dataValue = base::Bytes(65536, 0);
  expectProfileError(ScaleCommand::fill(ScaleAction::kFirmwareChunk, args), BleProfileErrc::imageTooLarge);
}

TEST(ScaleCommandTest, ReadsNotificationsWaitsAndWatches) {
  struct Case {
    std::string_view action;
    GattOperation operation;
    Uuid service;
    Uuid characteristic;
    const char* valueType;
    const char* compare;
  };
  using G = ScaleGatt;
  using O = GattOperation;
  // Several rows spell out the UUID instead of using the constant, which pins the constant's value
  // as well as the choice of it. Notifications expect the value type "data" and no compare type,
  // waits expect the reverse with "checkAvailable", and reads leave both empty.
  const Case cases[] = {
      {ScaleAction::kReadSerialNumber, O::read, G::kDeviceInformationService, Uuid::of("2A25"), "", ""},
      {ScaleAction::kReadFirmwareVersion, O::read, G::kDeviceInformationService, Uuid::of("2A28"), "", ""},
      {ScaleAction::kReadDeviceId, O::read, G::kDeviceInformationService, Uuid::of("2A23"), "", ""},
      {ScaleAction::kReadPnpId, O::read, G::kDeviceInformationService, Uuid::of("2A50"), "", ""},
      {ScaleAction::kNotifyRealtimeData, O::notify, G::kBodyCompositionService, Uuid::of("2A9C"), "data", ""},
      {ScaleAction::kNotifySyncData, O::notify, G::kBodyCompositionService,
       Uuid::of("00002A2F-0000-3512-2118-0009AF100700"), "data", ""},
      {ScaleAction::kWaitSyncData, O::wait, G::kBodyCompositionService, G::kHistory, "", "checkAvailable"},
      {ScaleAction::kNotifyFirmware, O::notify, G::kVendorService, Uuid::of("00001531-0000-3512-2118-0009AF100700"),
       "data", ""},
      {ScaleAction::kWaitFirmwareStatus, O::wait, G::kVendorService, G::kFirmwareControl, "", "checkAvailable"},
      {ScaleAction::kReadLEParam, O::read, G::kVendorService, Uuid::of("2A04"), "", ""},
      {ScaleAction::kNotifyLEParam, O::notify, G::kVendorService, Uuid::of("2A04"), "data", ""},
      {ScaleAction::kReadLowBattery, O::read, G::kVendorService, Uuid::of("00001543-0000-3512-2118-0009AF100700"), "",
       ""},
      {ScaleAction::kNotifyLowBattery, O::notify, G::kVendorService, G::kLowBattery, "data", ""},
      {ScaleAction::kReadTest, O::read, G::kVendorService, Uuid::of("00001542-0000-3512-2118-0009AF100700"), "", ""},
  };
  for (const Case& c : cases) {
    // These actions must succeed with default arguments.
    GattFill fill = fillOf(c.action);
    EXPECT_EQ(fill.operation, c.operation) << c.action;
    EXPECT_EQ(fill.service, c.service) << c.action;
    EXPECT_EQ(fill.characteristic, c.characteristic) << c.action;
    EXPECT_EQ(fill.notifyValueType, c.valueType) << c.action;
    EXPECT_EQ(fill.notifyCompareType, c.compare) << c.action;
  }

  struct Watch {
    std::string_view action;
    const char* text;
    Uuid characteristic;
  };
  const Watch watches[] = {{ScaleAction::kWatchRealtimeData, "2A9C", G::kMeasurement},
                           {ScaleAction::kWatchSyncData, "00002A2F-0000-3512-2118-0009AF100700", G::kHistory},
                           {ScaleAction::kWatchFirmware, "00001531-0000-3512-2118-0009AF100700", G::kFirmwareControl},
                           {ScaleAction::kWatchLowBattery, "00001543-0000-3512-2118-0009AF100700", G::kLowBattery}};
  // A watch carries its characteristic as text, so the test checks the exact spelling and then
  // that it parses back to the same UUID. Standard characteristics use the four-digit form, vendor
  // ones the full form.
  for (const Watch& w : watches) {
    GattFill fill = fillOf(w.action);
    EXPECT_EQ(fill.operation, GattOperation::watch);
    EXPECT_EQ(fill.watchCharacterStr, w.text);
    EXPECT_EQ(Uuid::parse(fill.watchCharacterStr), w.characteristic) << w.text;
  }
  // An unknown name is an error that quotes the name, not an empty fill.
  expectProfileError(ScaleCommand::fill("read.DeviceInfo", {}), BleProfileErrc::unknownAction,
                     "the scale profile has no action \"read.DeviceInfo\"");
}

TEST(ScaleCommandTest, Discovery) {
  GattFill services = fillOf(ScaleAction::kDiscoverService);
  EXPECT_EQ(services.operation, GattOperation::discoverServices);
  // Vectors are compared element by element, so the order of the services is pinned as well as
  // their presence.
  EXPECT_EQ(services.uuids,
            (std::vector<Uuid>{Uuid::of("181B"), Uuid::of("180A"), Uuid::of("00001530-0000-3512-2118-0009AF100700")}));
  struct Case {
    std::string_view action;
    Uuid service;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {ScaleAction::kDiscoverBodyComposition,
       ScaleGatt::kBodyCompositionService,
       {"2A9B", "00002A2F-0000-3512-2118-0009AF100700", "2A2B", "2A9C"}},
      {ScaleAction::kDiscoverDeviceInformation, ScaleGatt::kDeviceInformationService, {"2A25", "2A28", "2A23", "2A50"}},
      {ScaleAction::kDiscoverVendor,
       ScaleGatt::kVendorService,
       {"00001532-0000-3512-2118-0009AF100700", "00001531-0000-3512-2118-0009AF100700", "2A04",
        "00001542-0000-3512-2118-0009AF100700", "00001543-0000-3512-2118-0009AF100700"}},
  };
  for (const Case& c : cases) {
    GattFill fill = fillOf(c.action);
    EXPECT_EQ(fill.operation, GattOperation::discoverCharacteristics);
    EXPECT_EQ(fill.service, c.service);
    std::vector<std::string> names;
    // Comparing text rather than Uuid objects also pins what toString() prints, short or full, and
    // makes a mismatch readable.
    for (const Uuid& u : fill.uuids) names.push_back(u.toString());
    EXPECT_EQ(names, c.names) << c.action;
  }
}

TEST(ScaleCommandTest, HistoryCountAnswer) {
  // Type 1, then the count 0x000C in two bytes, then the user id in four, both low byte first: 12
  // records for user 0x01020304.
  WireBytes answer{{1, 0x0C, 0x00, 0x04, 0x03, 0x02, 0x01}};
  auto parsed = ScaleHistoryCount::parse(answer.bytes);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(parsed->count, 12);
  EXPECT_EQ(parsed->uid, 0x01020304u);
  EXPECT_EQ(parsed->data(), answer.bytes);
  expectProfileError(ScaleHistoryCount::parse(answer.truncate(6).bytes), BleProfileErrc::recordLength,
                     "history count answer of 6 bytes, 7 expected");
  // With the length intact, a first byte other than 1 is reported as a wrong type.
  expectProfileError(ScaleHistoryCount::parse(answer.corrupt(0, 3).bytes), BleProfileErrc::recordType);
}

TEST(ScaleCommandTest, TestSwitchAndLowBatteryValues) {
  // The second byte holds the state, so an answer of two bytes is enough. The write command {3, 0,
  // 0, 0, 1} reads as not set because its 1 is in the fifth byte, and shorter answers also count
  // as not set.
  EXPECT_TRUE(ScaleCommand::testSwitchIsSet({3, 1}));
  EXPECT_TRUE(ScaleCommand::testSwitchIsSet({3, 1, 0, 0, 1}));
  EXPECT_FALSE(ScaleCommand::testSwitchIsSet({3, 0, 0, 0, 1}));
  EXPECT_FALSE(ScaleCommand::testSwitchIsSet({3}));
  EXPECT_FALSE(ScaleCommand::testSwitchIsSet({}));

  // The level in the second byte counts when the first byte is 1; with 0 there, or with the level
  // absent, the result is empty rather than a level of 0.
  EXPECT_EQ(ScaleCommand::lowBatteryLevel({1, 15}), 15);
  EXPECT_EQ(ScaleCommand::lowBatteryLevel({0, 15}), std::nullopt);
  EXPECT_EQ(ScaleCommand::lowBatteryLevel({1}), std::nullopt);
}

}  // namespace
