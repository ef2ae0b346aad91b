/*
 * Turns an action string and its arguments into a GattFill, the description of one Bluetooth
 * operation; nothing is sent from here. A table of fixed rows, which covers most reads,
 * notifications and waits, is searched first, and the other actions are then matched one by one
 * and handed to small builders. A missing or unusable argument comes back as an error, not as a
 * half-filled GattFill. The remaining functions encode the time for a write and decode values the
 * scale returns.
 */
#include "ble/profile/ScaleCommand.h"

#include <array>
#include <string>

#include "ble/profile/BleProfileError.h"
#include "ble/profile/ScaleFirmwareFraming.h"
#include "ble/profile/ScaleGatt.h"
#include "ble/profile/detail/ProfileSupport.h"

using platform::ble::Uuid;

namespace {

using Fill = base::Result<GattFill>;

// Base of each fill that names a characteristic; the options and data stay empty until the caller
// adds them.
GattFill scaleGattFill(GattOperation operation, const Uuid& service, const Uuid& characteristic) {
  GattFill f;
  f.operation = operation;
  f.service = service;
  f.characteristic = characteristic;
  return f;
}

GattFill written(const Uuid& service, const Uuid& characteristic, base::Bytes bytes) {
  GattFill f = scaleGattFill(GattOperation::write, service, characteristic);
  f.data = std::move(bytes);
  return f;
}

base::Error missingArgument(std::string_view action, std::string_view what) {
  return bleProfileError(BleProfileErrc::missingArgument, std::string(action) + " needs " + std::string(what));
}

// One row of the lookup table. The UUIDs are held by pointer, so they must outlive the table, and
// an empty option text means that the option does not apply.
struct SimpleScaleAction {
  std::string_view action;
  GattOperation operation;
  const Uuid* service;
  const Uuid* characteristic;
  const char* notifyValueType;
  const char* notifyCompareType;
};

const std::array<SimpleScaleAction, 13>& simpleScaleActions() {
  using G = ScaleGatt;
  using O = GattOperation;
  // Built on the first call and shared afterwards. Rows store addresses, so the UUIDs themselves
  // are read only when an action is looked up. Notify rows ask for the latest value only, and wait
  // rows end on availability, not on a code.
  static const std::array<SimpleScaleAction, 13> kTable{{
      {ScaleAction::kReadSerialNumber, O::read, &G::kDeviceInformationService, &G::kSerialNumber, "", ""},
      {ScaleAction::kReadFirmwareVersion, O::read, &G::kDeviceInformationService, &G::kSoftwareRevision, "", ""},
      {ScaleAction::kReadDeviceId, O::read, &G::kDeviceInformationService, &G::kSystemId, "", ""},
      {ScaleAction::kReadPnpId, O::read, &G::kDeviceInformationService, &G::kPnpId, "", ""},
      {ScaleAction::kNotifyRealtimeData, O::notify, &G::kBodyCompositionService, &G::kMeasurement, kNotifyValueTypeData,
       ""},
      {ScaleAction::kNotifySyncData, O::notify, &G::kBodyCompositionService, &G::kHistory, kNotifyValueTypeData, ""},
      {ScaleAction::kWaitSyncData, O::wait, &G::kBodyCompositionService, &G::kHistory, "", kNotifyCheckAvailable},
      {ScaleAction::kNotifyFirmware, O::notify, &G::kVendorService, &G::kFirmwareControl, kNotifyValueTypeData, ""},
      {ScaleAction::kWaitFirmwareStatus, O::wait, &G::kVendorService, &G::kFirmwareControl, "", kNotifyCheckAvailable},
      {ScaleAction::kReadLEParam, O::read, &G::kVendorService, &G::kConnectionParameters, "", ""},
      {ScaleAction::kNotifyLEParam, O::notify, &G::kVendorService, &G::kConnectionParameters, kNotifyValueTypeData, ""},
      {ScaleAction::kReadLowBattery, O::read, &G::kVendorService, &G::kLowBattery, "", ""},
      {ScaleAction::kNotifyLowBattery, O::notify, &G::kVendorService, &G::kLowBattery, kNotifyValueTypeData, ""},
  }};
  return kTable;
}

// A watch is described by text alone: service and characteristic stay none.
GattFill scaleWatch(std::string_view characteristic) {
  GattFill f;
  f.operation = GattOperation::watch;
  f.watchCharacterStr = characteristic;
  return f;
}

GattFill scaleDiscovery(std::optional<Uuid> service, std::vector<Uuid> uuids) {
  GattFill f;
  // The service decides what uuids means: without one they are services to find on the device,
  // with one they are characteristics inside it.
  f.operation = service ? GattOperation::discoverCharacteristics : GattOperation::discoverServices;
  f.service = std::move(service);
  f.uuids = std::move(uuids);
  return f;
}

Fill currentTime(const ScaleCommandArgs& args) {
  // There is no fallback to the phone's clock: a caller that wants the present moment must pass
  // it.
  if (!args.dateValue) return missingArgument(ScaleAction::kWriteCurrentTime, "a date");
  auto bytes = ScaleCommand::currentTimeValue(*args.dateValue);
  if (!bytes) return bytes.error();
  return written(ScaleGatt::kBodyCompositionService, ScaleGatt::kCurrentTime, std::move(*bytes));
}

Fill historyCommand(const ScaleCommandArgs& args) {
  base::ByteWriter w;
  // The switch tests the full 64-bit number before any cast, so 257 is refused instead of being
  // cut to 1. Count and complete carry the user after the command byte, 5 bytes in all: uid
  // 0x01020304 follows as 04 03 02 01. Send and stop are the single byte.
  switch (args.intValue) {
    case static_cast<int64_t>(ScaleHistoryCommand::count):
    case static_cast<int64_t>(ScaleHistoryCommand::complete):
      w.u8(static_cast<uint8_t>(args.intValue)).u32le(args.uid);
      break;
    case static_cast<int64_t>(ScaleHistoryCommand::send):
    case static_cast<int64_t>(ScaleHistoryCommand::stop):
      w.u8(static_cast<uint8_t>(args.intValue));
      break;
    default:
      return bleProfileError(BleProfileErrc::badArgument,
                             "write.syncCMD: no history command " + std::to_string(args.intValue) + ", 1 to 4 known");
  }
  return written(ScaleGatt::kBodyCompositionService, ScaleGatt::kHistory, w.take());
}

Fill connectionParameters(const ScaleCommandArgs& args) {
  // Numbers after the fourth are ignored.
  if (args.arrayValue.size() < 4) {
    return bleProfileError(BleProfileErrc::missingArgument,
                           "write.leparam needs 4 numbers, " + std::to_string(args.arrayValue.size()) + " given");
  }
  base::ByteWriter w;
  // Each number is cut to its low 16 bits without an error: -1 goes out as FF FF.
  for (size_t i = 0; i < 4; ++i) w.u16le(static_cast<uint16_t>(args.arrayValue[i] & 0xffff));
  return written(ScaleGatt::kVendorService, ScaleGatt::kConnectionParameters, w.take());
}

Fill firmwareChunk(const ScaleCommandArgs& args) {
  // The plan is made only to learn whether the image can be framed, then dropped; a bad image is
  // refused before a long write begins.
  if (auto steps = ScaleFirmwareFraming::plan(args.dataValue); !steps) return steps.error();
  GattFill f = scaleGattFill(GattOperation::longWrite, ScaleGatt::kVendorService, ScaleGatt::kFirmwareControl);
  // A long write needs two characteristics of the same service: the control one set above and this
  // one for the image bytes.
  f.dataCharacteristic = ScaleGatt::kFirmwareData;
  f.data = args.dataValue;
  return f;
}

}  // namespace

