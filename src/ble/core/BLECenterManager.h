#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ble/Central.h"

class BLECenterTask;

namespace base {
template <class T>
class SharedInstance;
}
class BLEHospital;
class BLETask;

// The one Bluetooth central of the process and its delegate: runs the scans
// of the scan tasks, offers advertisements to their recognisers, issues
// connects and disconnects, and turns the central's callbacks into task
// statuses and room events (through the registry). Callbacks arrive on
// "queue.ble"; the other members may be called from any thread. Each piece
// of state has its own lock and no lock is held while calling out.
class BLECenterManager : public platform::ble::CentralDelegate, public std::enable_shared_from_this<BLECenterManager> {
 public:
  static std::shared_ptr<BLECenterManager> shareManager();
  // Tests: the next shareManager() starts afresh (a new central included).
  static void resetForTesting();

  // Created on first call: this object as delegate, "queue.ble" as callback
  // queue, no power alert.
  std::shared_ptr<platform::ble::Central> cbManager();

  // The peripheral known under that identifier (the 36-character UUID text);
  // none for unknown or malformed identifiers.
  std::shared_ptr<platform::ble::Peripheral> retrievePeripheralByIdentifier(const std::string& identifier);
  std::vector<std::shared_ptr<platform::ble::Peripheral>> retrieveConnectedPeripheralsWithServices(
      const std::vector<platform::ble::Uuid>& services);
  // A one-millisecond unfiltered scan, so that the central comes up and
  // reports its state.
  void doEmptyTaskToUpdateState();

  void addScanTask(const std::shared_ptr<BLECenterTask>& task);
  // Removes the task when present; restarts the scan when tasks remain,
  // stops it otherwise. Answers YES.
  bool removeScanTask(const std::shared_ptr<BLETask>& task);
  // Duplicates allowed when any scan task asks "kScanDuplicate" YES.
  void startScanDevices();
  void stopScanDevices();
  void connectDevice(const std::shared_ptr<platform::ble::Peripheral>& peripheral);
  void disconnectDevice(const std::shared_ptr<platform::ble::Peripheral>& peripheral);

  // The pending connect or disconnect task of a peripheral: the next
  // connection event of that peripheral completes it (status 3 on connect,
  // 2 on failure or disconnection). One per peripheral, so that two devices
  // may connect at the same time.
  void setCurrentTask(const std::shared_ptr<BLETask>& task);
  std::shared_ptr<BLETask> currentTaskForPeripheral(const std::shared_ptr<platform::ble::Peripheral>& peripheral) const;
  // Drops the pending task of its peripheral if it is still that one.
  void clearCurrentTask(const std::shared_ptr<BLETask>& task);

  std::vector<std::shared_ptr<BLECenterTask>> scanningTasks() const;
  std::shared_ptr<BLEHospital> myHospital() const;
  void setMyHospital(std::weak_ptr<BLEHospital> hospital);
  bool isScanning() const { return scanning_.load(); }

  // platform::ble::CentralDelegate
  void centralManagerDidUpdateState(platform::ble::Central& central) override;
  void centralManagerDidConnectPeripheral(platform::ble::Central& central,
                                          const std::shared_ptr<platform::ble::Peripheral>& peripheral) override;
  void centralManagerDidDisconnectPeripheralError(platform::ble::Central& central,
                                                  const std::shared_ptr<platform::ble::Peripheral>& peripheral,
                                                  const std::optional<base::Error>& error) override;
  void centralManagerDidFailToConnectPeripheralError(platform::ble::Central& central,
                                                     const std::shared_ptr<platform::ble::Peripheral>& peripheral,
                                                     const std::optional<base::Error>& error) override;
  void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
      platform::ble::Central& central, const std::shared_ptr<platform::ble::Peripheral>& peripheral,
      const platform::ble::AdvertisementData& advertisement, int rssi) override;
  void centralManagerWillRestoreState(platform::ble::Central& central, const base::json& state) override;

 private:
  BLECenterManager() = default;
  static base::SharedInstance<BLECenterManager>& instanceSlot();
  // Completes and drops the pending task of `peripheral`, if any.
  void completeCurrentTask(const std::shared_ptr<platform::ble::Peripheral>& peripheral, int64_t status);

  std::atomic<bool> scanning_{false};

  std::mutex centralMutex_;  // guards cbManager_
  // Held while the scan task list and the central's scan change together.
  std::mutex scanMutex_;
  std::shared_ptr<platform::ble::Central> cbManager_;

  mutable std::mutex tasksMutex_;  // guards currentTasks_ and scanningTasks_
  std::map<const platform::ble::Peripheral*, std::shared_ptr<BLETask>> currentTasks_;
  std::vector<std::shared_ptr<BLECenterTask>> scanningTasks_;

  mutable std::mutex hospitalMutex_;  // guards myHospital_
  std::weak_ptr<BLEHospital> myHospital_;
};
