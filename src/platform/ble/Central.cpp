/*
 * Decides which central the process gets and supplies the empty delegate callbacks. A factory
 * installed through installFactory sits in one process-wide slot guarded by a mutex; create copies
 * it out and calls the copy, or builds and attaches a simulated central when the slot is empty. A
 * factory therefore has to be installed before the create call it should affect, and centrals made
 * earlier stay as they are.
 */
#include "platform/ble/Central.h"

#include <mutex>

#include "base/SharedInstance.h"
#include "platform/ble/SimulatedCentral.h"

namespace platform::ble {

// The empty bodies let a delegate override just the answers it needs. An answer left at its
// default is dropped along with its error, so a failed discovery or write goes unnoticed unless
// the matching callback is overridden.
void PeripheralDelegate::peripheralDidDiscoverServices(const std::shared_ptr<Peripheral>&,
                                                       const std::optional<base::Error>&) {}
void PeripheralDelegate::peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<Peripheral>&,
                                                                             const std::shared_ptr<Service>&,
                                                                             const std::optional<base::Error>&) {}
void PeripheralDelegate::peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<Peripheral>&,
                                                                       const std::shared_ptr<Characteristic>&,
                                                                       const std::optional<base::Error>&) {}
void PeripheralDelegate::peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<Peripheral>&,
                                                                        const std::shared_ptr<Characteristic>&,
                                                                        const std::optional<base::Error>&) {}
void PeripheralDelegate::peripheralDidUpdateNotificationStateForCharacteristicError(
    const std::shared_ptr<Peripheral>&, const std::shared_ptr<Characteristic>&, const std::optional<base::Error>&) {}
void PeripheralDelegate::peripheralDidModifyServices(const std::shared_ptr<Peripheral>&,
                                                     const std::vector<std::shared_ptr<Service>>&) {}
void PeripheralDelegate::peripheralDidUpdateName(const std::shared_ptr<Peripheral>&) {}

void CentralDelegate::centralManagerDidUpdateState(Central&) {}
void CentralDelegate::centralManagerDidConnectPeripheral(Central&, const std::shared_ptr<Peripheral>&) {}
void CentralDelegate::centralManagerDidDisconnectPeripheralError(Central&, const std::shared_ptr<Peripheral>&,
                                                                 const std::optional<base::Error>&) {}
void CentralDelegate::centralManagerDidFailToConnectPeripheralError(Central&, const std::shared_ptr<Peripheral>&,
                                                                    const std::optional<base::Error>&) {}
void CentralDelegate::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(Central&,
                                                                               const std::shared_ptr<Peripheral>&,
                                                                               const AdvertisementData&, int) {}
void CentralDelegate::centralManagerWillRestoreState(Central&, const base::json&) {}

namespace {

// Allocated once and never deleted, so the mutex remains usable while other static objects are
// being destroyed at exit.
std::mutex& factoryMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// The reset hook clears the slot through installFactory, which takes factoryMutex() itself. The
// mutex is not recursive, so the hook must not run on a thread that already holds it.
Central::Factory& installedFactory() {  // guarded by factoryMutex()
  static auto* f = base::withResetHook(new Central::Factory, [] { Central::installFactory(nullptr); });
  return *f;
}

}  // namespace

std::shared_ptr<Central> Central::create(std::weak_ptr<CentralDelegate> delegate, std::shared_ptr<DispatchQueue> queue,
                                         const CentralOptions& options) {
  // The factory is copied under the lock but called after its release, so it may itself call
  // create or installFactory without deadlocking, and a replacement on another thread cannot
  // disturb the call in progress.
  Factory factory;
  {
    std::lock_guard lock(factoryMutex());
    factory = installedFactory();
  }
  // The factory's result is returned as it is, even if null; there is no fallback to the simulated
  // central.
  if (factory) return factory(std::move(delegate), std::move(queue), options);
  auto central = SimulatedCentral::create();
  central->attach(std::move(delegate), std::move(queue), options);
  return central;
}

void Central::installFactory(Factory factory) {
  std::lock_guard lock(factoryMutex());
  // Passing nullptr leaves an empty function, which create tests as false.
  installedFactory() = std::move(factory);
}

}  // namespace platform::ble