base::Result<GattFill> ScaleCommand::fill(std::string_view action, const ScaleCommandArgs& args) {
  // The table is searched first and the first match returns, so a row would hide a branch below
  // with the same action.
  for (const SimpleScaleAction& s : simpleScaleActions()) {
    if (s.action != action) continue;
    GattFill f = scaleGattFill(s.operation, *s.service, *s.characteristic);
    f.notifyValueType = s.notifyValueType;
    f.notifyCompareType = s.notifyCompareType;
    return f;
  }
  // Passing no service is what makes this a search for services; the three discoveries below each
  // name the one they look inside.
  if (action == ScaleAction::kDiscoverService) return scaleDiscovery(std::nullopt, ScaleGatt::services());
  if (action == ScaleAction::kDiscoverBodyComposition) {
    return scaleDiscovery(ScaleGatt::kBodyCompositionService, ScaleGatt::bodyCompositionCharacteristics());
  }
  if (action == ScaleAction::kDiscoverDeviceInformation) {
    return scaleDiscovery(ScaleGatt::kDeviceInformationService, ScaleGatt::deviceInformationCharacteristics());
  }
  if (action == ScaleAction::kDiscoverVendor) {
    return scaleDiscovery(ScaleGatt::kVendorService, ScaleGatt::vendorCharacteristics());
  }
  // Watch texts come in two spellings, the short form for a standard characteristic and the full
  // 128-bit form in upper case for the others.
  if (action == ScaleAction::kWatchRealtimeData) return scaleWatch("2A9C");
  if (action == ScaleAction::kWatchSyncData) return scaleWatch("00002A2F-0000-3512-2118-0009AF100700");
  if (action == ScaleAction::kWatchFirmware) return scaleWatch("00001531-0000-3512-2118-0009AF100700");
  if (action == ScaleAction::kWatchLowBattery) return scaleWatch("00001543-0000-3512-2118-0009AF100700");
  if (action == ScaleAction::kWriteCurrentTime) return currentTime(args);
  if (action == ScaleAction::kWriteSyncCommand) return historyCommand(args);
  if (action == ScaleAction::kWriteLEParam) return connectionParameters(args);
  if (action == ScaleAction::kWriteTest) {
    return written(ScaleGatt::kVendorService, ScaleGatt::kTestSwitch, {3, 0, 0, 0, 1});
  }
  if (action == ScaleAction::kWriteFirmwareCommand) {
    // Only emptiness is tested; other bytes go out exactly as the caller gave them.
    if (args.dataValue.empty()) return missingArgument(action, "firmware command bytes");
    return written(ScaleGatt::kVendorService, ScaleGatt::kFirmwareControl, args.dataValue);
  }
  if (action == ScaleAction::kReadTest) {
    return scaleGattFill(GattOperation::read, ScaleGatt::kVendorService, ScaleGatt::kTestSwitch);
  }
  if (action == ScaleAction::kFirmwareChunk) return firmwareChunk(args);
  // Reached only when neither the table nor a branch above knows the action.
  return bleProfileError(BleProfileErrc::unknownAction,
                         "the scale profile has no action \"" + std::string(action) + "\"");
}

