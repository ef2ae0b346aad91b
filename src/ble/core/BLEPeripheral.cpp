/*
 * Carries requests from an operating room to a platform peripheral and brings the results back.
 * Each request takes a copy of the device pointer under the lock and makes its call after the lock
 * is released. The delegate callbacks log what happened and, apart from a name change, pass it to
 * the room, adding the characteristic's UUID where one is involved. setDevice must have run before
 * a request can reach a peripheral, and setOproom before a result can reach a room.
 */
#include "ble/core/BLEPeripheral.h"

#include "base/Format.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/core/detail/BLEFormat.h"
#include "foundation/KVLogger.h"

using base::describeBytes;
using ble::detail::errorDescription;
using platform::ble::Characteristic;
using platform::ble::Peripheral;
using platform::ble::Service;

// Hands out a copy of the shared pointer, so the peripheral stays alive for the caller even if
// setDevice replaces it meanwhile.
std::shared_ptr<Peripheral> BLEPeripheral::device() const {
  std::lock_guard lock(mutex_);
  return device_;
}

// Null is accepted and detaches: the old peripheral loses its delegate and later requests find no
// device.
void BLEPeripheral::setDevice(const std::shared_ptr<Peripheral>& device) {
  // Declared outside the locked block so the old peripheral is still held when its delegate is
  // cleared, and is let go with the mutex free.
  std::shared_ptr<Peripheral> old;
  {
    std::lock_guard lock(mutex_);
    if (device_ == device) return;
    old = std::exchange(device_, device);
  }
  // Both delegate calls run after the unlock. mutex_ is not recursive, so a peripheral that called
  // back into this object from setDelegate would block in oproom() if the lock were still held.
  if (old) old->setDelegate({});
  // weak_from_this is empty until a shared_ptr owns this object, so setDevice called from a
  // constructor or on a stack object would register no delegate.
  if (device) device->setDelegate(weak_from_this());
}

// Null when no room was set or the room has been destroyed; the callbacks test for this and drop
// their result.
std::shared_ptr<BLEOperatingRoom> BLEPeripheral::oproom() const {
  std::lock_guard lock(mutex_);
  return oproom_.lock();
}

void BLEPeripheral::setOproom(std::weak_ptr<BLEOperatingRoom> room) {
  std::lock_guard lock(mutex_);
  oproom_ = std::move(room);
}

// With no device the request ends here and no callback follows from it. The other requests treat a
// missing device the same way.
void BLEPeripheral::discoverServices(const std::vector<platform::ble::Uuid>& services) {
  if (auto d = device()) d->discoverServices(services);
}

void BLEPeripheral::discoverCharacteristicsForService(const std::vector<platform::ble::Uuid>& characteristics,
                                                      const std::shared_ptr<Service>& service) {
  if (auto d = device()) d->discoverCharacteristicsForService(characteristics, service);
}

void BLEPeripheral::readValueForCharacteristic(const std::shared_ptr<Characteristic>& characteristic) {
  if (auto d = device()) d->readValueForCharacteristic(characteristic);
}

void BLEPeripheral::writeValueForCharacteristicType(const base::Bytes& value,
                                                    const std::shared_ptr<Characteristic>& characteristic,
                                                    platform::ble::WriteType type) {
  // Written before the device test, so this line proves that a write was asked for, not that a
  // peripheral got it. A null characteristic prints as "(null)" and is still passed on.
  KVLOG(base::stringWithFormat("writeValueforCharacteristic:[%@-%@]", describeBytes(value),
                               characteristic ? characteristic->uuid().toString() : std::string("(null)")));
  if (auto d = device()) d->writeValueForCharacteristicType(value, characteristic, type);
}

void BLEPeripheral::setNotifyValueForCharacteristic(bool enabled,
                                                    const std::shared_ptr<Characteristic>& characteristic) {
  if (auto d = device()) d->setNotifyValueForCharacteristic(enabled, characteristic);
}

