/*
 * Declares a two-way link whose ends are held differently: the peripheral by a shared pointer, the
 * room by a weak one. Calls going out use the request methods, and answers return later through
 * the delegate overrides, so a request's return says nothing about its success. Instances have to
 * be created through a shared_ptr, because the delegate handed to the peripheral is a weak pointer
 * to this object.
 */
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ble/Peripheral.h"

class BLEOperatingRoom;

// The delegate of one platform peripheral, owned by a device room: passes
// the room's requests to the peripheral and the peripheral's GATT results to
// the room (the callbacks arrive on the central's queue).
class BLEPeripheral : public platform::ble::PeripheralDelegate, public std::enable_shared_from_this<BLEPeripheral> {
 public:
  // May be null. Keep the returned pointer for a series of calls, since a second call can return a
  // different peripheral.
  std::shared_ptr<platform::ble::Peripheral> device() const;
  // A different peripheral: the old one loses its delegate, the new one gets
  // this object. The same peripheral again changes nothing.
  void setDevice(const std::shared_ptr<platform::ble::Peripheral>& device);
  // Locks the weak reference at the moment of the call; the result keeps the room alive while the
  // caller holds it.
  std::shared_ptr<BLEOperatingRoom> oproom() const;
  // Replaces the earlier room without telling it; results that arrive afterwards go to the new
  // one.
  void setOproom(std::weak_ptr<BLEOperatingRoom> room);

  // The outcome comes through peripheralDidDiscoverServices.
  void discoverServices(const std::vector<platform::ble::Uuid>& services);
  void discoverCharacteristicsForService(const std::vector<platform::ble::Uuid>& characteristics,
                                         const std::shared_ptr<platform::ble::Service>& service);
  void readValueForCharacteristic(const std::shared_ptr<platform::ble::Characteristic>& characteristic);
  // The write type is forwarded unchanged and does not affect what is logged here.
  void writeValueForCharacteristicType(const base::Bytes& value,
                                       const std::shared_ptr<platform::ble::Characteristic>& characteristic,
                                       platform::ble::WriteType type);
  void setNotifyValueForCharacteristic(bool enabled,
                                       const std::shared_ptr<platform::ble::Characteristic>& characteristic);

  // platform::ble::PeripheralDelegate
  void peripheralDidDiscoverServices(const std::shared_ptr<platform::ble::Peripheral>& peripheral,
                                     const std::optional<base::Error>& error) override;
  // The service argument is ignored; the error alone reaches the room.
  void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<platform::ble::Peripheral>& peripheral,
                                                           const std::shared_ptr<platform::ble::Service>& service,
                                                           const std::optional<base::Error>& error) override;
  void peripheralDidWriteValueForCharacteristicError(
      const std::shared_ptr<platform::ble::Peripheral>& peripheral,
      const std::shared_ptr<platform::ble::Characteristic>& characteristic,
      const std::optional<base::Error>& error) override;
  // Passes on the characteristic's value as well as its UUID and error, which the other callbacks
  // do not.
  void peripheralDidUpdateValueForCharacteristicError(
      const std::shared_ptr<platform::ble::Peripheral>& peripheral,
      const std::shared_ptr<platform::ble::Characteristic>& characteristic,
      const std::optional<base::Error>& error) override;
  void peripheralDidUpdateNotificationStateForCharacteristicError(
      const std::shared_ptr<platform::ble::Peripheral>& peripheral,
      const std::shared_ptr<platform::ble::Characteristic>& characteristic,
      const std::optional<base::Error>& error) override;
  void peripheralDidModifyServices(const std::shared_ptr<platform::ble::Peripheral>& peripheral,
                                   const std::vector<std::shared_ptr<platform::ble::Service>>& invalidated) override;
  void peripheralDidUpdateName(const std::shared_ptr<platform::ble::Peripheral>& peripheral) override;

 private:
  // Mutable so that the const getters can lock it.
  mutable std::mutex mutex_;  // guards device_ and oproom_
  std::shared_ptr<platform::ble::Peripheral> device_;
  // Weak because the room owns this object: a shared pointer back would form a cycle and neither
  // would be freed.
  std::weak_ptr<BLEOperatingRoom> oproom_;
};
