#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ble/core/BLETask.h"

class BLECenterScanRecognitionProtocol;

// A task of the centre room ("orCenter"): scan, cancel a scan, connect,
// disconnect. A scan task keeps the peripherals its recogniser accepted, one
// per identifier.
class BLECenterTask : public BLETask {
 public:
  static std::shared_ptr<BLECenterTask> getTask();
  static std::shared_ptr<BLECenterTask> getTaskbyActionType(const std::string& action);
  // Sets the action and its limit ("center.scan" 20 s with an empty accepted
  // list, "center.connect" 30, any other 3).
  void setTaskWithType(const std::string& action);
  static int64_t timeLimitForAction(const std::string& action);

  // Held weakly.
  std::shared_ptr<BLECenterScanRecognitionProtocol> recognitor() const;
  void setRecognitor(const std::shared_ptr<BLECenterScanRecognitionProtocol>& recognitor);

  // None unless the task is a scan.
  std::optional<std::vector<std::shared_ptr<BLEPeripheralModal>>> scannedPeripheral() const;
  // Replaces the record with the same identifier in place: YES; NO when
  // there is none (the caller then appends).
  bool replaceIfExsitScanPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  void appendScanPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral);

  bool fillProfile() override;
  void doRegister() override;

 protected:
  BLECenterTask();

 private:
  mutable std::mutex mutex_;  // guards the fields below
  std::weak_ptr<BLECenterScanRecognitionProtocol> recognitor_;
  std::optional<std::vector<std::shared_ptr<BLEPeripheralModal>>> scannedPeripheral_;
};
