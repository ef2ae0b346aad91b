/*
 * Keeps the installed Telephony in a slot and implements the simulated one, whose two values are
 * empty until set. Setters and getters share one mutex, and the getters return copies, so what a
 * caller holds does not change when another thread sets a new value.
 */
#include "platform/Telephony.h"

#include "base/SharedInstance.h"

namespace platform {

namespace {

base::SharedInstance<Telephony>& slot() {
  // Never deleted, so it stays reachable while other statics are destroyed at exit.
  static auto* s = new base::SharedInstance<Telephony>([] { return std::make_shared<SimulatedTelephony>(); });
  return *s;
}

}  // namespace

Telephony::~Telephony() = default;

std::shared_ptr<Telephony> Telephony::shared() { return slot().get(); }

void Telephony::install(std::shared_ptr<Telephony> service) {
  if (service) {
    slot().set(std::move(service));
  } else {
    slot().reset();
  }
}

std::optional<std::string> SimulatedTelephony::currentRadioAccessTechnology() const {
  std::lock_guard lock(mutex_);
  return technology_;
}

std::optional<CellularProvider> SimulatedTelephony::subscriberCellularProvider() const {
  std::lock_guard lock(mutex_);
  return provider_;
}

void SimulatedTelephony::setCurrentRadioAccessTechnology(std::optional<std::string> technology) {
  std::lock_guard lock(mutex_);
  technology_ = std::move(technology);
}

void SimulatedTelephony::setSubscriberCellularProvider(std::optional<CellularProvider> provider) {
  std::lock_guard lock(mutex_);
  provider_ = std::move(provider);
}

}  // namespace platform
