#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Bytes.h"
#include "base/Date.h"
#include "base/Result.h"
#include "ble/profile/GattFill.h"

class AlarmClockItem;
class BandDeviceInfo;
class BandUserInfo;

// The band's action strings.
struct BandAction {
  static constexpr std::string_view kDiscoverService = "discoverService";
  static constexpr std::string_view kDiscoverMain = "bandCharacter.discover0";
  static constexpr std::string_view kDiscoverAlert = "bandCharacter.discoverAlert";
  static constexpr std::string_view kDiscoverFEE7 = "bandCharacter.discoverFEE7";

  static constexpr std::string_view kReadDeviceInfo = "read.DeviceInfo";
  static constexpr std::string_view kReadUserInfo = "read.userInfo";
  static constexpr std::string_view kReadRealTime = "read.RealTime";
  static constexpr std::string_view kReadParam = "read.Param";
  static constexpr std::string_view kReadGetTime = "read.getTime";
  static constexpr std::string_view kReadStatistics = "read.statistics";
  static constexpr std::string_view kReadBatteryInfo = "read.BatteryInfo";
  static constexpr std::string_view kReadPhoneCallSetting = "read.phonecallsetting";
  static constexpr std::string_view kReadMacAddr = "read.macaddr";

  static constexpr std::string_view kNotifyNotify = "notify.Notify";
  static constexpr std::string_view kNotifyRealSteps = "notify.realSteps";
  static constexpr std::string_view kNotifySyncData = "notify.SyncData";
  static constexpr std::string_view kNotifyBatteryInfo = "notify.BatteryInfo";
  static constexpr std::string_view kWatchWaitNotify = "watch.waitNotify";
  static constexpr std::string_view kWatchSyncData = "watch.SyncData";
  static constexpr std::string_view kWatchBatteryInfo = "watch.BatteryInfo";

  static constexpr std::string_view kWaitNotify = "wait.Notify";
  static constexpr std::string_view kWaitFmCheck = "wait.fmck";
  static constexpr std::string_view kWaitFmFinish = "wait.fmfinish";
  static constexpr std::string_view kWaitFmCheck2 = "wait.fmck2";

  static constexpr std::string_view kSetGoal = "write.setGoal";
  static constexpr std::string_view kRealStepBase = "write.realStepBase";
  static constexpr std::string_view kRealStepBack = "write.realStepback";
  static constexpr std::string_view kStartRealStep = "write.startRealStep";
  static constexpr std::string_view kEndRealStep = "write.endRealStep";
  static constexpr std::string_view kWearPoint = "write.wearPoint";
  static constexpr std::string_view kColorTheme = "write.colortheme";
  static constexpr std::string_view kAlarmClock = "write.alarmclock";
  static constexpr std::string_view kStartSyncData = "write.startSyncData";
  static constexpr std::string_view kStopSyncData = "write.stopSyncData";
  static constexpr std::string_view kEndSyncData = "write.endSyncData";
  static constexpr std::string_view kKeepConnection = "write.syncToKeepConInterval";
  static constexpr std::string_view kUnbind = "write.unbind";
  static constexpr std::string_view kFirmwareInfo = "write.fwInfo";
  static constexpr std::string_view kReboot = "write.reboot";
  static constexpr std::string_view kFindBand = "write.findband";
  static constexpr std::string_view kVibrate = "write.vibratewithoutlight";
  static constexpr std::string_view kWriteUserInfo = "write.userInfo";
  static constexpr std::string_view kWriteParam = "write.Param";
  static constexpr std::string_view kSetTime = "write.setTime";
  static constexpr std::string_view kBroadcast = "write.broadcast";
  static constexpr std::string_view kPhoneNotify = "write.phoneNotify";
  static constexpr std::string_view kDisconnect = "write.disconnect";
  static constexpr std::string_view kWechatMd5 = "write.wechartmd5";
  static constexpr std::string_view kFirmwareData = "longwrite.fwData";
};

// The typed arguments a band task carries, as far as the profile reads them.
struct BandCommandArgs {
  int64_t intValue = 0;
  bool boolValue = false;
  std::string strValue;
  std::optional<base::Date> dateValue;
  base::Bytes dataValue;                       // a firmware image
  const AlarmClockItem* alarm = nullptr;       // the object of "write.alarmclock"
  const BandUserInfo* userInfo = nullptr;      // the object of "write.userInfo"
  bool forceClear = false;                     // "kForceClear"
  bool forcePair = false;                      // "kForcePair"
  std::string notifyType;                      // the manifest's notify type
  const BandDeviceInfo* deviceInfo = nullptr;  // the band room's current device information
};

// The band's command vocabulary: turns an action and its arguments into what
// the band room needs (characteristic, bytes, options). Multi-byte numbers
// are little-endian; values wider than their byte field keep their low bits.
class BandCommand {
 public:
  // Firmware from which models 1, 2 and 3 vibrate through the Alert Level
  // characteristic: 1.0.10.13, 5.15.8.5 and 6.15.8.18.
  static constexpr int32_t kAlertFirmwareModel1 = 0x01000A0D;
  static constexpr int32_t kAlertFirmwareModel2 = 0x050F0805;
  static constexpr int32_t kAlertFirmwareModel3 = 0x060F0812;
  // The firmware version inside an image, and the largest image the 16-bit
  // length of the information command describes.
  static constexpr size_t kImageVersionOffset = 0x420;
  static constexpr size_t kMaxImageLength = 0xFFFF;

  // The fill of one action. Refused: an unknown action, a missing argument
  // (date, image, alarm slot, user record, device information, notify type),
  // a step base below 1 ("sd.intValue not init!!!"), a date whose year the
  // band cannot hold, an image without the version bytes or of 64 KiB or more.
  static base::Result<GattFill> fill(std::string_view action, const BandCommandArgs& args);
};
