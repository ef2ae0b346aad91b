#pragma once

#include <memory>
#include <string>

#include "ble/scale/KVScaleDeviceInfo.h"

class BLEORScale;
class BLEPeripheralModal;
class BLETask;

namespace platform {
class DispatchQueue;
}

// The base of the scale controller and of every scale part (background
// scan, connect and history, bind, unbind, firmware transfer): the checks
// every part makes and the Bluetooth steps several repeat. It holds no
// state. Every Bluetooth step waits for its task, so it must run on a
// worker queue ("queue.scale"), never on the main thread (where the tasks
// refuse to wait and the step answers NO). The checks, stopScanTask and the
// two bind-record operations do not wait.
class ScaleLogicBase : public std::enable_shared_from_this<ScaleLogicBase> {
 public:
  static constexpr int64_t kDeviceType = 1;
  static constexpr int64_t kDeviceSource = 101;

  virtual ~ScaleLogicBase();
  ScaleLogicBase(const ScaleLogicBase&) = delete;
  ScaleLogicBase& operator=(const ScaleLogicBase&) = delete;

  // "queue.scale", where the scale's Bluetooth work runs.
  static std::shared_ptr<platform::DispatchQueue> scaleQueue();

  // The bound-scale record says a scale is bound.
  static bool hasBindScale();
  // The bound MAC; a stored 6-character value gets "880F10" in front.
  static std::string bindedScaleMacAddr();
  static bool hasLogin();
  // YES for every central state but powered off.
  static bool bluetoothIsOpened();
  // The scale room exists and its connection set-up is finished.
  static bool hasConnected();

  // Connects with one retry 2 s after a failed try (15 s each); a connected
  // peripheral answers YES at once. Registers a scale room when there is none.
  static bool connectToPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  // The three services and the characteristics of 181B, the vendor service
  // and 180A, stopping at the first failure.
  static bool discoverWithPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  // Writes the phone's local time to 2A2B.
  static bool setTime(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  // Bind date = now, then serial number, firmware, system id and PnP id.
  static bool getScaleBasicInfoWithDeviceInfo(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                                              KVScaleDeviceInfo& info);
  // Reads 2A04 and rewrites parameters that are not acceptable with the
  // preferred ones; YES whenever the read succeeded.
  static bool setupScaleConnectInterval(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  // Disconnects on "queue.scale" without waiting here; the outcome is logged.
  static void doDisconnect(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  // The same on the calling worker queue, waiting for the disconnection.
  static bool disconnectAndWait(const std::shared_ptr<BLEPeripheralModal>& peripheral);
  // Ends a running task's wait (a scan ends early).
  static void stopScanTask(const std::shared_ptr<BLETask>& task);

  // Records a new bind: the scale room, the bound-scale record and the
  // registry. Nothing changes when the device id gives no MAC.
  static void updateScaleInfoDeviceInfo(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                                        const KVScaleDeviceInfo& info);
  // An unbound record in the registry, the bound-scale record emptied, the
  // scale room unregistered (which disconnects it). YES.
  static bool doLocalUnbind();

  // The CRC-8 of the signed-in user id's low 32 bits (4 bytes little-endian)
  // as two lower-case hex digits.
  static std::string getCurrentUserIDCRC8();

 protected:
  ScaleLogicBase();

  // The registered scale room, or none.
  static std::shared_ptr<BLEORScale> scaleRoom();
  // A scale task of `action` for `peripheral` (the room's when none).
  static std::shared_ptr<BLETask> scaleTask(const std::string& action,
                                            const std::shared_ptr<BLEPeripheralModal>& peripheral = nullptr);
};
