/*
 * Plays a Bluetooth central against simulated devices, with delays and link loss. An application's
 * request is checked, waits out the latency on the device's queue, gets its reply from the device
 * there, and comes back as a closure on the callback queue that updates the handle and tells the
 * delegate. One mutex, shared by the central and its handles, guards the state and is released
 * before a delegate or a device hook is called. Queued work can't be withdrawn, so it carries a
 * counter value and gives up if the counter has moved. Without an attached queue no delegate is
 * called.
 */
#include "platform/ble/SimulatedCentral.h"

#include <algorithm>
#include <optional>
#include <set>

#include "platform/Console.h"
#include "platform/Dispatch.h"

namespace platform::ble {

namespace detail {

// The application's view of one simulated device. Its state is guarded by the
// central's lock, shared with it, so that it stays readable after the
// central is gone.
class SimulatedPeripheralHandle final : public Peripheral,
                                        public std::enable_shared_from_this<SimulatedPeripheralHandle> {
 public:
  SimulatedPeripheralHandle(std::weak_ptr<SimulatedCentral> central, std::shared_ptr<std::mutex> lock, Uuid identifier,
                            std::string name)
      : central_(std::move(central)), lock_(std::move(lock)), identifier_(identifier), name_(std::move(name)) {}

  // Constant after construction, so it is read without the lock.
  Uuid identifier() const override { return identifier_; }
  std::string name() const override {
    std::lock_guard l(*lock_);
    return name_;
  }
  PeripheralState state() const override {
    std::lock_guard l(*lock_);
    return state_;
  }
  std::vector<std::shared_ptr<Service>> services() const override {
    std::lock_guard l(*lock_);
    // A copy of the list, but of the same Service objects, so pointers taken from it can be passed
    // back in requests.
    return services_;
  }
  void setDelegate(std::weak_ptr<PeripheralDelegate> delegate) override {
    std::lock_guard l(*lock_);
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<PeripheralDelegate> delegate() const override {
    std::lock_guard l(*lock_);
    return delegate_.lock();
  }

  void discoverServices(const std::vector<Uuid>& services) override;
  void discoverCharacteristicsForService(const std::vector<Uuid>& characteristics,
                                         const std::shared_ptr<Service>& service) override;
  void readValueForCharacteristic(const std::shared_ptr<Characteristic>& characteristic) override;
  void writeValueForCharacteristicType(const base::Bytes& value, const std::shared_ptr<Characteristic>& characteristic,
                                       WriteType type) override;
  void setNotifyValueForCharacteristic(bool enabled, const std::shared_ptr<Characteristic>& characteristic) override;

 private:
  friend class platform::ble::SimulatedCentral;

  // With lock_ held: whether `c` is a live characteristic of this device.
  bool ownsLocked(const std::shared_ptr<Characteristic>& c) const {
    if (!c) return false;
    // The characteristic links to its service weakly, so this is null once the service itself is
    // gone.
    auto service = c->service();
    if (!service || std::find(services_.begin(), services_.end(), service) == services_.end()) return false;
    // Compares pointers, not UUIDs: an object left from before the services were modified is
    // rejected even if a new one has the same UUID.
    return service->characteristic(c->uuid()) == c;
  }
  bool owns(const std::shared_ptr<Characteristic>& c) const {
    std::lock_guard l(*lock_);
    return ownsLocked(c);
  }
  // Call with lock_ held. If two services have a characteristic with this UUID, the one in the
  // service discovered first is returned.
  std::shared_ptr<Characteristic> discoveredLocked(const Uuid& uuid) const {
    for (const auto& s : services_)
      if (auto c = s->characteristic(uuid)) return c;
    return nullptr;
  }
  // Call without lock_ held: delegate() takes it, and the mutex is not recursive. The delegate is
  // looked up at this moment and kept alive for the length of the call.
  void callDelegate(const std::function<void(PeripheralDelegate&, const std::shared_ptr<Peripheral>&)>& call) {
    if (auto d = delegate()) call(*d, shared_from_this());
  }

  const std::weak_ptr<SimulatedCentral> central_;
  const std::shared_ptr<std::mutex> lock_;
  const Uuid identifier_;
  // Guarded by *lock_.
  std::string name_;
  PeripheralState state_ = PeripheralState::disconnected;
  uint64_t linkGeneration_ = 0;  // moves when a link starts or ends: answers of an old link are dropped
  uint64_t attempt_ = 0;         // moves when a connection attempt starts or is cancelled
  std::vector<std::shared_ptr<Service>> services_;
  // UUIDs whose notifications are let through on the current link. Emptied when a link starts or
  // ends and when the device modifies its services.
  std::set<Uuid> subscribed_;
  std::weak_ptr<PeripheralDelegate> delegate_;
};

}  // namespace detail

namespace {

void refuse(const std::string& what) { Console::write("[BLE SIM] " + what); }

bool listed(const std::vector<Uuid>& wanted, const Uuid& uuid) {
  // An empty filter accepts every UUID.
  return wanted.empty() || std::find(wanted.begin(), wanted.end(), uuid) != wanted.end();
}

}  // namespace

// ---- the handle's requests ----

namespace detail {

// Works in two stages, like the other requests below. The outer closure runs on the device's queue
// and asks the device; the closure it returns runs on the callback queue, updates the handle and
// calls the delegate. Both hold the handle strongly, so it outlives the request.
void SimulatedPeripheralHandle::discoverServices(const std::vector<Uuid>& services) {
  auto central = central_.lock();
  if (!central) return;
  auto self = shared_from_this();
  central->sendRequest(*this, [self, services](SimulatedPeripheral& device) -> SimulatedCentral::Reply {
    GattReply reply = device.onDiscoverServices(services);
    // An empty closure means no answer, and sendRequest then delivers nothing, so the application
    // waits as it would for a mute device.
    if (reply.isSilent()) return {};
    if (reply.error()) {
      auto error = reply.error();
      return [self, error] {
        self->callDelegate([&](PeripheralDelegate& d, auto& p) { d.peripheralDidDiscoverServices(p, error); });
      };
    }
    // The reply only decides between success, failure and silence; the services come from the
    // device's table, narrowed to those asked for. One that the device lacks is simply absent,
    // without an error.
    std::vector<Uuid> found;
    for (const auto& s : device.services())
      if (listed(services, s.uuid)) found.push_back(s.uuid);
    return [self, found] {
      {
        // The lock must end before callDelegate, which takes it again.
        std::lock_guard l(*self->lock_);
        for (const auto& uuid : found) {
          // A service already known keeps its object, so the application's pointers and the
          // characteristics found in it survive a repeated discovery. With A known and A and B
          // found, only B is added.
          bool known = std::any_of(self->services_.begin(), self->services_.end(),
                                   [&](const auto& s) { return s->uuid() == uuid; });
          if (!known) self->services_.push_back(std::make_shared<Service>(uuid, self));
        }
      }
      self->callDelegate([](PeripheralDelegate& d, auto& p) { d.peripheralDidDiscoverServices(p, std::nullopt); });
    };
  });
}

void SimulatedPeripheralHandle::discoverCharacteristicsForService(const std::vector<Uuid>& characteristics,
                                                                  const std::shared_ptr<Service>& service) {
  auto central = central_.lock();
  if (!central) return;
  {
    std::lock_guard l(*lock_);
    if (!service || std::find(services_.begin(), services_.end(), service) == services_.end()) {
      // Reads name_ directly because the lock is held here; name() would lock it a second time and
      // hang.
      refuse("discover characteristics: the service was not discovered on " + name_);
      return;
    }
  }
  auto self = shared_from_this();
  central->sendRequest(*this, [self, service, characteristics](SimulatedPeripheral& device) -> SimulatedCentral::Reply {
    GattReply reply = device.onDiscoverCharacteristics(service->uuid(), characteristics);
    if (reply.isSilent()) return {};
    if (reply.error()) {
      auto error = reply.error();
      return [self, service, error] {
        self->callDelegate([&](PeripheralDelegate& d, auto& p) {
          d.peripheralDidDiscoverCharacteristicsForServiceError(p, service, error);
        });
      };
    }
    std::vector<SimulatedCharacteristic> found;
    for (const auto& s : device.services()) {
      if (s.uuid != service->uuid()) continue;
      for (const auto& c : s.characteristics)
        if (listed(characteristics, c.uuid)) found.push_back(c);
      // Only the first service in the table with this UUID is looked at.
      break;
    }
    return [self, service, found] {
      // This is a copy, so the new characteristics are added to it and the whole list is then
      // stored back. Those already known keep their objects and with them their value and
      // notification state.
      auto current = service->characteristics();
      for (const auto& c : found) {
        bool known = std::any_of(current.begin(), current.end(), [&](const auto& k) { return k->uuid() == c.uuid; });
        if (!known) current.push_back(std::make_shared<Characteristic>(c.uuid, c.properties, service));
      }
      service->setCharacteristics(std::move(current));
      self->callDelegate([&](PeripheralDelegate& d, auto& p) {
        d.peripheralDidDiscoverCharacteristicsForServiceError(p, service, std::nullopt);
      });
    };
  });
}

void SimulatedPeripheralHandle::readValueForCharacteristic(const std::shared_ptr<Characteristic>& characteristic) {
  auto central = central_.lock();
  if (!central) return;
  if (!owns(characteristic)) {
    refuse("read: the characteristic was not discovered on " + name());
    return;
  }
  auto self = shared_from_this();
  central->sendRequest(*this, [self, characteristic](SimulatedPeripheral& device) -> SimulatedCentral::Reply {
    // A characteristic without the read property fails here and the device is not asked. The error
    // travels the same way as a device's answer, so the delegate hears of it after the usual
    // delay.
    GattReply reply = characteristic->hasProperty(CharacteristicProperty::kRead)
                          ? device.onRead(characteristic->uuid())
                          : GattReply::failed(bleError(BleErrc::readNotPermitted, "Reading is not permitted."));
    if (reply.isSilent()) return {};
    auto error = reply.error();
    auto value = reply.value();
    return [self, characteristic, error, value] {
      // Stored before the delegate is called, so that value() already gives the new bytes inside
      // the callback. A failed read leaves the old value.
      if (!error) characteristic->setValue(value);
      self->callDelegate([&](PeripheralDelegate& d, auto& p) {
        d.peripheralDidUpdateValueForCharacteristicError(p, characteristic, error);
      });
    };
  });
}

void SimulatedPeripheralHandle::writeValueForCharacteristicType(const base::Bytes& value,
                                                                const std::shared_ptr<Characteristic>& characteristic,
                                                                WriteType type) {
  auto central = central_.lock();
  if (!central) return;
  if (!owns(characteristic)) {
    refuse("write: the characteristic was not discovered on " + name());
    return;
  }
  // Dropped before anything is sent, because a write without response has no callback that could
  // carry an error. A write with response that isn't permitted goes on and is answered with one.
  if (type == WriteType::withoutResponse &&
      !characteristic->hasProperty(CharacteristicProperty::kWriteWithoutResponse)) {
    refuse("write without response to " + characteristic->uuid().toString() + ", which does not allow it: dropped");
    return;
  }
  auto self = shared_from_this();
  central->sendRequest(
      *this, [self, characteristic, value, type](SimulatedPeripheral& device) -> SimulatedCentral::Reply {
        // Writes without response passed their property check before they were sent, so only the
        // other type is tested here.
        bool allowed =
            type == WriteType::withoutResponse || characteristic->hasProperty(CharacteristicProperty::kWrite);
        GattReply reply = allowed
                              ? device.onWrite(characteristic->uuid(), value, type)
                              : GattReply::failed(bleError(BleErrc::writeNotPermitted, "Writing is not permitted."));
        // The device has handled the write by now; for a write without response just its reply is
        // thrown away, errors included.
        if (type == WriteType::withoutResponse || reply.isSilent()) return {};
        auto error = reply.error();
        return [self, characteristic, error] {
          self->callDelegate([&](PeripheralDelegate& d, auto& p) {
            d.peripheralDidWriteValueForCharacteristicError(p, characteristic, error);
          });
        };
      });
}

void SimulatedPeripheralHandle::setNotifyValueForCharacteristic(bool enabled,
                                                                const std::shared_ptr<Characteristic>& characteristic) {
  auto central = central_.lock();
  if (!central) return;
  if (!owns(characteristic)) {
    refuse("set notify: the characteristic was not discovered on " + name());
    return;
  }
  auto self = shared_from_this();
  central->sendRequest(*this, [self, characteristic, enabled](SimulatedPeripheral& device) -> SimulatedCentral::Reply {
    // Either property is enough, as hasProperty() is true when one of the given bits is set.
    bool allowed = characteristic->hasProperty(CharacteristicProperty::kNotify | CharacteristicProperty::kIndicate);
    GattReply reply = allowed
                          ? device.onNotifyEnable(characteristic->uuid(), enabled)
                          : GattReply::failed(bleError(BleErrc::requestNotSupported, "The request is not supported."));
    if (reply.isSilent()) return {};
    auto error = reply.error();
    if (!error) {
      // The device counts the subscription from its answer on, so what it
      // sends next already reaches the central.
      std::lock_guard l(*self->lock_);
      if (enabled) {
        self->subscribed_.insert(characteristic->uuid());
      } else {
        self->subscribed_.erase(characteristic->uuid());
      }
    }
    return [self, characteristic, error, enabled] {
      // The flag the application sees changes on the callback queue, later than subscribed_, and
      // just before the delegate is told. A failed request leaves both as they were.
      if (!error) characteristic->setNotifying(enabled);
      self->callDelegate([&](PeripheralDelegate& d, auto& p) {
        d.peripheralDidUpdateNotificationStateForCharacteristicError(p, characteristic, error);
      });
    };
  });
}

}  // namespace detail

// ---- the central ----

std::shared_ptr<SimulatedCentral> SimulatedCentral::create(ManagerState state) {
  // The central has to be owned by a shared_ptr: its queued work holds weak_from_this(), which
  // would be empty otherwise, and that work would do nothing.
  return std::shared_ptr<SimulatedCentral>(new SimulatedCentral(state));
}

SimulatedCentral::SimulatedCentral(ManagerState state) : lock_(std::make_shared<std::mutex>()), state_(state) {}

SimulatedCentral::~SimulatedCentral() = default;

ManagerState SimulatedCentral::state() const {
  std::lock_guard l(*lock_);
  // Stays unknown until the first report after attach() has run, so an application has to wait for
  // the delegate call before it relies on the state.
  return reported_ ? state_ : ManagerState::unknown;
}

bool SimulatedCentral::isScanning() const {
  std::lock_guard l(*lock_);
  return scanning_;
}

void SimulatedCentral::attach(std::weak_ptr<CentralDelegate> delegate, std::shared_ptr<DispatchQueue> queue,
                              const CentralOptions& options) {
  std::lock_guard l(*lock_);
  delegate_ = std::move(delegate);
  queue_ = std::move(queue);
  options_ = options;
  // A new delegate starts over: state() goes back to unknown until the report queued below has
  // run.
  reported_ = false;
  std::weak_ptr<SimulatedCentral> weak = weak_from_this();
  if (!queue_) return;
  // Queued rather than called directly, since the delegate expects its calls on that queue and
  // lock_ is held here.
  queue_->after(0, [weak] {
    auto self = weak.lock();
    if (!self) return;
    std::shared_ptr<CentralDelegate> d;
    {
      std::lock_guard l(*self->lock_);
      // Set before the delegate is called, so that state() gives the real state inside the
      // callback.
      self->reported_ = true;
      d = self->delegate_.lock();
    }
    if (d) d->centralManagerDidUpdateState(*self);
  });
}

Central::Factory SimulatedCentral::factory() {
  // The returned factory holds the central strongly and keeps it alive as long as the factory
  // exists.
  std::shared_ptr<SimulatedCentral> self = shared_from_this();
  return [self](std::weak_ptr<CentralDelegate> delegate, std::shared_ptr<DispatchQueue> queue,
                const CentralOptions& options) -> std::shared_ptr<Central> {
    // A central made while the application's own still listens (a capability
    // check, the power prompt) is one of its own: taking over this one would
    // leave the application's delegate deaf and its scans refused.
    std::optional<ManagerState> listened;
    {
      std::lock_guard l(*self->lock_);
      auto current = self->delegate_.lock();
      auto wanted = delegate.lock();
      // With delegate A alive, a call with B gets a central of its own. A call with A again, or
      // with B once A is gone, attaches to this one.
      if (current && current != wanted) listened = self->state_;
    }
    if (listened) {
      // Starts in the same state but has no devices attached, so it can report the state while a
      // scan on it finds nothing.
      auto own = SimulatedCentral::create(*listened);
      own->attach(std::move(delegate), std::move(queue), options);
      return own;
    }
    // attach() takes lock_ itself, so the check above has to have released it.
    self->attach(std::move(delegate), std::move(queue), options);
    return self;
  };
}

CentralOptions SimulatedCentral::options() const {
  std::lock_guard l(*lock_);
  return options_;
}

// Called with lock_ held; the closure locks again when the queue runs it. The delegate is looked
// up then, not now, so a call queued before attach() changes the delegate goes to the new one.
void SimulatedCentral::deliver(double delay, std::function<void(CentralDelegate&, Central&)> call) {
  if (!queue_) return;
  std::weak_ptr<SimulatedCentral> weak = weak_from_this();
  queue_->after(delay, [weak, call = std::move(call)] {
    auto self = weak.lock();
    if (!self) return;
    std::shared_ptr<CentralDelegate> d;
    {
      std::lock_guard l(*self->lock_);
      d = self->delegate_.lock();
    }
    if (d) call(*d, *self);
  });
}

void SimulatedCentral::deliverToPeripheral(const std::shared_ptr<Handle>& handle, double delay, uint64_t generation,
                                           std::function<void()> work) {
  if (!queue_) return;
  // The closure takes the shared mutex and not the central, so an answer already queued still
  // arrives after the central is gone.
  auto lock = lock_;
  queue_->after(delay, [lock, handle, generation, work = std::move(work)] {
    {
      std::lock_guard l(*lock);
      if (handle->linkGeneration_ != generation) return;  // a late answer of a link that has ended
    }
    // Runs unlocked, because the work takes the lock itself through callDelegate().
    work();
  });
}

// Call with lock_ held and use the returned pointer only while holding it.
SimulatedCentral::Entry* SimulatedCentral::entryOf(const SimulatedPeripheral& device) {
  for (auto& e : entries_)
    if (e.device.get() == &device) return &e;
  return nullptr;
}

SimulatedCentral::Entry* SimulatedCentral::entryOf(const Peripheral& handle) {
  for (auto& e : entries_)
    if (e.handle.get() == &handle) return &e;
  return nullptr;
}

double SimulatedCentral::latencyOf(const SimulatedPeripheral& device) const {
  auto own = device.latency();
  // A latency set on the device wins over the central's, even when it is zero.
  return own ? *own : latency_;
}

double SimulatedCentral::latency() const {
  std::lock_guard l(*lock_);
  return latency_;
}

void SimulatedCentral::setLatency(double seconds) {
  std::lock_guard l(*lock_);
  // Negative values count as zero.
  latency_ = std::max(0.0, seconds);
}

ScanOptions SimulatedCentral::lastScanOptions() const {
  std::lock_guard l(*lock_);
  return scanOptions_;
}

int SimulatedCentral::scanStartCount() const {
  std::lock_guard l(*lock_);
  return scanStarts_;
}

void SimulatedCentral::addPeripheral(const std::shared_ptr<SimulatedPeripheral>& device) {
  if (!device) return;
  // No owner means the device was not added before or its central is gone; then this central may
  // take it.
  auto owner = device->central();
  if (owner && owner.get() != this) {
    refuse("add " + device->name() + ": it belongs to another central");
    return;
  }
  std::lock_guard l(*lock_);
  Entry* e = entryOf(*device);
  if (e) {
    if (e->present) return;
    // A device that comes back keeps its entry and handle, so pointers held by the application are
    // good again and still compare equal.
    e->present = true;
  } else {
    device->setCentral(shared_from_this());
    auto handle = std::make_shared<Handle>(weak_from_this(), lock_, device->identifier(), device->name());
    entries_.push_back(Entry{device, handle, true});
    e = &entries_.back();
  }
  // Takes up a connection that was requested while the device was away, under its old attempt
  // number so that a cancel in between still counts. A new handle is disconnected and skips this.
  if (e->handle->state_ == PeripheralState::connecting) attemptConnect(*e, e->handle->attempt_);
  if (scanning_ && device->isAdvertising()) {
    // chains_ holds the devices whose advertisement reschedules itself. An entry here keeps
    // deviceAdvertisementChanged() from starting a second series for the same device.
    if (scanOptions_.allowDuplicates) chains_.insert(device.get());
    scheduleAdvertisement(device, latencyOf(*device));
  }
}

void SimulatedCentral::removePeripheral(const std::shared_ptr<SimulatedPeripheral>& device) {
  if (!device) return;
  std::lock_guard l(*lock_);
  Entry* e = entryOf(*device);
  if (!e || !e->present) return;
  // The entry stays, so the handle remains known to this central. If it was connecting, it stays
  // so and the attempt resumes when the device is added again.
  e->present = false;
  if (e->handle->state_ == PeripheralState::connected)
    endLink(*e, bleError(BleErrc::peripheralDisconnected, "The specified device has disconnected from us."), true);
}

std::shared_ptr<Peripheral> SimulatedCentral::peripheralFor(const SimulatedPeripheral& device) const {
  std::lock_guard l(*lock_);
  for (const auto& e : entries_)
    if (e.device.get() == &device) return e.handle;
  return nullptr;
}

void SimulatedCentral::setState(ManagerState state) {
  std::lock_guard l(*lock_);
  if (state == state_) return;
  state_ = state;
  if (state != ManagerState::poweredOn) {
    scanning_ = false;
    // Makes advertisements that are already queued give up when they run.
    ++scanGeneration_;
    for (auto& e : entries_) {
      if (e.handle->state_ == PeripheralState::connecting) {
        e.handle->state_ = PeripheralState::disconnected;
        ++e.handle->attempt_;
      } else if (e.handle->state_ == PeripheralState::connected) {
        // No disconnect is reported per device when the power goes; the application learns of it
        // from the state update. The same holds for the attempts cancelled above.
        endLink(e, std::nullopt, false);
      }
    }
  }
  if (!reported_) return;  // the first report, still pending, carries the new state
  // The callback carries no state, so the delegate reads the current one. Switched off and on
  // again before the queue runs, it is called twice and sees powered on both times.
  deliver(0, [](CentralDelegate& d, Central& c) { d.centralManagerDidUpdateState(c); });
}

// ---- scanning ----

void SimulatedCentral::scanForPeripheralsWithServicesOptions(const std::vector<Uuid>& services,
                                                             const ScanOptions& options) {
  std::lock_guard l(*lock_);
  if (!poweredOnLocked()) {
    refuse("scan refused: the central is not powered on");
    return;
  }
  scanning_ = true;
  // Scanning again while a scan runs starts a new one: queued advertisements of the old scan are
  // dropped, and devices already reported are reported once more.
  ++scanGeneration_;
  ++scanStarts_;
  scanServices_ = services;
  scanOptions_ = options;
  reportedThisScan_.clear();
  chains_.clear();
  // The service filter isn't applied yet. advertise() does that with the advertisement as it is
  // when the delay is over.
  for (const auto& e : entries_) {
    if (!e.present || !e.device->isAdvertising()) continue;
    if (options.allowDuplicates) chains_.insert(e.device.get());
    scheduleAdvertisement(e.device, latencyOf(*e.device));
  }
}

void SimulatedCentral::stopScan() {
  std::lock_guard l(*lock_);
  scanning_ = false;
  ++scanGeneration_;
  chains_.clear();
}

void SimulatedCentral::scheduleAdvertisement(const std::shared_ptr<SimulatedPeripheral>& device, double delay) {
  if (!queue_) return;
  std::weak_ptr<SimulatedCentral> weak = weak_from_this();
  // Taken when the work is queued, so lock_ must be held. The device is held weakly, and a queued
  // advertisement doesn't keep it alive.
  uint64_t generation = scanGeneration_;
  std::weak_ptr<SimulatedPeripheral> weakDevice = device;
  queue_->after(delay, [weak, weakDevice, generation] {
    auto self = weak.lock();
    auto device = weakDevice.lock();
    if (self && device) self->advertise(device, generation);
  });
}

void SimulatedCentral::advertise(const std::shared_ptr<SimulatedPeripheral>& device, uint64_t scanGeneration) {
  std::shared_ptr<Handle> handle;
  std::shared_ptr<CentralDelegate> d;
  AdvertisementData advertisement;
  int rssi = 0;
  {
    std::lock_guard l(*lock_);
    // The flag alone isn't enough. Queued under generation 4, then a stop (5) and a new scan (6):
    // scanning is on again, but this advertisement belongs to the old scan.
    if (!scanning_ || scanGeneration != scanGeneration_) return;
    Entry* e = entryOf(*device);
    if (!e || !e->present || !device->isAdvertising()) {
      // The series ends here. Without the erase, a device that starts to advertise again during
      // this scan would look as if its series still ran and would stay unseen.
      chains_.erase(device.get());
      return;
    }
    advertisement = device->advertisement();
    rssi = device->rssi();
    bool wanted =
        scanServices_.empty() || std::any_of(advertisement.serviceUUIDs.begin(), advertisement.serviceUUIDs.end(),
                                             [&](const Uuid& u) { return listed(scanServices_, u); });
    // The next round is scheduled even if the filter rejects this one, so a device that later
    // advertises a wanted service is still found.
    if (scanOptions_.allowDuplicates) {
      scheduleAdvertisement(device, device->advertisingInterval());
    } else if (!reportedThisScan_.insert(device.get()).second) {
      return;
    }
    if (!wanted) return;
    handle = e->handle;
    d = delegate_.lock();
  }
  // Called without lock_, so the delegate may stop the scan or connect from inside the callback.
  if (d) d->centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(*this, handle, advertisement, rssi);
}

void SimulatedCentral::deviceAdvertisementChanged(const SimulatedPeripheral& device) {
  std::lock_guard l(*lock_);
  Entry* e = entryOf(device);
  if (!e || !e->present || !scanning_ || !device.isAdvertising()) return;
  if (scanOptions_.allowDuplicates) {
    // A running series picks up the new data by itself in its next round; a new one is started
    // only if it had ended.
    if (chains_.insert(&device).second) scheduleAdvertisement(e->device, latencyOf(device));
  } else {
    // Forgets that the device was reported, so the changed advertisement is reported once more in
    // the same scan.
    reportedThisScan_.erase(&device);
    scheduleAdvertisement(e->device, latencyOf(device));
  }
}

// ---- links ----

void SimulatedCentral::connectPeripheral(const std::shared_ptr<Peripheral>& peripheral) {
  std::lock_guard l(*lock_);
  if (!poweredOnLocked()) {
    refuse("connect refused: the central is not powered on");
    return;
  }
  // Looked up by pointer, so a handle from another central is unknown here even if its identifier
  // matches.
  Entry* e = peripheral ? entryOf(*peripheral) : nullptr;
  if (!e) {
    refuse("connect: the peripheral is unknown to this central");
    return;
  }
  Handle& h = *e->handle;
  // A repeated call changes nothing, and an attempt under way goes on with its number.
  if (h.state_ == PeripheralState::connected || h.state_ == PeripheralState::connecting) return;
  h.state_ = PeripheralState::connecting;
  attemptConnect(*e, ++h.attempt_);
}

void SimulatedCentral::attemptConnect(const Entry& entry, uint64_t attempt) {
  if (!entry.present) return;  // pends until the device is back in range
  std::weak_ptr<SimulatedCentral> weak = weak_from_this();
  auto handle = entry.handle;
  // The device's own queue holds the closure: a weak link, or the device
  // would keep itself alive through it.
  std::weak_ptr<SimulatedPeripheral> weakDevice = entry.device;
  // Runs on the device's queue after its latency, so a cancel, a power change or a removal can
  // come first; the checks inside catch those.
  entry.device->after(latencyOf(*entry.device), [weak, weakDevice, handle, attempt] {
    auto self = weak.lock();
    auto device = weakDevice.lock();
    if (!self || !device) return;
    ConnectBehaviour behaviour = device->connectBehaviour();
    {
      std::lock_guard l(*self->lock_);
      Entry* e = self->entryOf(*device);
      // The state alone can't tell attempts apart. Connect (1), cancel (2), connect (3): the first
      // closure finds the handle connecting, but its number 1 no longer matches.
      if (!e || !e->present || handle->attempt_ != attempt || handle->state_ != PeripheralState::connecting) return;
      // The handle stays connecting, without a callback, until the application cancels, the power
      // goes or the device is removed and added again for another try.
      if (behaviour == ConnectBehaviour::ignore) return;
      if (behaviour == ConnectBehaviour::refuse) {
        handle->state_ = PeripheralState::disconnected;
        auto error = bleError(BleErrc::connectionFailed, "The connection failed.");
        self->deliver(0, [handle, error](CentralDelegate& d, Central& c) {
          d.centralManagerDidFailToConnectPeripheralError(c, handle, error);
        });
        return;
      }
      handle->state_ = PeripheralState::connected;
      // Counts up at both ends of a link: the first is 1, its end makes 2, the next link is 3. No
      // answer from link 1 can pass for one of link 3.
      ++handle->linkGeneration_;
      handle->subscribed_.clear();
      // Queued before the device hears of the link, so the connect callback is ahead of anything
      // the device sends from onConnect().
      self->deliver(0, [handle](CentralDelegate& d, Central& c) { d.centralManagerDidConnectPeripheral(c, handle); });
    }
    // Called with lock_ released, as calls the device makes back into the central take it.
    device->onConnect();
  });
}

void SimulatedCentral::cancelPeripheralConnection(const std::shared_ptr<Peripheral>& peripheral) {
  std::lock_guard l(*lock_);
  Entry* e = peripheral ? entryOf(*peripheral) : nullptr;
  if (!e) return;
  Handle& h = *e->handle;
  if (h.state_ == PeripheralState::connecting) {
    // The state changes at once while the callback follows after the latency, without an error
    // because the application asked for it. A handle that is already disconnected gets no
    // callback.
    h.state_ = PeripheralState::disconnected;
    ++h.attempt_;
    auto handle = e->handle;
    deliver(latencyOf(*e->device), [handle](CentralDelegate& d, Central& c) {
      d.centralManagerDidDisconnectPeripheralError(c, handle, std::nullopt);
    });
  } else if (h.state_ == PeripheralState::connected) {
    endLink(*e, std::nullopt, true);
  }
}

void SimulatedCentral::endLink(Entry& entry, std::optional<base::Error> error, bool report) {
  Handle& h = *entry.handle;
  h.state_ = PeripheralState::disconnected;
  // Call with lock_ held. From here on, requests still on their way to the device and answers
  // still queued for the application are dropped.
  ++h.linkGeneration_;
  h.subscribed_.clear();
  // The services stay in the handle, so their pointers can be used again after a reconnect; only
  // the notification flags are reset. The locks of services and characteristics are taken inside
  // lock_, and an opposite order elsewhere could deadlock.
  for (const auto& s : h.services_)
    for (const auto& c : s->characteristics()) c->setNotifying(false);
  std::weak_ptr<SimulatedPeripheral> weakDevice = entry.device;
  // Goes through the device's queue because lock_ is held here, and the device may call back into
  // the central.
  entry.device->after(0, [weakDevice] {
    if (auto device = weakDevice.lock()) device->onDisconnect();
  });
  if (!report) return;
  auto handle = entry.handle;
  // Not tied to the link generation, which has just moved: the check in deliverToPeripheral()
  // would drop this report.
  deliver(latencyOf(*entry.device), [handle, error](CentralDelegate& d, Central& c) {
    d.centralManagerDidDisconnectPeripheralError(c, handle, error);
  });
}

void SimulatedCentral::deviceDropLink(const SimulatedPeripheral& device) {
  std::lock_guard l(*lock_);
  Entry* e = entryOf(device);
  // Does nothing unless the link is up, so a second drop is not reported again.
  if (!e || e->handle->state_ != PeripheralState::connected) return;
  endLink(*e, bleError(BleErrc::peripheralDisconnected, "The specified device has disconnected from us."), true);
}

bool SimulatedCentral::deviceConnected(const SimulatedPeripheral& device) const {
  std::lock_guard l(*lock_);
  for (const auto& e : entries_)
    if (e.device.get() == &device) return e.handle->state_ == PeripheralState::connected;
  return false;
}

bool SimulatedCentral::deviceSubscribed(const SimulatedPeripheral& device, const Uuid& characteristic) const {
  std::lock_guard l(*lock_);
  for (const auto& e : entries_)
    if (e.device.get() == &device)
      return e.handle->state_ == PeripheralState::connected && e.handle->subscribed_.count(characteristic) > 0;
  return false;
}

std::vector<std::shared_ptr<Peripheral>> SimulatedCentral::retrievePeripheralsWithIdentifiers(
    const std::vector<Uuid>& identifiers) {
  std::lock_guard l(*lock_);
  std::vector<std::shared_ptr<Peripheral>> out;
  // Results follow the order asked for, with unknown identifiers left out: B, X, B with X unknown
  // gives B twice. Devices that were removed are still found.
  for (const auto& id : identifiers)
    for (const auto& e : entries_)
      if (e.handle->identifier_ == id) out.push_back(e.handle);
  return out;
}

std::vector<std::shared_ptr<Peripheral>> SimulatedCentral::retrieveConnectedPeripheralsWithServices(
    const std::vector<Uuid>& services) {
  std::lock_guard l(*lock_);
  std::vector<std::shared_ptr<Peripheral>> out;
  for (const auto& e : entries_) {
    if (e.handle->state_ != PeripheralState::connected) continue;
    // Looks at what the device offers, whether or not the application has discovered it.
    auto table = e.device->services();
    bool offers = std::any_of(table.begin(), table.end(), [&](const SimulatedService& s) {
      // An empty list matches nothing here, unlike in a scan or a discovery, where it means all.
      return std::find(services.begin(), services.end(), s.uuid) != services.end();
    });
    if (offers) out.push_back(e.handle);
  }
  return out;
}

// ---- what the device sends ----

void SimulatedCentral::sendRequest(Handle& handle, std::function<Reply(SimulatedPeripheral&)> request) {
  std::shared_ptr<SimulatedPeripheral> device;
  uint64_t generation = 0;
  double delay = 0;
  {
    std::lock_guard l(*lock_);
    if (!poweredOnLocked()) {
      refuse("request refused: the central is not powered on");
      return;
    }
    Entry* e = entryOf(handle);
    if (!e || handle.state_ != PeripheralState::connected) {
      refuse("request to " + handle.name_ + ", which is not connected: ignored");
      return;
    }
    device = e->device;
    // Ties the request to the link it was made on, even if the same device is connected again by
    // the time it runs.
    generation = handle.linkGeneration_;
    delay = latencyOf(*device);
  }
  std::weak_ptr<SimulatedCentral> weak = weak_from_this();
  auto h = handle.shared_from_this();
  // The device's own queue holds this closure, so a strong pointer in it would make the device
  // keep itself alive.
  std::weak_ptr<SimulatedPeripheral> weakDevice = device;
  device->after(delay, [weak, h, weakDevice, generation, request = std::move(request)] {
    auto self = weak.lock();
    auto device = weakDevice.lock();
    if (!self || !device) return;
    {
      std::lock_guard l(*self->lock_);
      // Tested before the device is asked, so a write from an ended link doesn't change the
      // device.
      if (h->linkGeneration_ != generation) return;  // the link it was sent on has ended
    }
    // Runs unlocked: it enters the device's code, and the notify request takes lock_ itself.
    Reply reply = request(*device);
    if (!reply) return;
    std::lock_guard l(*self->lock_);
    // The latency was spent on the way out, so the answer is queued without more delay. The
    // generation is checked again there, in case the link ends in the meantime.
    self->deliverToPeripheral(h, 0, generation, std::move(reply));
  });
}

// Returns whether the value got past the checks, not whether it arrived: it is still dropped if
// the link ends within the latency.
bool SimulatedCentral::deviceNotify(const SimulatedPeripheral& device, const Uuid& characteristic, base::Bytes value,
                                    bool needSubscription) {
  std::lock_guard l(*lock_);
  Entry* e = entryOf(device);
  if (!e || e->handle->state_ != PeripheralState::connected) return false;
  auto handle = e->handle;
  // With needSubscription false the value goes through without a subscription, but the
  // characteristic must still have been discovered.
  if (needSubscription && handle->subscribed_.count(characteristic) == 0) return false;
  auto target = handle->discoveredLocked(characteristic);
  if (!target) {
    refuse("notification on " + characteristic.toString() + ", which the central did not discover: dropped");
    return false;
  }
  deliverToPeripheral(handle, latencyOf(device), handle->linkGeneration_, [handle, target, value = std::move(value)] {
    // Stored on delivery and not when sent, so with two notifications under way the first callback
    // doesn't already see the second value.
    target->setValue(value);
    handle->callDelegate([&](PeripheralDelegate& d, const std::shared_ptr<Peripheral>& p) {
      d.peripheralDidUpdateValueForCharacteristicError(p, target, std::nullopt);
    });
  });
  return true;
}

void SimulatedCentral::deviceNameChanged(const SimulatedPeripheral& device) {
  std::lock_guard l(*lock_);
  Entry* e = entryOf(device);
  if (!e) return;
  // The handle takes the new name at once, connected or not. The callback needs a link and is lost
  // if that ends first, but the name stays.
  e->handle->name_ = device.name();
  if (e->handle->state_ != PeripheralState::connected) return;
  auto handle = e->handle;
  deliverToPeripheral(handle, latencyOf(device), handle->linkGeneration_, [handle] {
    handle->callDelegate(
        [](PeripheralDelegate& d, const std::shared_ptr<Peripheral>& p) { d.peripheralDidUpdateName(p); });
  });
}

void SimulatedCentral::deviceModifiedServices(const SimulatedPeripheral& device) {
  std::lock_guard l(*lock_);
  Entry* e = entryOf(device);
  if (!e || e->handle->state_ != PeripheralState::connected) return;
  // Taken out now, ahead of the callback, so requests on the old objects are refused from this
  // moment. The list keeps the services alive until the delegate has seen them.
  auto invalidated = std::move(e->handle->services_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  e->handle->services_.clear();
  // Subscriptions go with the services: the application has to discover and subscribe again before
  // notifications that need a subscription arrive.
  e->handle->subscribed_.clear();
  auto handle = e->handle;
  deliverToPeripheral(handle, latencyOf(device), handle->linkGeneration_, [handle, invalidated] {
    handle->callDelegate([&](PeripheralDelegate& d, const std::shared_ptr<Peripheral>& p) {
      d.peripheralDidModifyServices(p, invalidated);
    });
  });
}

}  // namespace platform::ble
