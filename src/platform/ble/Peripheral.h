#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Error.h"
#include "platform/ble/BleTypes.h"
#include "platform/ble/Gatt.h"

namespace platform::ble {

class Peripheral;

// What a peripheral reports back. Every callback arrives on the callback
// queue of the central that owns the peripheral; an error means the request
// failed. Each has an empty default, so a delegate implements what it needs.
class PeripheralDelegate {
 public:
  virtual ~PeripheralDelegate() = default;

  virtual void peripheralDidDiscoverServices(const std::shared_ptr<Peripheral>& peripheral,
                                             const std::optional<base::Error>& error);
  virtual void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<Peripheral>& peripheral,
                                                                   const std::shared_ptr<Service>& service,
                                                                   const std::optional<base::Error>& error);
  virtual void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<Peripheral>& peripheral,
                                                             const std::shared_ptr<Characteristic>& characteristic,
                                                             const std::optional<base::Error>& error);
  // A read answered or a notification arrived; the value is the
  // characteristic's.
  virtual void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<Peripheral>& peripheral,
                                                              const std::shared_ptr<Characteristic>& characteristic,
                                                              const std::optional<base::Error>& error);
  virtual void peripheralDidUpdateNotificationStateForCharacteristicError(
      const std::shared_ptr<Peripheral>& peripheral, const std::shared_ptr<Characteristic>& characteristic,
      const std::optional<base::Error>& error);
  // The device changed its GATT table; the listed services are gone.
  virtual void peripheralDidModifyServices(const std::shared_ptr<Peripheral>& peripheral,
                                           const std::vector<std::shared_ptr<Service>>& invalidatedServices);
  virtual void peripheralDidUpdateName(const std::shared_ptr<Peripheral>& peripheral);
};

// A remote device as the central knows it. The central hands out one object
// per device, so two handles of one device compare equal as pointers.
//
// Requests may be made from any thread. A request on a peripheral that is not
// connected, or naming a service or characteristic that was not discovered on
// it, is ignored with a console line (no callback), as the platform does.
// Answers go to the delegate, held weakly, as it is when the answer arrives.
class Peripheral {
 public:
  virtual ~Peripheral() = default;

  // The platform's identifier of the device (stable for the device).
  virtual Uuid identifier() const = 0;
  virtual std::string name() const = 0;
  virtual PeripheralState state() const = 0;
  // The services discovered so far.
  virtual std::vector<std::shared_ptr<Service>> services() const = 0;

  virtual void setDelegate(std::weak_ptr<PeripheralDelegate> delegate) = 0;
  virtual std::shared_ptr<PeripheralDelegate> delegate() const = 0;

  // An empty list asks for every service (or every characteristic).
  virtual void discoverServices(const std::vector<Uuid>& services) = 0;
  virtual void discoverCharacteristicsForService(const std::vector<Uuid>& characteristics,
                                                 const std::shared_ptr<Service>& service) = 0;
  virtual void readValueForCharacteristic(const std::shared_ptr<Characteristic>& characteristic) = 0;
  // A write with response is answered; one without response never is (and
  // is dropped when the characteristic does not allow it).
  virtual void writeValueForCharacteristicType(const base::Bytes& value,
                                               const std::shared_ptr<Characteristic>& characteristic,
                                               WriteType type) = 0;
  virtual void setNotifyValueForCharacteristic(bool enabled, const std::shared_ptr<Characteristic>& characteristic) = 0;
};

}  // namespace platform::ble
