#pragma once

#include <memory>
#include <string>

#include "ble/core/BLEDeviceRoom.h"
#include "ble/profile/BandDeviceInfo.h"

// The band's room ("orBand"): runs one band task at a time on the thread the
// room machinery gives it (discovery, notification switch, read, write, wait,
// watcher, or the firmware image in paced packets), records the outcome in
// the task's receive data and ends the task. The band controller gives it
// the connected band's record and device information.
class BLEORBand : public BLEDeviceRoom<BandDeviceInfo> {
 public:
  static constexpr size_t kPacketSize = 20;
  static constexpr size_t kPauseEveryBytes = 260;
  static constexpr double kPauseSeconds = 0.45;
  // The transfer counts in 16 bits: larger images are refused before it starts.
  static constexpr size_t kMaxImageLength = 0xFFFF;
  static constexpr const char* kBluetoothOffUpgradeError = "蓝牙已关闭，升级失败！";

  static std::shared_ptr<BLEORBand> create();
  // Band tasks get the band profile centre and this room from now on.
  static void installForBandTasks();

  std::string operatingRoomType() const override;
  bool addTaskToQueue(const std::shared_ptr<BLETask>& task) override;

 protected:
  BLEORBand();

  void doOpLongWrite(const std::shared_ptr<BLETask>& task) override;
};
