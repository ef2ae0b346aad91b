#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ble/core/BLEDeviceRoom.h"
#include "ble/scale/KVScaleDeviceInfo.h"

// The scale's room ("orScale"): runs one scale task at a time on the thread
// the room machinery gives it (discovery, read, write, notification switch,
// watcher, wait, or a firmware image paced by a confirmed write after every
// 100 bytes), records the outcome in the task's receive data and ends the
// task. Its trace lines go to the console only. An action no rule takes ends
// without an error and without success (status 1). The scale controller
// gives it the connected scale's record and device information.
class BLEORScale : public BLEDeviceRoom<KVScaleDeviceInfo> {
 public:
  // Each confirmation of a firmware transfer may take this long.
  static constexpr int64_t kFirmwareTimeLimitSeconds = 30;

  static std::shared_ptr<BLEORScale> create();
  // Scale tasks get the scale profile centre and this room from now on; the
  // first scale task creates and registers the room.
  static void installForScaleTasks();

  std::string operatingRoomType() const override;
  bool addTaskToQueue(const std::shared_ptr<BLETask>& task) override;

 protected:
  BLEORScale();

  void doOPRead(const std::shared_ptr<BLETask>& task) override;
  void doOPWrite(const std::shared_ptr<BLETask>& task) override;
  void doOPWait(const std::shared_ptr<BLETask>& task) override;
  void doOpLongWrite(const std::shared_ptr<BLETask>& task) override;
};
