/*
 * Turns an action name and its arguments into a GattFill, a description of one Bluetooth
 * operation: which kind, on which service and characteristic, and with which bytes. Nothing is
 * sent from here. BandCommand::fill looks first in two tables of argument-free actions, then walks
 * a chain of comparisons that leads to a helper for the more involved ones. Helpers check their
 * arguments before building, and a problem comes back as an error instead of a partly filled
 * result. Multi-byte numbers are written low byte first.
 */
#include "ble/profile/BandCommand.h"

#include <array>

#include "base/Format.h"
#include "ble/profile/AlarmClockItem.h"
#include "ble/profile/BandDeviceInfo.h"
#include "ble/profile/BandGatt.h"
#include "ble/profile/BandLEParam.h"
#include "ble/profile/BandResultCode.h"
#include "ble/profile/BandUserInfo.h"
#include "ble/profile/BleProfileError.h"
#include "ble/profile/detail/ProfileSupport.h"
#include "foundation/KVCRC.h"
#include "foundation/KVLogger.h"

using bleprofile::detail::CalendarFields;
using platform::ble::Uuid;

namespace {

using Fill = base::Result<GattFill>;

// Keeps the low bits without a range check: 300 becomes 44 and -1 becomes 255.
uint8_t low8(int64_t v) { return static_cast<uint8_t>(v & 0xff); }
uint16_t low16(int64_t v) { return static_cast<uint16_t>(v & 0xffff); }

// Common start of the fills that address a characteristic; the caller adds the payload or the
// notification settings, and the rest keeps its defaults.
GattFill on(GattOperation operation, const Uuid& service, const Uuid& characteristic) {
  GattFill f;
  f.operation = operation;
  f.service = service;
  f.characteristic = characteristic;
  return f;
}

// Wraps a control-point command. The first byte selects the command and the rest are its
// arguments, so callers must put the command number in front.
GattFill control(base::Bytes bytes) {
  GattFill f = on(GattOperation::write, BandGatt::kMainService, BandGatt::kControlPoint);
  f.data = std::move(bytes);
  return f;
}

base::Error missing(std::string_view action, std::string_view what) {
  return bleProfileError(BleProfileErrc::missingArgument, std::string(action) + " needs " + std::string(what));
}

// The calendar fields of a date the band keeps as year minus 2000 in one byte.
base::Result<CalendarFields> bandDateFields(std::string_view action, base::Date date) {
  CalendarFields f = bleprofile::detail::calendarFields(date);
  // Guards the callers' cast of year minus 2000 to one byte: 2000 gives 0 and 2255 gives 255,
  // while 2256 would wrap to 0. The month is returned as 1 to 12, and callers subtract 1
  // themselves.
  if (f.year < 2000 || f.year > 2255) {
    return bleProfileError(BleProfileErrc::dateOutOfRange, std::string(action) + ": year " + std::to_string(f.year) +
                                                               " outside the band's 2000 to 2255");
  }
  return f;
}

// Models 1 to 3 take the Alert Level characteristic from these firmware versions on.
bool hasAlertFirmware(const BandDeviceInfo& info) {
  // A model outside 1 to 3 gives false, which means "not decided by firmware" rather than "has no
  // Alert Level". findBand and vibrate treat that case differently, so check both before changing
  // the default.
  switch (info.bandType()) {
    case 1:
      return info.firmwareVersion() >= BandCommand::kAlertFirmwareModel1;
    case 2:
      return info.firmwareVersion() >= BandCommand::kAlertFirmwareModel2;
    case 3:
      return info.firmwareVersion() >= BandCommand::kAlertFirmwareModel3;
    default:
      return false;
  }
}

bool isModel1To3(const BandDeviceInfo& info) { return info.bandType() >= 1 && info.bandType() <= 3; }

// Counterpart of control for the alert service. The payload has no fixed layout here: findBand
// passes one byte and vibrate passes six.
GattFill alertLevel(base::Bytes bytes) {
  GattFill f = on(GattOperation::write, BandGatt::kAlertService, BandGatt::kAlertLevel);
  f.data = std::move(bytes);
  return f;
}

// Builds one of two commands from the same step count: 1000 (0x03E8) becomes 20, E8, 03, 00, 00 in
// the wide form and 16, E8, 03 in the narrow one. Values below 1 are refused, so 0 counts as not
// set.
Fill realStep(int64_t value, bool wide) {
  if (value < 1) {
    KVERR("sd.intValue not init!!!");
    return bleProfileError(BleProfileErrc::badArgument, "sd.intValue not init!!!");
  }
  base::ByteWriter w;
  if (wide) {
    w.u8(20).u32le(static_cast<uint32_t>(value));
  } else {
    w.u8(16).u16le(low16(value));
  }
  return control(w.take());
}

Fill alarmClock(const BandCommandArgs& args) {
  if (args.alarm == nullptr) return missing(BandAction::kAlarmClock, "an alarm slot");
  const AlarmClockItem& a = *args.alarm;
  // Eleven bytes in a fixed order. The slot's month is already 0-based and goes out unchanged,
  // unlike the dates below, which need 1 taken off. The visible flag is not part of the command.
  return control({4, a.index(), a.enable(), low8(a.year() - 2000), a.month(), a.day(), a.hour(), a.min(), a.sec(),
                  a.duration(), a.dow()});
}

Fill startSyncData(const BandCommandArgs& args) {
  if (!args.dateValue) return missing(BandAction::kStartSyncData, "a date");
  auto f = bandDateFields(BandAction::kStartSyncData, *args.dateValue);
  if (!f) return f.error();
  // 5 March 2024, 07:08:09 becomes 6, 24, 2, 5, 7, 8, 9.
  base::Bytes bytes{6,
                    static_cast<uint8_t>(f->year - 2000),
                    static_cast<uint8_t>(f->month - 1),
                    static_cast<uint8_t>(f->day),
                    static_cast<uint8_t>(f->hour),
                    static_cast<uint8_t>(f->minute),
                    static_cast<uint8_t>(f->second)};
  // Logs the encoded bytes, so the year shows as 24 for 2024 and the month is 0-based. It has to
  // come before the move below, which gives the buffer away.
  KVLOG(base::stringWithFormat("[BLE Band] start sync data from %@-%@-%@ %@:%@:%@", std::to_string(bytes[1]),
                               std::to_string(bytes[2]), std::to_string(bytes[3]), std::to_string(bytes[4]),
                               std::to_string(bytes[5]), std::to_string(bytes[6])));
  return control(std::move(bytes));
}

Fill endSyncData() {
  // The full year's low byte and the month 1 to 12, unlike every other date
  // the band receives; nothing sends this command, so its form stays as found.
  CalendarFields f = bleprofile::detail::calendarFields(bleprofile::detail::now());
  // In 2024 the year byte is 232, the low byte of 0x07E8. Two zeros bring the command to nine
  // bytes.
  return control({10, low8(f.year), low8(f.month), low8(f.day), low8(f.hour), low8(f.minute), low8(f.second), 0, 0});
}

Fill setTime(const BandCommandArgs& args) {
  if (!args.dateValue) return missing(BandAction::kSetTime, "a date");
  auto f = bandDateFields(BandAction::kSetTime, *args.dateValue);
  if (!f) return f.error();
  // The offset is asked for the date being sent, not for the current moment, so the two belong
  // together.
  int offsetHours = bleprofile::detail::gmtOffsetSeconds(*args.dateValue) / 3600;  // truncated toward zero
  GattFill fill = on(GattOperation::write, BandGatt::kMainService, BandGatt::kDateTime);
  // Twelve bytes: six date fields, the offset and five bytes of 0xFF. The offset goes through
  // int8_t to keep its sign as two's complement, so -5 hours is sent as 0xFB.
  fill.data = {static_cast<uint8_t>(f->year - 2000),
               static_cast<uint8_t>(f->month - 1),
               static_cast<uint8_t>(f->day),
               static_cast<uint8_t>(f->hour),
               static_cast<uint8_t>(f->minute),
               static_cast<uint8_t>(f->second),
               static_cast<uint8_t>(static_cast<int8_t>(offsetHours)),
               0xFF,
               0xFF,
               0xFF,
               0xFF,
               0xFF};
  return fill;
}

// Checks an image against what the 16-bit length and the version offset allow.
base::Status checkImage(std::string_view action, const base::Bytes& image) {
  // Shared by the firmware information and firmware data commands, so both refuse the same empty
  // or oversized images.
  if (image.empty()) return missing(action, "a firmware image");
  if (image.size() > BandCommand::kMaxImageLength) {
    return bleProfileError(BleProfileErrc::imageTooLarge, std::string(action) + ": firmware image of " +
                                                              std::to_string(image.size()) +
                                                              " bytes, at most 65535 fit the band's 16-bit length");
  }
  return {};
}

Fill firmwareInfo(const BandCommandArgs& args) {
  const base::Bytes& image = args.dataValue;
  if (auto s = checkImage(BandAction::kFirmwareInfo, image); !s) return s.error();
  // The version occupies four bytes at offset 1056, so an image needs at least 1060. This must
  // precede the read and the copy below, which take those bytes without a further check.
  if (image.size() < BandCommand::kImageVersionOffset + 4) {
    return bleProfileError(
        BleProfileErrc::badArgument,
        "write.fwInfo: firmware image of " + std::to_string(image.size()) + " bytes holds no version at 1056 to 1059");
  }
  if (args.deviceInfo == nullptr) return missing(BandAction::kFirmwareInfo, "the band's device information");
  const BandDeviceInfo& info = *args.deviceInfo;
  auto newVersion = base::ByteReader(image.data() + BandCommand::kImageVersionOffset, 4).u32le().value();
  // The checksum covers the whole image, and the earlier size limit keeps the length casts here
  // lossless.
  auto crc = static_cast<uint16_t>(KVCRC16(image.data(), static_cast<int32_t>(image.size())));
  // Folded into the checksum by exclusive or, so the value sent depends on the device information
  // as well as the image: a checksum of 0x1234 with a mask of 0x00FF goes out as 0x12CB.
  auto mask = static_cast<uint16_t>(info.m_MacAddressMask16() & 0xffff);
  // Thirteen bytes: the command, the installed version, the new version copied straight from the
  // image, the image length and the masked checksum.
  base::Bytes bytes = base::ByteWriter()
                          .u8(7)
                          .u32le(static_cast<uint32_t>(info.firmwareVersion()))
                          .bytes(image.data() + BandCommand::kImageVersionOffset, 4)
                          .u16le(static_cast<uint16_t>(image.size()))
                          .u16le(static_cast<uint16_t>(crc ^ mask))
                          .take();
  KVLOG(base::stringWithFormat("NewFirmwareLen:%d", static_cast<int>(image.size())));
  KVLOG(base::stringWithFormat("NewFirmwareVersion:%d", static_cast<int>(newVersion)));
  KVLOG(base::stringWithFormat("OldFirmwareVersion:%d", info.firmwareVersion()));
  return control(std::move(bytes));
}

Fill findBand(const BandCommandArgs& args) {
  if (args.deviceInfo == nullptr) return missing(BandAction::kFindBand, "the band's device information");
  // With alert firmware the payload is fixed and intValue is ignored. Older firmware and models
  // outside 1 to 3 take the control-point command with intValue as its argument.
  if (hasAlertFirmware(*args.deviceInfo)) return alertLevel({3});
  return control({8, low8(args.intValue)});
}

Fill vibrate(const BandCommandArgs& args) {
  if (args.deviceInfo == nullptr) return missing(BandAction::kVibrate, "the band's device information");
  const BandDeviceInfo& info = *args.deviceInfo;
  // Just models 1 to 3 with older firmware use the control point here. Other models go to Alert
  // Level, the opposite of findBand's choice for them.
  if (isModel1To3(info) && !hasAlertFirmware(info)) return control({8, low8(args.intValue)});
  return alertLevel({0xFF, 0, 3, 0, 2, low8(args.intValue)});
}

Fill userInfo(const BandCommandArgs& args) {
  if (args.userInfo == nullptr) return missing(BandAction::kWriteUserInfo, "a user record");
  if (args.deviceInfo == nullptr) return missing(BandAction::kWriteUserInfo, "the band's device information");
  // The record encodes itself for this device, and its own error is passed on unchanged. Both
  // pointers are checked above, so the user record is never dereferenced when null.
  auto bytes =
      args.userInfo->getUserInfoDataWithDeviceInfoForceClearForcePair(args.deviceInfo, args.forceClear, args.forcePair);
  if (!bytes) return bytes.error();
  GattFill f = on(GattOperation::write, BandGatt::kMainService, BandGatt::kUserInfo);
  f.data = std::move(bytes).value();
  return f;
}

Fill wechatMd5(const BandCommandArgs& args) {
  GattFill f = on(GattOperation::write, BandGatt::kMainService, BandGatt::kTest);
  // The command byte 4 leads and the digest of strValue follows. The disconnect action writes to
  // the same characteristic with 1 as its first byte, so that byte tells the two apart.
  f.data = {4};
  base::Bytes digest = bleprofile::detail::md5(args.strValue);
  f.data.insert(f.data.end(), digest.begin(), digest.end());
  return f;
}

Fill firmwareData(const BandCommandArgs& args) {
  if (auto s = checkImage(BandAction::kFirmwareData, args.dataValue); !s) return s.error();
  // A long write names two characteristics: the control point as the main one and a separate one
  // for the image data. The whole image is copied into the fill, so the caller's buffer need not
  // outlive it.
  GattFill f = on(GattOperation::longWrite, BandGatt::kMainService, BandGatt::kControlPoint);
  f.dataCharacteristic = BandGatt::kFirmwareData;
  f.data = args.dataValue;
  return f;
}

Fill wait(const BandCommandArgs& args, std::string_view action) {
  GattFill f = on(GattOperation::wait, BandGatt::kMainService, BandGatt::kNotify);
  f.notifyCompareType = kNotifyCompareValue;
  // This variant returns before the code lookup: notifyType is taken as given, even empty, and the
  // codes stay unset because it uses a different compare type.
  if (action == BandAction::kWaitFmCheck2) {
    f.notifyCompareType = kNotifyCheckAvailable;
    f.notifyType = args.notifyType;
    return f;
  }
  if (action == BandAction::kWaitFmCheck) {
    f.notifyType = BandResultCode::kFmCheck;
  } else if (action == BandAction::kWaitFmFinish) {
    f.notifyType = BandResultCode::kFmUpdate;
  } else {
    // Reached by the general wait action alone, as the two firmware waits supply their own type.
    if (args.notifyType.empty()) return missing(action, "a notify type");
    f.notifyType = args.notifyType;
  }
  f.codes = BandResultCode::codesForNotifyType(f.notifyType);
  // A value comparison needs codes to compare with, so an unknown type is refused here instead of
  // producing a wait without them.
  if (!f.codes) {
    return bleProfileError(BleProfileErrc::badArgument, std::string(action) + ": unknown notify type " + f.notifyType);
  }
  return f;
}

// One row of the argument-free table. The Uuids are held by pointer, so they must outlive the
// table, as the BandGatt constants do.
struct Simple {
  std::string_view action;
  GattOperation operation;
  const Uuid* service;
  const Uuid* characteristic;
  bool dataValue;  // notifications that keep only the latest value
};

// Reads, notifications and the control-point commands without arguments.
const std::array<Simple, 13>& simpleActions() {
  // Built on the first call. Keep the array size equal to the number of rows: a spare row would
  // have an empty action and null pointers, which fill would dereference if asked for an empty
  // name.
  static const std::array<Simple, 13> kTable{{
      {BandAction::kReadDeviceInfo, GattOperation::read, &BandGatt::kMainService, &BandGatt::kDeviceInfo, false},
      {BandAction::kReadUserInfo, GattOperation::read, &BandGatt::kMainService, &BandGatt::kUserInfo, false},
      {BandAction::kReadRealTime, GattOperation::read, &BandGatt::kMainService, &BandGatt::kRealTimeSteps, false},
      {BandAction::kReadParam, GattOperation::read, &BandGatt::kMainService, &BandGatt::kLEParam, false},
      {BandAction::kReadGetTime, GattOperation::read, &BandGatt::kMainService, &BandGatt::kDateTime, false},
      {BandAction::kReadStatistics, GattOperation::read, &BandGatt::kMainService, &BandGatt::kStatistics, false},
      {BandAction::kReadBatteryInfo, GattOperation::read, &BandGatt::kMainService, &BandGatt::kBattery, false},
      {BandAction::kReadPhoneCallSetting, GattOperation::read, &BandGatt::kMainService, &BandGatt::kPhoneCallSetting,
       false},
      {BandAction::kReadMacAddr, GattOperation::read, &BandGatt::kAddressService, &BandGatt::kAddress, false},
      {BandAction::kNotifyNotify, GattOperation::notify, &BandGatt::kMainService, &BandGatt::kNotify, false},
      {BandAction::kNotifyRealSteps, GattOperation::notify, &BandGatt::kMainService, &BandGatt::kRealTimeSteps, true},
      {BandAction::kNotifySyncData, GattOperation::notify, &BandGatt::kMainService, &BandGatt::kActivityData, true},
      {BandAction::kNotifyBatteryInfo, GattOperation::notify, &BandGatt::kMainService, &BandGatt::kBattery, true},
  }};
  return kTable;
}

struct FixedCommand {
  std::string_view action;
  base::Bytes bytes;
};

const std::array<FixedCommand, 6>& fixedCommands() {
  // Complete payloads including the command byte. Starting and ending real-time steps share
  // command 3 and differ in the second byte, 1 or 0.
  static const std::array<FixedCommand, 6> kTable{{
      {BandAction::kStartRealStep, {3, 1}},
      {BandAction::kEndRealStep, {3, 0}},
      {BandAction::kStopSyncData, {17}},
      {BandAction::kKeepConnection, {11}},
      {BandAction::kUnbind, {9}},
      {BandAction::kReboot, {12}},
  }};
  return kTable;
}

// The presence of a service picks the operation: without one, uuids lists services to find; with
// one, it lists characteristics inside that service.
GattFill discovery(std::optional<Uuid> service, std::vector<Uuid> uuids) {
  GattFill f;
  f.operation = service ? GattOperation::discoverCharacteristics : GattOperation::discoverServices;
  f.service = std::move(service);
  f.uuids = std::move(uuids);
  return f;
}

// Identifies its characteristic by text rather than by Uuid and sets no service, unlike the fills
// made by on.
GattFill watch(std::string_view characteristic) {
  GattFill f;
  f.operation = GattOperation::watch;
  f.watchCharacterStr = characteristic;
  return f;
}

}  // namespace

