/*
 * Keeps the state of a simulated Bluetooth device behind one mutex and forwards whatever concerns
 * the link to the central that hosts it. Setters store under the mutex, and those the central must
 * hear about then call it with the mutex released. Connection and subscription state is not kept
 * here: it is asked of the central each time, so a device without a central reports false and
 * sends nothing. The default request handlers answer from the stored GATT table through the same
 * locked accessors.
 */
#include "platform/ble/SimulatedPeripheral.h"

#include <atomic>
#include <cstdio>

#include "platform/Dispatch.h"
#include "platform/ble/SimulatedCentral.h"

namespace platform::ble {

namespace {

// Identifiers in a fixed range, so test failures print the same every run.
Uuid nextIdentifier() {
  static std::atomic<uint64_t> counter{0};
  // The increment comes first, so the first device gets the number 1 and a text ending in
  // 000000000001. The counter is atomic, so devices created on different threads still get
  // different identifiers.
  uint64_t n = ++counter;
  char text[40];
  std::snprintf(text, sizeof text, "5E1A0000-0000-4000-8000-%012llX", static_cast<unsigned long long>(n));
  return Uuid::of(text);
}

}  // namespace

SimulatedPeripheral::SimulatedPeripheral(std::string name, std::optional<Uuid> identifier)
    : identifier_(identifier ? *identifier : nextIdentifier()),
      queue_(DispatchQueue::create("sim." + name)),
      name_(std::move(name)) {}

SimulatedPeripheral::~SimulatedPeripheral() = default;

std::string SimulatedPeripheral::name() const {
  std::lock_guard lock(mutex_);
  return name_;
}

void SimulatedPeripheral::setName(std::string name) {
  {
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
  }
  // Called outside the block above because mutex_ is not recursive: if the central read name()
  // during this call with the mutex still held, it would deadlock.
  if (auto c = central()) c->deviceNameChanged(*this);
}

AdvertisementData SimulatedPeripheral::advertisement() const {
  std::lock_guard lock(mutex_);
  return advertisement_;
}

void SimulatedPeripheral::setAdvertisement(AdvertisementData advertisement) {
  {
    std::lock_guard lock(mutex_);
    advertisement_ = std::move(advertisement);
  }
  if (auto c = central()) c->deviceAdvertisementChanged(*this);
}

int SimulatedPeripheral::rssi() const {
  std::lock_guard lock(mutex_);
  return rssi_;
}

void SimulatedPeripheral::setRSSI(int rssi) {
  std::lock_guard lock(mutex_);
  rssi_ = rssi;
}

bool SimulatedPeripheral::isAdvertising() const {
  std::lock_guard lock(mutex_);
  return advertising_;
}

void SimulatedPeripheral::setAdvertising(bool advertising) {
  {
    std::lock_guard lock(mutex_);
    // Setting the same state again returns here, so the central hears only of real changes;
    // setAdvertisement has no such check and reports every call.
    if (advertising_ == advertising) return;
    advertising_ = advertising;
  }
  if (auto c = central()) c->deviceAdvertisementChanged(*this);
}

double SimulatedPeripheral::advertisingInterval() const {
  std::lock_guard lock(mutex_);
  return advertisingInterval_;
}

void SimulatedPeripheral::setAdvertisingInterval(double seconds) {
  std::lock_guard lock(mutex_);
  // Zero, a negative number or NaN fails the comparison and leaves the previous interval in place,
  // so the interval stays positive.
  advertisingInterval_ = seconds > 0 ? seconds : advertisingInterval_;
}

ConnectBehaviour SimulatedPeripheral::connectBehaviour() const {
  std::lock_guard lock(mutex_);
  return connectBehaviour_;
}

void SimulatedPeripheral::setConnectBehaviour(ConnectBehaviour behaviour) {
  std::lock_guard lock(mutex_);
  connectBehaviour_ = behaviour;
}

std::optional<double> SimulatedPeripheral::latency() const {
  std::lock_guard lock(mutex_);
  return latency_;
}

void SimulatedPeripheral::setLatency(std::optional<double> seconds) {
  std::lock_guard lock(mutex_);
  latency_ = seconds;
}

std::vector<SimulatedService> SimulatedPeripheral::services() const {
  std::lock_guard lock(mutex_);
  return services_;
}

void SimulatedPeripheral::setServices(std::vector<SimulatedService> services) {
  std::lock_guard lock(mutex_);
  services_ = std::move(services);
}

std::optional<base::Bytes> SimulatedPeripheral::value(const Uuid& characteristic) const {
  std::lock_guard lock(mutex_);
  for (const auto& s : services_)
    for (const auto& c : s.characteristics)
      if (c.uuid == characteristic) return c.value;
  // An unknown UUID gives nullopt, which callers can tell apart from a characteristic whose stored
  // value is empty.
  return std::nullopt;
}

bool SimulatedPeripheral::setValue(const Uuid& characteristic, base::Bytes value) {
  std::lock_guard lock(mutex_);
  for (auto& s : services_)
    for (auto& c : s.characteristics)
      if (c.uuid == characteristic) {
        c.value = std::move(value);
        return true;
      }
  return false;
}

bool SimulatedPeripheral::isConnected() const {
  auto c = central();
  return c && c->deviceConnected(*this);
}

bool SimulatedPeripheral::isSubscribed(const Uuid& characteristic) const {
  auto c = central();
  return c && c->deviceSubscribed(*this, characteristic);
}

bool SimulatedPeripheral::notify(const Uuid& characteristic, base::Bytes value) {
  auto c = central();
  // The last argument demands a subscription; notifyWithoutSubscription passes false and is
  // otherwise the same.
  return c && c->deviceNotify(*this, characteristic, std::move(value), true);
}

bool SimulatedPeripheral::notifyWithoutSubscription(const Uuid& characteristic, base::Bytes value) {
  auto c = central();
  return c && c->deviceNotify(*this, characteristic, std::move(value), false);
}

void SimulatedPeripheral::dropLink() {
  if (auto c = central()) c->deviceDropLink(*this);
}

void SimulatedPeripheral::modifyServices(std::vector<SimulatedService> services) {
  // The new table is stored before the central is told, so a discovery prompted by the notice
  // already finds it.
  setServices(std::move(services));
  if (auto c = central()) c->deviceModifiedServices(*this);
}

// Nothing here keeps the device alive for `work`, so a closure that uses the device must hold its
// own reference.
void SimulatedPeripheral::after(double seconds, std::function<void()> work) { queue_->after(seconds, std::move(work)); }

bool SimulatedPeripheral::isCurrentQueue() const { return queue_->isCurrent(); }

GattReply SimulatedPeripheral::onDiscoverServices(const std::vector<Uuid>&) { return GattReply::done(); }

GattReply SimulatedPeripheral::onDiscoverCharacteristics(const Uuid&, const std::vector<Uuid>&) {
  return GattReply::done();
}

GattReply SimulatedPeripheral::onRead(const Uuid& characteristic) {
  auto v = value(characteristic);
  // A UUID missing from the table reads as a successful empty value, not as an error.
  return GattReply::done(v ? *v : base::Bytes{});
}

GattReply SimulatedPeripheral::onWrite(const Uuid& characteristic, const base::Bytes& value, WriteType) {
  setValue(characteristic, value);
  return GattReply::done();
}

GattReply SimulatedPeripheral::onNotifyEnable(const Uuid&, bool) { return GattReply::done(); }

void SimulatedPeripheral::onConnect() {}

void SimulatedPeripheral::onDisconnect() {}

std::shared_ptr<SimulatedCentral> SimulatedPeripheral::central() const {
  std::lock_guard lock(mutex_);
  // The strong pointer returned keeps the central alive for the caller's whole call; it is null
  // before the device is hosted or once the central is gone.
  return central_.lock();
}

void SimulatedPeripheral::setCentral(const std::shared_ptr<SimulatedCentral>& central) {
  std::lock_guard lock(mutex_);
  // Held weakly because the central's entries own their devices; a strong pointer back would form
  // a cycle that frees neither.
  central_ = central;
}

}  // namespace platform::ble