bool ScaleCommand::testSwitchIsSet(const base::Bytes& value) {
  // A value that is too short or starts with another byte also gives false, so false does not
  // prove that the switch was read as off.
  return value.size() >= 2 && value[0] == 3 && value[1] == 1;
}

std::optional<uint8_t> ScaleCommand::lowBatteryLevel(const base::Bytes& value) {
  // None means the value is no level report, while 01 00 is a real level of 0: callers must test
  // the optional, not the number.
  if (value.size() < 2 || value[0] != 1) return std::nullopt;
  return value[1];
}

// The result is 10 bytes, year first and low byte first: 7 March 2024 starts E8 07 03 07.
base::Result<base::Bytes> ScaleCommand::currentTimeValue(base::Date date) {
  auto f = bleprofile::detail::calendarFields(date);
  // Without this test the cast would wrap, and year 65537 would be sent as 1.
  if (f.year < 0 || f.year > 0xFFFF) {
    return bleProfileError(BleProfileErrc::dateOutOfRange,
                           "write.curtime: year " + std::to_string(f.year) + " does not fit 16 bits");
  }
  // Current Time: the full year, month 1 to 12, day, hour, minute, second,
  // then day of week (0: not given), fractions and adjust reason.
  return base::ByteWriter()
      .u16le(static_cast<uint16_t>(f.year))
      .u8(static_cast<uint8_t>(f.month))
      .u8(static_cast<uint8_t>(f.day))
      .u8(static_cast<uint8_t>(f.hour))
      .u8(static_cast<uint8_t>(f.minute))
      .u8(static_cast<uint8_t>(f.second))
      .u8(0)
      .u8(0)
      .u8(0)
      .take();
}

base::Result<ScaleHistoryCount> ScaleHistoryCount::parse(const base::Bytes& data) {
  // Longer answers are accepted and the bytes after the seventh ignored. The length comes first
  // because the type test reads byte 0.
  if (data.size() < kLength) {
    return bleProfileError(BleProfileErrc::recordLength,
                           "history count answer of " + std::to_string(data.size()) + " bytes, 7 expected");
  }
  if (data[0] != 1) {
    return bleProfileError(BleProfileErrc::recordType,
                           "history count answer of type " + std::to_string(data[0]) + ", type 1 expected");
  }
  base::ByteReader r(data);
  (void)r.skip(1);
  // Within the 7 bytes checked above.
  ScaleHistoryCount answer;
  // 01 05 00 04 03 02 01 gives count 5 and uid 0x01020304.
  answer.count = r.u16le().value();
  answer.uid = r.u32le().value();
  return answer;
}

// Inverse of parse: puts back the type byte 1, which parse tests but does not keep, for 1 + 2 + 4
// = 7 bytes.
base::Bytes ScaleHistoryCount::data() const { return base::ByteWriter().u8(1).u16le(count).u32le(uid).take(); }
