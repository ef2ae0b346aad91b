#pragma once

#include <memory>
#include <string>

#include "ble/core/BLEOperatingRoom.h"

class BLECenterManager;

// The centre room ("orCenter"): scans, cancels scans, connects and
// disconnects. Tasks from several queues run here at once (a long scan
// beside connects), so each keeps its state in the task, never in the room.
class BLEORCenter : public BLEOperatingRoom {
 public:
  static std::shared_ptr<BLEORCenter> create();

  std::string operatingRoomType() const override;
  bool addTaskToQueue(const std::shared_ptr<BLETask>& task) override;

  std::shared_ptr<BLECenterManager> myCenterM() const { return myCenterM_.lock(); }

 protected:
  BLEORCenter();

  void doOPScan(const std::shared_ptr<BLETask>& task);
  void doOPCancelScan(const std::shared_ptr<BLETask>& task);
  void doOPConnect(const std::shared_ptr<BLETask>& task);
  void doOPDisConnect(const std::shared_ptr<BLETask>& task);

 private:
  std::weak_ptr<BLECenterManager> myCenterM_;
};
