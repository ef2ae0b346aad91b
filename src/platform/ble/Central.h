#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/Json.h"
#include "platform/ble/BleTypes.h"
#include "platform/ble/Peripheral.h"

namespace platform {
class DispatchQueue;
}

namespace platform::ble {

class Central;

// What the central reports. Every callback runs on the queue the central was
// created with. Each has an empty default.
class CentralDelegate {
 public:
  virtual ~CentralDelegate() = default;

  // Comes once soon after creation and again on every change of state().
  virtual void centralManagerDidUpdateState(Central& central);
  virtual void centralManagerDidConnectPeripheral(Central& central, const std::shared_ptr<Peripheral>& peripheral);
  // A link ended: asked for (no error), lost (an error), or an attempt that
  // was cancelled before it connected (no error).
  virtual void centralManagerDidDisconnectPeripheralError(Central& central,
                                                          const std::shared_ptr<Peripheral>& peripheral,
                                                          const std::optional<base::Error>& error);
  virtual void centralManagerDidFailToConnectPeripheralError(Central& central,
                                                             const std::shared_ptr<Peripheral>& peripheral,
                                                             const std::optional<base::Error>& error);
  virtual void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(Central& central,
                                                                        const std::shared_ptr<Peripheral>& peripheral,
                                                                        const AdvertisementData& advertisement,
                                                                        int rssi);
  // Only for a central created with a restoration identifier.
  virtual void centralManagerWillRestoreState(Central& central, const base::json& state);
};

struct ScanOptions {
  // Report every advertisement, not only the first of each device per scan.
  bool allowDuplicates = false;
  bool operator==(const ScanOptions&) const = default;
};

struct CentralOptions {
  // Whether the platform may ask the user to switch Bluetooth on.
  bool showPowerAlert = true;
  std::optional<std::string> restoreIdentifier;
  bool operator==(const CentralOptions&) const = default;
};

// The platform's Bluetooth Low Energy central. Members may be called from any
// thread; callbacks go to the delegate (held weakly) on the callback queue.
// Scanning, connecting and GATT requests need the central powered on;
// otherwise they are ignored with a console line, as the platform does. When
// the power goes, scans stop, attempts end and links drop without
// per-peripheral callbacks: the state update is the only report.
class Central {
 public:
  using Factory = std::function<std::shared_ptr<Central>(std::weak_ptr<CentralDelegate>, std::shared_ptr<DispatchQueue>,
                                                         const CentralOptions&)>;

  virtual ~Central() = default;

  // unknown until the first state report has been delivered.
  virtual ManagerState state() const = 0;
  virtual bool isScanning() const = 0;
  // An empty service list reports every advertising device.
  virtual void scanForPeripheralsWithServicesOptions(const std::vector<Uuid>& services, const ScanOptions& options) = 0;
  virtual void stopScan() = 0;
  // An attempt does not time out; cancelPeripheralConnection ends it.
  virtual void connectPeripheral(const std::shared_ptr<Peripheral>& peripheral) = 0;
  virtual void cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral) = 0;
  // The known devices with those identifiers, in the order asked.
  virtual std::vector<std::shared_ptr<Peripheral>> retrievePeripheralsWithIdentifiers(
      const std::vector<Uuid>& identifiers) = 0;
  // The connected devices offering any of those services.
  virtual std::vector<std::shared_ptr<Peripheral>> retrieveConnectedPeripheralsWithServices(
      const std::vector<Uuid>& services) = 0;

  // Creates the process's central through the installed factory; without
  // one, a simulated central that is powered on and sees no device.
  static std::shared_ptr<Central> create(std::weak_ptr<CentralDelegate> delegate, std::shared_ptr<DispatchQueue> queue,
                                         const CentralOptions& options);
  // Installed at start-up (the executable, a test); nullptr restores the default.
  static void installFactory(Factory factory);
};

// Passes every call to another central: a test overrides one call to drop or
// delay it.
class ForwardingCentral : public Central {
 public:
  explicit ForwardingCentral(std::shared_ptr<Central> target) : target_(std::move(target)) {}

  ManagerState state() const override { return target_->state(); }
  bool isScanning() const override { return target_->isScanning(); }
  void scanForPeripheralsWithServicesOptions(const std::vector<Uuid>& services, const ScanOptions& options) override {
    target_->scanForPeripheralsWithServicesOptions(services, options);
  }
  void stopScan() override { target_->stopScan(); }
  void connectPeripheral(const std::shared_ptr<Peripheral>& peripheral) override {
    target_->connectPeripheral(peripheral);
  }
  void cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral) override {
    target_->cancelPeripheralConnection(peripheral);
  }
  std::vector<std::shared_ptr<Peripheral>> retrievePeripheralsWithIdentifiers(
      const std::vector<Uuid>& identifiers) override {
    return target_->retrievePeripheralsWithIdentifiers(identifiers);
  }
  std::vector<std::shared_ptr<Peripheral>> retrieveConnectedPeripheralsWithServices(
      const std::vector<Uuid>& services) override {
    return target_->retrieveConnectedPeripheralsWithServices(services);
  }

  const std::shared_ptr<Central>& target() const { return target_; }

 private:
  std::shared_ptr<Central> target_;
};

}  // namespace platform::ble
