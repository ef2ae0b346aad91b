#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ble/Peripheral.h"

namespace platform::ble {

// Passes every request to another peripheral, and every answer of that one
// to this one's delegate in this one's name, so a test overrides one call:
// drop a write, fail a read (override the request), lose the third
// notification (override the delegate callback and do not pass it on).
// Answers pass through the overridable PeripheralDelegate members, which run
// on the central's callback queue. The central knows the target only: connect
// and cancel with target(). Make it with std::make_shared.
class ForwardingPeripheral : public Peripheral,
                             public PeripheralDelegate,
                             public std::enable_shared_from_this<ForwardingPeripheral> {
 public:
  explicit ForwardingPeripheral(std::shared_ptr<Peripheral> target) : target_(std::move(target)) {}

  const std::shared_ptr<Peripheral>& target() const { return target_; }

  // Peripheral
  Uuid identifier() const override { return target_->identifier(); }
  std::string name() const override { return target_->name(); }
  PeripheralState state() const override { return target_->state(); }
  std::vector<std::shared_ptr<Service>> services() const override { return target_->services(); }
  // Also makes this object the target's delegate, so answers come back here.
  void setDelegate(std::weak_ptr<PeripheralDelegate> delegate) override;
  std::shared_ptr<PeripheralDelegate> delegate() const override;
  void discoverServices(const std::vector<Uuid>& services) override { target_->discoverServices(services); }
  void discoverCharacteristicsForService(const std::vector<Uuid>& characteristics,
                                         const std::shared_ptr<Service>& service) override {
    target_->discoverCharacteristicsForService(characteristics, service);
  }
  void readValueForCharacteristic(const std::shared_ptr<Characteristic>& characteristic) override {
    target_->readValueForCharacteristic(characteristic);
  }
  void writeValueForCharacteristicType(const base::Bytes& value, const std::shared_ptr<Characteristic>& characteristic,
                                       WriteType type) override {
    target_->writeValueForCharacteristicType(value, characteristic, type);
  }
  void setNotifyValueForCharacteristic(bool enabled, const std::shared_ptr<Characteristic>& characteristic) override {
    target_->setNotifyValueForCharacteristic(enabled, characteristic);
  }

  // PeripheralDelegate: the target's answers, passed on in this one's name.
  void peripheralDidDiscoverServices(const std::shared_ptr<Peripheral>& peripheral,
                                     const std::optional<base::Error>& error) override;
  void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<Peripheral>& peripheral,
                                                           const std::shared_ptr<Service>& service,
                                                           const std::optional<base::Error>& error) override;
  void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<Peripheral>& peripheral,
                                                     const std::shared_ptr<Characteristic>& characteristic,
                                                     const std::optional<base::Error>& error) override;
  void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<Peripheral>& peripheral,
                                                      const std::shared_ptr<Characteristic>& characteristic,
                                                      const std::optional<base::Error>& error) override;
  void peripheralDidUpdateNotificationStateForCharacteristicError(const std::shared_ptr<Peripheral>& peripheral,
                                                                  const std::shared_ptr<Characteristic>& characteristic,
                                                                  const std::optional<base::Error>& error) override;
  void peripheralDidModifyServices(const std::shared_ptr<Peripheral>& peripheral,
                                   const std::vector<std::shared_ptr<Service>>& invalidatedServices) override;
  void peripheralDidUpdateName(const std::shared_ptr<Peripheral>& peripheral) override;

 private:
  const std::shared_ptr<Peripheral> target_;
  mutable std::mutex mutex_;  // guards delegate_
  std::weak_ptr<PeripheralDelegate> delegate_;
};

}  // namespace platform::ble