void BLEPeripheral::peripheralDidDiscoverServices(const std::shared_ptr<Peripheral>&,
                                                  const std::optional<base::Error>& error) {
  if (error) {
    KVERR(base::stringWithFormat("discoverService error!:%@", errorDescription(error)));
  } else {
    KVLOG("discoverService success!");
  }
  // The optional is itself the outcome: empty means success. One call after the branches therefore
  // reports both cases.
  if (auto room = oproom()) room->setResult(error);
}

void BLEPeripheral::peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<Peripheral>&,
                                                                        const std::shared_ptr<Service>&,
                                                                        const std::optional<base::Error>& error) {
  if (error) {
    KVERR(base::stringWithFormat("discoverCH error!:%@", errorDescription(error)));
  } else {
    KVLOG("discoverCH success!");
  }
  // Ends in the same setResult as service discovery and carries no service, so nothing in the call
  // tells the room which of the two discoveries finished.
  if (auto room = oproom()) room->setResult(error);
}

void BLEPeripheral::peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<Peripheral>&,
                                                                  const std::shared_ptr<Characteristic>& characteristic,
                                                                  const std::optional<base::Error>& error) {
  // The room's result call needs a UUID, so without a characteristic the callback is neither
  // logged nor passed on.
  if (!characteristic) return;
  if (error) {
    KVERR(base::stringWithFormat("write value to Characteristic:[%@] error!:[%@]", characteristic->uuid().toString(),
                                 errorDescription(error)));
  } else {
    KVLOG("write value success!");
  }
  if (auto room = oproom()) room->setWriteResultWithUUID(error, characteristic->uuid());
}

void BLEPeripheral::peripheralDidUpdateValueForCharacteristicError(
    const std::shared_ptr<Peripheral>&, const std::shared_ptr<Characteristic>& characteristic,
    const std::optional<base::Error>& error) {
  if (!characteristic) return;
  // Read before the error is looked at, so on failure the room gets the error together with
  // whatever value the characteristic holds then. The error decides whether those bytes mean
  // anything.
  base::Bytes value = characteristic->value();
  if (error) {
    KVERR(base::stringWithFormat("update value Characteristic:[%@] error!:[%@]", characteristic->uuid().toString(),
                                 errorDescription(error)));
  } else {
    KVLOG(base::stringWithFormat("update value success! charact:[%@],value:[%@]", characteristic->uuid().toString(),
                                 ble::detail::describeValue(characteristic->uuid(), value)));
  }
  if (auto room = oproom()) room->setReadResultWithUUIDWithData(error, characteristic->uuid(), value);
}

void BLEPeripheral::peripheralDidUpdateNotificationStateForCharacteristicError(
    const std::shared_ptr<Peripheral>&, const std::shared_ptr<Characteristic>& characteristic,
    const std::optional<base::Error>& error) {
  if (!characteristic) return;
  if (error) {
    KVERR(base::stringWithFormat("set notify Characteristic:[%@]error!:[%@]", characteristic->uuid().toString(),
                                 errorDescription(error)));
  } else {
    KVLOG("set notify success!");
  }
  // Reports enabling and disabling alike: the call carries the UUID and the error, not the new
  // notification state.
  if (auto room = oproom()) room->setNotifyResultWithUUID(error, characteristic->uuid());
}

void BLEPeripheral::peripheralDidModifyServices(const std::shared_ptr<Peripheral>&,
                                                const std::vector<std::shared_ptr<Service>>&) {
  KVLOG(".");
  // The list of invalidated services is not passed on; the room learns just that something
  // changed.
  if (auto room = oproom()) room->setUpdateBTServices();
}

// Logged and nothing more. A BLEPeripheralModal built earlier keeps the name it copied.
void BLEPeripheral::peripheralDidUpdateName(const std::shared_ptr<Peripheral>&) { KVLOG("."); }
