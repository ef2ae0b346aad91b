/*
 * Puts a forwarding object between a peripheral and its delegate. setDelegate keeps the real
 * delegate here and registers this object with the target, so each answer arrives in one of the
 * callbacks below and goes on with this object in place of the target. Until setDelegate is
 * called, this object has not been registered and no answers are routed through it.
 */
#include "platform/ble/ForwardingPeripheral.h"

namespace platform::ble {

void ForwardingPeripheral::setDelegate(std::weak_ptr<PeripheralDelegate> delegate) {
  {
    // The delegate is stored before registering, so an answer that arrives at once finds the new
    // one. The lock ends before the target is called, since a callback from there into delegate()
    // would deadlock.
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
  }
  // shared_from_this() needs a shared_ptr owner and throws std::bad_weak_ptr without one. The
  // target gets a weak reference, so the two do not keep each other alive.
  target_->setDelegate(
      std::weak_ptr<PeripheralDelegate>(std::static_pointer_cast<PeripheralDelegate>(shared_from_this())));
}

std::shared_ptr<PeripheralDelegate> ForwardingPeripheral::delegate() const {
  std::lock_guard lock(mutex_);
  // Gives null when no delegate was set or it has gone; otherwise the returned pointer keeps it
  // alive through the callback, after the lock is released.
  return delegate_.lock();
}

void ForwardingPeripheral::peripheralDidDiscoverServices(const std::shared_ptr<Peripheral>&,
                                                         const std::optional<base::Error>& error) {
  if (auto d = delegate()) d->peripheralDidDiscoverServices(shared_from_this(), error);
}

void ForwardingPeripheral::peripheralDidDiscoverCharacteristicsForServiceError(
    const std::shared_ptr<Peripheral>&, const std::shared_ptr<Service>& service,
    const std::optional<base::Error>& error) {
  // The service is still the target's own object, so the delegate can hand it back in later
  // requests, which go to the target unchanged.
  if (auto d = delegate()) d->peripheralDidDiscoverCharacteristicsForServiceError(shared_from_this(), service, error);
}

void ForwardingPeripheral::peripheralDidWriteValueForCharacteristicError(
    const std::shared_ptr<Peripheral>&, const std::shared_ptr<Characteristic>& characteristic,
    const std::optional<base::Error>& error) {
  if (auto d = delegate()) d->peripheralDidWriteValueForCharacteristicError(shared_from_this(), characteristic, error);
}

void ForwardingPeripheral::peripheralDidUpdateValueForCharacteristicError(
    const std::shared_ptr<Peripheral>&, const std::shared_ptr<Characteristic>& characteristic,
    const std::optional<base::Error>& error) {
  if (auto d = delegate()) d->peripheralDidUpdateValueForCharacteristicError(shared_from_this(), characteristic, error);
}

void ForwardingPeripheral::peripheralDidUpdateNotificationStateForCharacteristicError(
    const std::shared_ptr<Peripheral>&, const std::shared_ptr<Characteristic>& characteristic,
    const std::optional<base::Error>& error) {
  if (auto d = delegate()) {
    d->peripheralDidUpdateNotificationStateForCharacteristicError(shared_from_this(), characteristic, error);
  }
}

void ForwardingPeripheral::peripheralDidModifyServices(const std::shared_ptr<Peripheral>&,
                                                       const std::vector<std::shared_ptr<Service>>& invalidated) {
  if (auto d = delegate()) d->peripheralDidModifyServices(shared_from_this(), invalidated);
}

void ForwardingPeripheral::peripheralDidUpdateName(const std::shared_ptr<Peripheral>&) {
  // No name is passed along; a delegate that asks this object's name() reads it from the target.
  if (auto d = delegate()) d->peripheralDidUpdateName(shared_from_this());
}

}  // namespace platform::ble
