/*
 * Checks how BandCommand::fill turns an action name and a BandCommandArgs into a GattFill: which
 * GATT operation, service and characteristic it picks and the exact bytes it lays out. Successful
 * commands go through fillOf and are compared field by field, many of them from tables, while
 * refused ones go straight to BandCommand::fill so that the error code and text can be examined.
 * Arguments hold pointers to alarms, user records and device information, so those objects have to
 * outlive the call. The last test captures the console and checks the lines logged along the way.
 */
#include "ble/profile/BandCommand.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/Calendar.h"
#include "ble/profile/AlarmClockItem.h"
#include "ble/profile/BandDeviceInfo.h"
#include "ble/profile/BandGatt.h"
#include "ble/profile/BandUserInfo.h"
#include "ble/profile/ProfileTestSupport.h"
#include "platform/Clock.h"

using platform::ble::Uuid;
using tarlin::test::expectProfileError;
using tarlin::test::localDate;
using tarlin::test::ScopedTimeZone;

namespace {

// Builds device information by encoding a record and parsing it back, so the model is decided by
// the real parser. Feature 5 gives model 2, feature 6 gives model 3, and feature 0 gives model 1
// at 16 bytes or model 4 at 20. The length has to be one the encoder accepts, because value() is
// taken without a check.
BandDeviceInfo band(uint8_t feature, int32_t firmware, size_t length = 16) {
  BandDeviceInfo::Record r;
  // Bytes 2 and 3 supply the address mask, high byte first: 0x34, 0x5A reads as 0x345A. Changing
  // them changes the checksum expected in the firmware tests.
  r.deviceId = {0, 0, 0x34, 0x5A, feature, 0, 0, 0};
  r.firmwareVersion = static_cast<uint32_t>(firmware);
  r.length = length;
  return BandDeviceInfo::initWithData(BandDeviceInfo::encode(r).value());
}

// Sets the integer and leaves the other arguments at their defaults, so a command that also needs
// a date, pointer or data still has to have it added by the caller.
BandCommandArgs withInt(int64_t v) {
  BandCommandArgs a;
  a.intValue = v;
  return a;
}

// Reports a refusal as a non-fatal failure with the action and message, then returns an empty
// GattFill. The calling test carries on and fails its own comparisons instead of dereferencing an
// error result. Tests that expect a refusal must call BandCommand::fill directly.
GattFill fillOf(std::string_view action, const BandCommandArgs& args = {}) {
  auto fill = BandCommand::fill(action, args);
  EXPECT_TRUE(fill.ok()) << action << ": " << (fill.ok() ? "" : fill.error().message);
  return fill.ok() ? *fill : GattFill{};
}

// One row of the write table. The arguments are held as a callable, so they are built inside the
// test body rather than when the table is registered.
struct WriteCase {
  const char* name;
  std::string_view action;
  std::function<BandCommandArgs()> args;
  Uuid characteristic;
  base::Bytes bytes;
};

class BandCommandWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BandCommandWriteTest, LaysOutTheCommand) {
  const WriteCase& c = GetParam();
  GattFill fill = fillOf(c.action, c.args());
  EXPECT_EQ(fill.operation, GattOperation::write);
  // Has to be fatal: the next line dereferences the optional, which is undefined when the
  // characteristic is unset.
  ASSERT_TRUE(fill.characteristic);
  EXPECT_EQ(*fill.characteristic, c.characteristic) << fill.characteristic->toString();
  // The service is not part of a row, so a write addressed to another service, such as the alert
  // service, cannot be added to this table and needs a test of its own.
  EXPECT_EQ(fill.service, BandGatt::kMainService);
  EXPECT_EQ(fill.data, c.bytes);
}

// Every field set here has a value that can be recognised in the expected bytes: index 2, enable
// 1, 2016 sent as 16, month 4, day 10, 7:30, and 0x1F in the last byte.
AlarmClockItem workdayAlarm() {
  AlarmClockItem item;
  item.setIndex(2);
  item.setEnable(1);
  item.setYear(2016);
  item.setMonth(4);
  item.setDay(10);
  item.setHour(7);
  item.setMin(30);
  item.setDow(0x1F);
  return item;
}

// Kept at namespace scope because the table's lambdas return arguments that point at these alarms.
// A local inside the lambda would be gone before the command is filled.
const AlarmClockItem kWorkdayAlarm = workdayAlarm();
const AlarmClockItem kUnsetAlarm;  // a default slot: year 0 goes out as its low byte

