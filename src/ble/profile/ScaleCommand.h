#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Bytes.h"
#include "base/Date.h"
#include "base/Result.h"
#include "ble/profile/GattFill.h"

// The scale's action strings.
struct ScaleAction {
  static constexpr std::string_view kDiscoverService = "scaleDiscoverService";
  static constexpr std::string_view kDiscoverBodyComposition = "scaleCharacter.discover0";
  static constexpr std::string_view kDiscoverDeviceInformation = "scaleCharacter.discover1";
  static constexpr std::string_view kDiscoverVendor = "scaleCharacter.discover2";
  static constexpr std::string_view kReadSerialNumber = "read.serialNumber";
  static constexpr std::string_view kReadFirmwareVersion = "read.firmwareV";
  static constexpr std::string_view kReadDeviceId = "read.deviceId";
  static constexpr std::string_view kReadPnpId = "read.PnpId";
  static constexpr std::string_view kWriteCurrentTime = "write.curtime";
  static constexpr std::string_view kNotifyRealtimeData = "notify.realtimedata";
  static constexpr std::string_view kWatchRealtimeData = "watch.realtimedata";
  static constexpr std::string_view kNotifySyncData = "notify.syncData";
  static constexpr std::string_view kWaitSyncData = "wait.syncData";
  static constexpr std::string_view kWatchSyncData = "watch.syncData";
  static constexpr std::string_view kWriteSyncCommand = "write.syncCMD";
  static constexpr std::string_view kFirmwareChunk = "longwrite.fwchunk";
  static constexpr std::string_view kWriteFirmwareCommand = "write.fwCMD";
  static constexpr std::string_view kNotifyFirmware = "notify.fw";
  static constexpr std::string_view kWatchFirmware = "watch.fw";
  static constexpr std::string_view kWaitFirmwareStatus = "wait.fwStatus";
  static constexpr std::string_view kReadLEParam = "read.leparam";
  static constexpr std::string_view kWriteLEParam = "write.leparam";
  static constexpr std::string_view kNotifyLEParam = "notify.leparam";
  static constexpr std::string_view kReadLowBattery = "read.lowbattery";
  static constexpr std::string_view kNotifyLowBattery = "notify.lowbattery";
  static constexpr std::string_view kWatchLowBattery = "watch.lowbattery";
  static constexpr std::string_view kReadTest = "read.test";
  static constexpr std::string_view kWriteTest = "write.test";
};

// The typed arguments a scale task carries, as far as the profile reads them.
struct ScaleCommandArgs {
  int64_t intValue = 0;                 // the history command
  std::optional<base::Date> dateValue;  // the current time
  base::Bytes dataValue;                // a firmware command or image
  std::vector<int64_t> arrayValue;      // connection parameters
  uint32_t uid = 0;                     // the user id of the history commands (the object's `uid`)
};

// The history commands of "write.syncCMD".
enum class ScaleHistoryCommand : int64_t { count = 1, send = 2, stop = 3, complete = 4 };

// The scale's answer to the count command: 1, the number of stored
// weighings (unsigned 16-bit) and the user id (unsigned 32-bit), 7 bytes.
struct ScaleHistoryCount {
  static constexpr size_t kLength = 7;
  uint16_t count = 0;
  uint32_t uid = 0;

  static base::Result<ScaleHistoryCount> parse(const base::Bytes& data);
  base::Bytes data() const;
  bool operator==(const ScaleHistoryCount&) const = default;
};

// The scale's command vocabulary.
class ScaleCommand {
 public:
  // The fill of one action. Refused: an unknown action, a missing date, a
  // history command other than 1 to 4, fewer than four connection
  // parameters, an empty firmware command, an image the transfer refuses.
  static base::Result<GattFill> fill(std::string_view action, const ScaleCommandArgs& args);

  // The test switch is set when the value read from 1542 begins with 3, 1.
  static bool testSwitchIsSet(const base::Bytes& value);
  // The low-battery value of 1543 (1, level): the level; none for other values.
  static std::optional<uint8_t> lowBatteryLevel(const base::Bytes& value);
  // The Current Time value of `date` in local time; refused when the year does not fit 16 bits.
  static base::Result<base::Bytes> currentTimeValue(base::Date date);
};