base::Result<GattFill> BandCommand::fill(std::string_view action, const BandCommandArgs& args) {
  // Names are compared exactly and the first match wins. Arguments passed with a table action are
  // ignored.
  for (const Simple& s : simpleActions()) {
    if (s.action != action) continue;
    GattFill f = on(s.operation, *s.service, *s.characteristic);
    if (s.dataValue) f.notifyValueType = kNotifyValueTypeData;
    return f;
  }
  for (const FixedCommand& c : fixedCommands()) {
    // Passes a copy, so the shared table keeps its bytes for the next call.
    if (c.action == action) return control(c.bytes);
  }
  if (action == BandAction::kDiscoverService) return discovery(std::nullopt, BandGatt::services());
  if (action == BandAction::kDiscoverMain) return discovery(BandGatt::kMainService, BandGatt::mainCharacteristics());
  if (action == BandAction::kDiscoverAlert) return discovery(BandGatt::kAlertService, BandGatt::alertCharacteristics());
  if (action == BandAction::kDiscoverFEE7) {
    return discovery(BandGatt::kAddressService, BandGatt::addressCharacteristics());
  }
  if (action == BandAction::kWatchWaitNotify) return watch("0xFF06");
  if (action == BandAction::kWatchSyncData) return watch("0xFF07");
  if (action == BandAction::kWatchBatteryInfo) return watch("0xFF0C");
  if (action == BandAction::kWaitNotify || action == BandAction::kWaitFmCheck || action == BandAction::kWaitFmFinish ||
      action == BandAction::kWaitFmCheck2) {
    return wait(args, action);
  }
  if (action == BandAction::kSetGoal) {
    // A goal of 8000 (0x1F40) becomes 5, 0, 0x40, 0x1F.
    return control(base::ByteWriter().u8(5).u8(0).u16le(low16(args.intValue)).take());
  }
  if (action == BandAction::kRealStepBase) return realStep(args.intValue, true);
  if (action == BandAction::kRealStepBack) return realStep(args.intValue, false);
  if (action == BandAction::kWearPoint) return control({15, low8(args.intValue)});
  if (action == BandAction::kColorTheme) {
    // Splits a 24-bit number with its high byte first, unlike the little-endian numbers elsewhere:
    // 0x123456 gives 14, 0x12, 0x34, 0x56, 1.
    return control({14, low8(args.intValue >> 16), low8(args.intValue >> 8), low8(args.intValue), 1});
  }
  if (action == BandAction::kAlarmClock) return alarmClock(args);
  if (action == BandAction::kStartSyncData) return startSyncData(args);
  if (action == BandAction::kEndSyncData) return endSyncData();
  if (action == BandAction::kFirmwareInfo) return firmwareInfo(args);
  if (action == BandAction::kFindBand) return findBand(args);
  if (action == BandAction::kVibrate) return vibrate(args);
  if (action == BandAction::kWriteUserInfo) return userInfo(args);
  if (action == BandAction::kWriteParam) {
    GattFill f = on(GattOperation::write, BandGatt::kMainService, BandGatt::kLEParam);
    // The payload comes entirely from BandLEParam; args is not consulted.
    f.data = BandLEParam::prepareParamsData();
    return f;
  }
  if (action == BandAction::kSetTime) return setTime(args);
  if (action == BandAction::kBroadcast) {
    GattFill f = on(GattOperation::write, BandGatt::kMainService, BandGatt::kBroadcast);
    f.data = {static_cast<uint8_t>(args.boolValue ? 1 : 0)};
    return f;
  }
  if (action == BandAction::kPhoneNotify) {
    GattFill f = on(GattOperation::write, BandGatt::kMainService, BandGatt::kPhoneCallSetting);
    // The first byte is an on flag and the second the value: 0 gives 0, 0 and 5 gives 1, 5.
    f.data = args.intValue == 0 ? base::Bytes{0, 0} : base::Bytes{1, low8(args.intValue)};
    return f;
  }
  if (action == BandAction::kDisconnect) {
    // Logged when the command is built, which is before any write takes place.
    KVLOG("disconnect");
    GattFill f = on(GattOperation::write, BandGatt::kMainService, BandGatt::kTest);
    f.data = {1};
    return f;
  }
  if (action == BandAction::kWechatMd5) return wechatMd5(args);
  if (action == BandAction::kFirmwareData) return firmwareData(args);
  // An unmatched name ends as an error that quotes it, so a new action needs a table row or a
  // branch above.
  return bleProfileError(BleProfileErrc::unknownAction,
                         "the band profile has no action \"" + std::string(action) + "\"");
}