// Each expected array starts with the command byte where the control point is the target, and
// multi-byte numbers follow low byte first. Goal 8000 is 0x1F40, sent as 0x40, 0x1F; 70000 is
// 0x11170, which loses its top bit and leaves 0x70, 0x11. The step base takes four bytes (1234 is
// 0x04D2) but the step-back count two (300 is 0x012C). The colour is the exception, going out high
// byte first as 18, 171, 52. For phone notification 300 keeps its low byte, 300 - 256 = 44.
INSTANTIATE_TEST_SUITE_P(Table, BandCommandWriteTest,
                         ::testing::
                             Values(WriteCase{"Goal8000",
                                              BandAction::kSetGoal,
                                              [] { return withInt(8000); },
                                              BandGatt::kControlPoint,
                                              {5, 0, 0x40, 0x1F}},
                                    WriteCase{"Goal70000KeepsLow16Bits",
                                              BandAction::kSetGoal,
                                              [] { return withInt(70000); },
                                              BandGatt::kControlPoint,
                                              {5, 0, 0x70, 0x11}},
                                    WriteCase{"StepBase",
                                              BandAction::kRealStepBase,
                                              [] { return withInt(1234); },
                                              BandGatt::kControlPoint,
                                              {20, 0xD2, 0x04, 0, 0}},
                                    WriteCase{"StepBack",
                                              BandAction::kRealStepBack,
                                              [] { return withInt(300); },
                                              BandGatt::kControlPoint,
                                              {16, 0x2C, 0x01}},
                                    WriteCase{"StartRealStep",
                                              BandAction::kStartRealStep,
                                              [] { return BandCommandArgs{}; },
                                              BandGatt::kControlPoint,
                                              {3, 1}},
                                    WriteCase{"EndRealStep",
                                              BandAction::kEndRealStep,
                                              [] { return BandCommandArgs{}; },
                                              BandGatt::kControlPoint,
                                              {3, 0}},
                                    WriteCase{"WearNecklace",
                                              BandAction::kWearPoint,
                                              [] { return withInt(1); },
                                              BandGatt::kControlPoint,
                                              {15, 1}},
                                    WriteCase{"ColorTheme",
                                              BandAction::kColorTheme,
                                              [] { return withInt(0x12AB34); },
                                              BandGatt::kControlPoint,
                                              {14, 18, 171, 52, 1}},
                                    WriteCase{"Alarm",
                                              BandAction::kAlarmClock,
                                              [] {
                                                BandCommandArgs a;
                                                // The month is sent as it stands, 4 for month 4,
                                                // unlike the date commands below, which send the
                                                // month less one.
                                                a.alarm = &kWorkdayAlarm;
                                                return a;
                                              },
                                              BandGatt::kControlPoint,
                                              {4, 2, 1, 16, 4, 10, 7, 30, 0, 0, 0x1F}},
                                    WriteCase{"UnsetAlarm",
                                              BandAction::kAlarmClock,
                                              [] {
                                                BandCommandArgs a;
                                                // An empty slot is encoded rather than refused. Its
                                                // year byte is the low byte of 0 - 2000: -2000 is
                                                // 0xF830 in 16 bits, which leaves 0x30.
                                                a.alarm = &kUnsetAlarm;
                                                return a;
                                              },
                                              BandGatt::kControlPoint,
                                              {4, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0}},
                                    WriteCase{"StartSync",
                                              BandAction::kStartSyncData,
                                              [] {
                                                BandCommandArgs a;
                                                // January goes out as 0 because this command counts
                                                // months from zero, and the year goes out as 2016 -
                                                // 2000 = 16. The day keeps its value, 1, and
                                                // midnight fills the last three bytes with zeros.
                                                a.dateValue = localDate(2016, 1, 1);
                                                return a;
                                              },
                                              BandGatt::kControlPoint,
                                              {6, 16, 0, 1, 0, 0, 0}},
                                    WriteCase{"StopSync",
                                              BandAction::kStopSyncData,
                                              [] { return BandCommandArgs{}; },
                                              BandGatt::kControlPoint,
                                              {17}},
                                    WriteCase{"KeepConnection",
                                              BandAction::kKeepConnection,
                                              [] { return BandCommandArgs{}; },
                                              BandGatt::kControlPoint,
                                              {11}},
                                    WriteCase{"Unbind",
                                              BandAction::kUnbind,
                                              [] { return BandCommandArgs{}; },
                                              BandGatt::kControlPoint,
                                              {9}},
                                    WriteCase{"Reboot",
                                              BandAction::kReboot,
                                              [] { return BandCommandArgs{}; },
                                              BandGatt::kControlPoint,
                                              {12}},
                                    WriteCase{"Param",
                                              BandAction::kWriteParam,
                                              [] { return BandCommandArgs{}; },
                                              BandGatt::kLEParam,
                                              {0x19, 0, 0x28, 0, 0, 0, 0x58, 0x02, 0x1A, 0, 0, 0}},
                                    WriteCase{"BroadcastOn",
                                              BandAction::kBroadcast,
                                              [] {
                                                BandCommandArgs a;
                                                // The flag becomes the single data byte. The
                                                // BroadcastOff row passes default arguments and gets
                                                // 0, so an unset flag means off.
                                                a.boolValue = true;
                                                return a;
                                              },
                                              BandGatt::kBroadcast,
                                              {1}},
                                    WriteCase{"BroadcastOff",
                                              BandAction::kBroadcast,
                                              [] { return BandCommandArgs{}; },
                                              BandGatt::kBroadcast,
                                              {0}},
                                    WriteCase{"PhoneNotifyOff",
                                              BandAction::kPhoneNotify,
                                              [] { return withInt(0); },
                                              BandGatt::kPhoneCallSetting,
                                              {0, 0}},
                                    WriteCase{"PhoneNotify10",
                                              BandAction::kPhoneNotify,
                                              [] { return withInt(10); },
                                              BandGatt::kPhoneCallSetting,
                                              {1, 10}},
                                    WriteCase{"PhoneNotifyLowByte",
                                              BandAction::kPhoneNotify,
                                              [] { return withInt(300); },
                                              BandGatt::kPhoneCallSetting,
                                              {1, 44}},
                                    WriteCase{"Disconnect",
                                              BandAction::kDisconnect,
                                              [] { return BandCommandArgs{}; },
                                              BandGatt::kTest,
                                              {1}},
                                    WriteCase{
                                        "WechatMd5",
                                        BandAction::kWechatMd5,
                                        [] {
                                          BandCommandArgs a;
                                          // The expected data is the byte 4 followed by the raw
                                          // 16-byte MD5 digest of "abc", 17 bytes in total, not
                                          // the 32-character hexadecimal text.
                                          a.strValue = "abc";
                                          return a;
                                        },
                                        BandGatt::kTest,
                                        {4, 0x90, 0x01, 0x50, 0x98, 0x3C, 0xD2, 0x4F, 0xB0, 0xD6, 0x96, 0x3F, 0x7D,
                                         0x28, 0xE1, 0x7F, 0x72}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The seventh byte is the zone's offset from GMT in whole hours, as a signed 8-bit number. Minutes
// are dropped toward zero, so -3:30 becomes -3 (0xFD) and not -4, and -5 becomes 256 - 5 = 0xFB.
TEST(BandCommandTest, SetTimeCarriesTheWholeHourGmtOffset) {
  struct Case {
    const char* zone;
    uint8_t offset;
  };
  const Case cases[] = {
      {"Asia/Shanghai", 8},
      {"America/New_York", 0xFB},  // -5
      {"Asia/Kolkata", 5},         // +5:30 truncated
      {"America/St_Johns", 0xFD},  // -3:30 truncated toward zero
      {"UTC", 0},
  };
  for (const Case& c : cases) {
    // Must come before the date is made: the hour is expected to be 14 in every zone, which holds
    // if building and encoding the date use the same zone.
    ScopedTimeZone zone(c.zone);
    BandCommandArgs args;
    // On 5 March 2016 daylight saving time had not yet begun in North America, so New York is at
    // -5. A summer date would need other offsets in the table.
    args.dateValue = localDate(2016, 3, 5, 14, 7, 9);
    GattFill fill = fillOf(BandAction::kSetTime, args);
    EXPECT_EQ(fill.characteristic, BandGatt::kDateTime);
    // March is sent as 2, since months count from zero here too, and five 0xFF bytes fill the
    // record up to 12 bytes.
    EXPECT_EQ(fill.data, (base::Bytes{16, 2, 5, 14, 7, 9, c.offset, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) << c.zone;
  }
}

// The time comes from the platform clock and not from the arguments, so the expected bytes have to
// be computed from the same clock.
TEST(BandCommandTest, EndSyncCarriesTheCurrentTimeAsFound) {
  base::DateComponents now = base::Calendar::components(platform::Clock::current().now());
  GattFill fill = fillOf(BandAction::kEndSyncData);
  EXPECT_EQ(fill.characteristic, BandGatt::kControlPoint);
  // The fields are not adjusted the way start sync and set time adjust them. The year is cut to
  // its low byte instead of having 2000 subtracted, so 2016 (0x07E0) would go out as 0xE0 and not
  // 16, and the month is sent as the calendar gives it. Sharing one date encoder between these
  // commands would break this.
  EXPECT_EQ(fill.data, (base::Bytes{10, static_cast<uint8_t>(now.year & 0xff), static_cast<uint8_t>(now.month),
                                    static_cast<uint8_t>(now.day), static_cast<uint8_t>(now.hour),
                                    static_cast<uint8_t>(now.minute), static_cast<uint8_t>(now.second), 0, 0}));
}

// Finding and vibrating each have two forms, one on the alert level characteristic and one on the
// control point. Models 1 to 3 switch both commands to the alert form at a firmware version of
// their own.
TEST(BandCommandTest, FindAndVibrateFollowModelAndFirmware) {
  struct Case {
    const char* name;
    BandDeviceInfo info;
    bool findOnAlert;
    bool vibrateOnAlert;
  };
  const Case cases[] = {
      {"model 1 old", band(0, 0x01000A0C), false, false},      {"model 1 new", band(0, 0x01000A0D), true, true},
      {"model 2 5.15.8.4", band(5, 0x050F0804), false, false}, {"model 2 5.15.8.5", band(5, 0x050F0805), true, true},
      {"model 3 old", band(6, 0x060F0811), false, false},      {"model 3 new", band(6, 0x060F0812), true, true},
      {"model 4", band(0, 0x7F000000, 20), false, true},       {"model 0", BandDeviceInfo(), false, true},
  };
  for (const Case& c : cases) {
    BandCommandArgs find;
    // Points into the cases array, which lives until the test ends.
    find.deviceInfo = &c.info;
    GattFill f = fillOf(BandAction::kFindBand, find);
    if (c.findOnAlert) {
      EXPECT_EQ(f.service, BandGatt::kAlertService) << c.name;
      EXPECT_EQ(f.characteristic, BandGatt::kAlertLevel) << c.name;
      EXPECT_EQ(f.data, (base::Bytes{3})) << c.name;
    } else {
      EXPECT_EQ(f.characteristic, BandGatt::kControlPoint) << c.name;
      // Find and vibrate share command byte 8 on the control point. Find sends 0 as the second
      // byte, and vibrate sends the integer argument, 3 in the branch further down.
      EXPECT_EQ(f.data, (base::Bytes{8, 0})) << c.name;
    }
    BandCommandArgs vibrate = withInt(3);
    vibrate.deviceInfo = &c.info;
    GattFill v = fillOf(BandAction::kVibrate, vibrate);
    if (c.vibrateOnAlert) {
      EXPECT_EQ(v.characteristic, BandGatt::kAlertLevel) << c.name;
      // The alert form of vibrate is a six-byte pattern, while find writes a single byte to the
      // same characteristic.
      EXPECT_EQ(v.data, (base::Bytes{0xFF, 0, 3, 0, 2, 3})) << c.name;
    } else {
      EXPECT_EQ(v.characteristic, BandGatt::kControlPoint) << c.name;
      EXPECT_EQ(v.data, (base::Bytes{8, 3})) << c.name;
    }
  }
}

// Shows that the device information and the two force flags in the arguments reach the user
// record's encoder.
TEST(BandCommandTest, UserRecordUsesTheBandAndTheForceFlags) {
  BandDeviceInfo info = band(0, 1);
  BandUserInfo user;
  // The record is created with both flags at 0. The command below is given forceClear, so a fill
  // that took the flags from the record instead of the arguments would not be asking for the same
  // data.
  user.setUserInfoGenderAgeHeightWeightAliasForceClearForcePair(123456789, 1, 30, 175, 70, "abc", 0, 0);
  BandCommandArgs args;
  args.userInfo = &user;
  args.deviceInfo = &info;
  args.forceClear = true;
  GattFill fill = fillOf(BandAction::kWriteUserInfo, args);
  EXPECT_EQ(fill.characteristic, BandGatt::kUserInfo);
  // Compares with the encoder's own output for clear true and pair false, so this line checks what
  // is passed on and not the layout of the record.
  EXPECT_EQ(fill.data, user.getUserInfoDataWithDeviceInfoForceClearForcePair(&info, true, false).value());
  // A fixed value for byte 8 that does not depend on calling the encoder a second time.
  EXPECT_EQ(fill.data[8], 0);
}

// Shares one band and a generated image among the firmware tests. The arguments made by args()
// point at info_, which lives as long as the test, so they stay usable for the whole test body.
class BandFirmwareInfoTest : public ::testing::Test {
 protected:
  static base::Bytes image(size_t length) {
    base::Bytes out(length);
    // A repeating, predictable pattern: the byte at index i is (7i + 3) modulo 256. The version
    // bytes and checksum expected below follow from it, so changing the formula changes them too.
    for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
    return out;
  }
  BandCommandArgs args(base::Bytes img) {
    BandCommandArgs a;
    // The image is taken by value and moved in, so the caller's temporary is not copied again.
    a.dataValue = std::move(img);
    a.deviceInfo = &info_;
    return a;
  }
  BandDeviceInfo info_ = band(0, 0x0610080A);  // 16-bit mask 0x345A
};

// The 13 bytes are the command 7, the band's present version, the image's version, the image
// length and the masked checksum, each number low byte first. The image's version is read at index
// 1056: 7 * 1056 + 3 = 7395, which is 0xE3 modulo 256, and the next three bytes each add 7. The
// length 30000 is 0x7530, sent as 0x30, 0x75.
TEST_F(BandFirmwareInfoTest, CarriesVersionsLengthAndMaskedCrc) {
  GattFill fill = fillOf(BandAction::kFirmwareInfo, args(image(30000)));
  EXPECT_EQ(fill.characteristic, BandGatt::kControlPoint);
  // CRC-16 of the image is 0x5977; XOR the mask 0x345A gives 0x6D2D.
  EXPECT_EQ(fill.data, (base::Bytes{7, 0x0A, 0x08, 0x10, 0x06, 0xE3, 0xEA, 0xF1, 0xF8, 0x30, 0x75, 0x2D, 0x6D}));
  // 65535 is the longest image the two length bytes can express, so it must still be accepted.
  EXPECT_EQ(fillOf(BandAction::kFirmwareInfo, args(image(0xFFFF))).data.size(), 13u);
}

TEST_F(BandFirmwareInfoTest, RefusesImagesItCannotDescribe) {
  // One byte more than the limit. Cut to 16 bits this length would read as 0, so it is refused
  // instead of truncated.
  expectProfileError(BandCommand::fill(BandAction::kFirmwareInfo, args(image(65536))), BleProfileErrc::imageTooLarge,
                     "write.fwInfo: firmware image of 65536 bytes, at most 65535 fit the band's 16-bit length");
  // The version takes four bytes at 1056 to 1059, and an image of 1059 bytes ends at index 1058.
  // The shortest image that holds a version is therefore 1060 bytes.
  expectProfileError(BandCommand::fill(BandAction::kFirmwareInfo, args(image(1059))), BleProfileErrc::badArgument,
                     "write.fwInfo: firmware image of 1059 bytes holds no version at 1056 to 1059");
  // An empty image counts as a missing argument, not as one that is too short.
  expectProfileError(BandCommand::fill(BandAction::kFirmwareInfo, args({})), BleProfileErrc::missingArgument,
                     "write.fwInfo needs a firmware image");
  // The image is long enough to hold a version, so the absent band is the one thing left to
  // refuse. The band is needed for its present version and its checksum mask.
  BandCommandArgs noBand = args(image(2000));
  noBand.deviceInfo = nullptr;
  expectProfileError(BandCommand::fill(BandAction::kFirmwareInfo, noBand), BleProfileErrc::missingArgument,
                     "write.fwInfo needs the band's device information");
}

// A long write names two characteristics: the control point as the main one, and a separate one
// for the image data. The data is the image unchanged, with no command byte in front.
TEST_F(BandFirmwareInfoTest, ImageTransferGoesToFF08UnderTheControlPoint) {
  // 45 bytes would be too short for the firmware information command, but the transfer does not
  // look for a version, so it is accepted here.
  GattFill fill = fillOf(BandAction::kFirmwareData, args(image(45)));
  EXPECT_EQ(fill.operation, GattOperation::longWrite);
  EXPECT_EQ(fill.characteristic, BandGatt::kControlPoint);
  EXPECT_EQ(fill.dataCharacteristic, BandGatt::kFirmwareData);
  EXPECT_EQ(fill.data, image(45));
  expectProfileError(BandCommand::fill(BandAction::kFirmwareData, args({})), BleProfileErrc::missingArgument);
  // The transfer has the same upper size limit as the information command, although it sends no
  // length field itself.
  expectProfileError(BandCommand::fill(BandAction::kFirmwareData, args(image(70000))), BleProfileErrc::imageTooLarge);
}

// These actions need no arguments and carry no data; what matters is where they point. Watches
// differ from the rest in naming their characteristic by text.
TEST(BandCommandTest, ReadsNotificationsAndWatches) {
  struct Case {
    std::string_view action;
    GattOperation operation;
    Uuid service;
    Uuid characteristic;
    // Expected notifyValueType. Three notifications ask for "data", while the one on kNotify and
    // the reads leave it empty.
    const char* valueType;
  };
  const Case cases[] = {
      {BandAction::kReadDeviceInfo, GattOperation::read, BandGatt::kMainService, BandGatt::kDeviceInfo, ""},
      {BandAction::kReadUserInfo, GattOperation::read, BandGatt::kMainService, BandGatt::kUserInfo, ""},
      {BandAction::kReadRealTime, GattOperation::read, BandGatt::kMainService, BandGatt::kRealTimeSteps, ""},
      {BandAction::kReadParam, GattOperation::read, BandGatt::kMainService, BandGatt::kLEParam, ""},
      {BandAction::kReadGetTime, GattOperation::read, BandGatt::kMainService, BandGatt::kDateTime, ""},
      {BandAction::kReadStatistics, GattOperation::read, BandGatt::kMainService, BandGatt::kStatistics, ""},
      {BandAction::kReadBatteryInfo, GattOperation::read, BandGatt::kMainService, BandGatt::kBattery, ""},
      {BandAction::kReadPhoneCallSetting, GattOperation::read, BandGatt::kMainService, BandGatt::kPhoneCallSetting, ""},
      {BandAction::kReadMacAddr, GattOperation::read, BandGatt::kAddressService, BandGatt::kAddress, ""},
      {BandAction::kNotifyNotify, GattOperation::notify, BandGatt::kMainService, BandGatt::kNotify, ""},
      {BandAction::kNotifyRealSteps, GattOperation::notify, BandGatt::kMainService, BandGatt::kRealTimeSteps, "data"},
      {BandAction::kNotifySyncData, GattOperation::notify, BandGatt::kMainService, BandGatt::kActivityData, "data"},
      {BandAction::kNotifyBatteryInfo, GattOperation::notify, BandGatt::kMainService, BandGatt::kBattery, "data"},
  };
  for (const Case& c : cases) {
    GattFill fill = fillOf(c.action);
    EXPECT_EQ(fill.operation, c.operation) << c.action;
    EXPECT_EQ(fill.service, c.service) << c.action;
    EXPECT_EQ(fill.characteristic, c.characteristic) << c.action;
    EXPECT_EQ(fill.notifyValueType, c.valueType) << c.action;
    EXPECT_TRUE(fill.data.empty()) << c.action;
  }

  // A watch action with the text it should carry and the characteristic that text should resolve
  // to.
  struct Watch {
    std::string_view action;
    const char* text;
    Uuid characteristic;
  };
  const Watch watches[] = {{BandAction::kWatchWaitNotify, "0xFF06", BandGatt::kRealTimeSteps},
                           {BandAction::kWatchSyncData, "0xFF07", BandGatt::kActivityData},
                           {BandAction::kWatchBatteryInfo, "0xFF0C", BandGatt::kBattery}};
  for (const Watch& w : watches) {
    GattFill fill = fillOf(w.action);
    EXPECT_EQ(fill.operation, GattOperation::watch);
    EXPECT_EQ(fill.watchCharacterStr, w.text);
    // A watch leaves the service unset, so code that handles a GattFill has to test the optional
    // before using it.
    EXPECT_FALSE(fill.service);
    // Parses the text back, which ties the string in the fill to the UUID constant and catches one
    // being changed without the other.
    EXPECT_EQ(BandGatt::parseUuid(fill.watchCharacterStr), w.characteristic) << w.text;
  }
  // The 0x prefix is optional. A prefix with no digits after it, or a digit that is not
  // hexadecimal, gives an empty result, as the next two lines check.
  EXPECT_EQ(BandGatt::parseUuid("FF07"), BandGatt::kActivityData);
  EXPECT_FALSE(BandGatt::parseUuid("0x"));
  EXPECT_FALSE(BandGatt::parseUuid("0xFG07"));
}

// Discovery lists the UUIDs to look for. The lists are compared as vectors, so their order is part
// of what is checked.
TEST(BandCommandTest, Discovery) {
  GattFill services = fillOf(BandAction::kDiscoverService);
  EXPECT_EQ(services.operation, GattOperation::discoverServices);
  // Service discovery is not tied to one service, so this field stays unset; the characteristic
  // discoveries below each name theirs.
  EXPECT_FALSE(services.service);
  EXPECT_EQ(services.uuids, (std::vector<Uuid>{Uuid::of("FEE0"), Uuid::of("FEE7"), Uuid::of("1802")}));

  GattFill main = fillOf(BandAction::kDiscoverMain);
  EXPECT_EQ(main.operation, GattOperation::discoverCharacteristics);
  EXPECT_EQ(main.service, BandGatt::kMainService);
  std::vector<std::string> names;
  // Compares as text so that a failure prints readable UUIDs. The list runs from FF01 to FF0F but
  // leaves out FF0E.
  for (const Uuid& u : main.uuids) names.push_back(u.toString());
  EXPECT_EQ(names, (std::vector<std::string>{"FF01", "FF02", "FF03", "FF04", "FF05", "FF06", "FF07", "FF08", "FF09",
                                             "FF0A", "FF0B", "FF0C", "FF0D", "FF0F"}));

  EXPECT_EQ(fillOf(BandAction::kDiscoverAlert).uuids, (std::vector<Uuid>{Uuid::of("2A06")}));
  EXPECT_EQ(fillOf(BandAction::kDiscoverAlert).service, BandGatt::kAlertService);
  EXPECT_EQ(fillOf(BandAction::kDiscoverFEE7).uuids, (std::vector<Uuid>{Uuid::of("FEC9")}));
  EXPECT_EQ(fillOf(BandAction::kDiscoverFEE7).service, BandGatt::kAddressService);
}

// A wait listens on the notify characteristic and carries a pair of codes to compare incoming
// values with. For kWaitNotify the type in the arguments chooses the pair; the firmware waits
// bring their own.
TEST(BandCommandTest, WaitsOnFF03) {
  struct Case {
    std::string_view action;
    const char* manifestType;
    const char* notifyType;
    std::optional<BandNotifyCodes> codes;
    const char* compare;
  };
  // The order inside a pair matters and is not numeric: "auth" is 5, 6 but "pair" is 10, 9. The
  // kWaitFmFinish row passes "auth" and still expects "fmupdate", so the action wins over the
  // argument. kWaitFmCheck2 has no codes and uses "checkAvailable" as its comparison.
  const Case cases[] = {
      {BandAction::kWaitNotify, "auth", "auth", BandNotifyCodes{5, 6}, "compareValue"},
      {BandAction::kWaitNotify, "pair", "pair", BandNotifyCodes{10, 9}, "compareValue"},
      {BandAction::kWaitNotify, "phocall", "phocall", BandNotifyCodes{25, 26}, "compareValue"},
      {BandAction::kWaitFmCheck, "", "fmcheck", BandNotifyCodes{12, 11}, "compareValue"},
      {BandAction::kWaitFmFinish, "auth", "fmupdate", BandNotifyCodes{2, 1}, "compareValue"},
      {BandAction::kWaitFmCheck2, "", "", std::nullopt, "checkAvailable"},
  };
  for (const Case& c : cases) {
    BandCommandArgs args;
    args.notifyType = c.manifestType;
    GattFill fill = fillOf(c.action, args);
    EXPECT_EQ(fill.operation, GattOperation::wait) << c.action;
    EXPECT_EQ(fill.characteristic, BandGatt::kNotify) << c.action;
    EXPECT_EQ(fill.notifyType, c.notifyType) << c.action;
    EXPECT_EQ(fill.codes, c.codes) << c.action;
    EXPECT_EQ(fill.notifyCompareType, c.compare) << c.action;
  }
  // An empty type is a missing argument, while the unrecognised one below is a bad argument whose
  // text is repeated in the message.
  expectProfileError(BandCommand::fill(BandAction::kWaitNotify, {}), BleProfileErrc::missingArgument,
                     "wait.Notify needs a notify type");
  BandCommandArgs unknown;
  unknown.notifyType = "knock";
  expectProfileError(BandCommand::fill(BandAction::kWaitNotify, unknown), BleProfileErrc::badArgument,
                     "wait.Notify: unknown notify type knock");
}

// Collects the refusals with their codes. An argument left unset gives missingArgument, a value
// outside the accepted range gives badArgument or dateOutOfRange, and an unlisted action gives
// unknownAction.
TEST(BandCommandTest, Refusals) {
  // Step counts must be positive: 0 and -4 are both refused. Phone notification differs, since 0
  // is a valid value there and means off.
  expectProfileError(BandCommand::fill(BandAction::kRealStepBase, withInt(0)), BleProfileErrc::badArgument,
                     "sd.intValue not init!!!");
  expectProfileError(BandCommand::fill(BandAction::kRealStepBack, withInt(-4)), BleProfileErrc::badArgument,
                     "sd.intValue not init!!!");
  expectProfileError(BandCommand::fill(BandAction::kStartSyncData, {}), BleProfileErrc::missingArgument,
                     "write.startSyncData needs a date");
  expectProfileError(BandCommand::fill(BandAction::kSetTime, {}), BleProfileErrc::missingArgument,
                     "write.setTime needs a date");
  expectProfileError(BandCommand::fill(BandAction::kAlarmClock, {}), BleProfileErrc::missingArgument,
                     "write.alarmclock needs an alarm slot");
  expectProfileError(BandCommand::fill(BandAction::kWriteUserInfo, {}), BleProfileErrc::missingArgument,
                     "write.userInfo needs a user record");
  expectProfileError(BandCommand::fill(BandAction::kFindBand, {}), BleProfileErrc::missingArgument,
                     "write.findband needs the band's device information");
  expectProfileError(BandCommand::fill(BandAction::kVibrate, {}), BleProfileErrc::missingArgument);

  // The band keeps years 2000 to 2255 in one byte; other years would land on a wrong date.
  BandCommandArgs early;
  // 1999 - 2000 is -1, which as one byte is 255 and would stand for 2255. The hour is late on
  // purpose for the check: in a zone behind UTC this moment is already in 2000 by UTC, so the year
  // has to be judged in local time.
  early.dateValue = localDate(1999, 12, 31, 23, 0, 0);
  expectProfileError(BandCommand::fill(BandAction::kStartSyncData, early), BleProfileErrc::dateOutOfRange,
                     "write.startSyncData: year 1999 outside the band's 2000 to 2255");
  // Setting the time applies the same year range. The alarm command does not, as its unset slot
  // with year 0 is accepted in the write table.
  expectProfileError(BandCommand::fill(BandAction::kSetTime, early), BleProfileErrc::dateOutOfRange);

  // Action names have to match exactly. The empty string and the capital S in "write.SetGoal" are
  // refused like any unlisted name.
  for (const char* action : {"notify.sensor", "watch.sensor", "write.enableSensor", "", "write.SetGoal"}) {
    expectProfileError(BandCommand::fill(action, {}), BleProfileErrc::unknownAction);
  }
  expectProfileError(BandCommand::fill("notify.sensor", {}), BleProfileErrc::unknownAction,
                     "the band profile has no action \"notify.sensor\"");
}

// Several of these messages use the encoded values and not the readable ones, so a change to the
// encoding can also change the log.
TEST(BandCommandTest, LogsWhatTheTextAsksFor) {
  // Capture has to start before the first command, since its message is what the next check looks
  // for. The result of that command is discarded on purpose.
  auto console = platform::Console::capture();
  (void)BandCommand::fill(BandAction::kRealStepBase, withInt(0));
  EXPECT_TRUE(tarlin::test::logged(console, "ERR", "sd.intValue not init!!!")) << console.text();

  BandCommandArgs start;
  start.dateValue = localDate(2016, 1, 1, 8, 5, 9);
  (void)BandCommand::fill(BandAction::kStartSyncData, start);
  // The logged date repeats the encoded fields: year 16, January as 0, and no zero padding, so
  // 08:05:09 appears as 8:5:9.
  EXPECT_TRUE(tarlin::test::logged(console, "LOG", "[BLE Band] start sync data from 16-0-1 8:5:9")) << console.text();

  BandDeviceInfo info = band(0, 0x0610080A);
  BandCommandArgs fw;
  fw.dataValue = base::Bytes(2000, 0);
  // Byte 1056 is the lowest byte of the new version and the three after it stay 0, which gives 11.
  // The image is otherwise zeros and long enough to reach 1059.
  fw.dataValue[1056] = 0x0B;  // new version 11
  fw.deviceInfo = &info;
  (void)BandCommand::fill(BandAction::kFirmwareInfo, fw);
  EXPECT_TRUE(tarlin::test::logged(console, "LOG", "NewFirmwareLen:2000")) << console.text();
  EXPECT_TRUE(tarlin::test::logged(console, "LOG", "NewFirmwareVersion:11")) << console.text();
  // Versions are logged as plain decimal numbers, not dotted: 0x0610080A is 101713930.
  EXPECT_TRUE(tarlin::test::logged(console, "LOG", "OldFirmwareVersion:101713930")) << console.text();
}

}  // namespace
