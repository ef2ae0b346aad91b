/*
 * Turns Bluetooth delegate callbacks into a list of text lines that a test can compare in one go.
 * Each callback formats its line and hands it to one private method, which stores the line, its
 * time and the peripheral concerned under a mutex. Readers get copies taken under the same mutex,
 * so a test may read while callbacks arrive on another thread. The newest peripheral and
 * advertisement are kept as objects too, for tests that go on to use them.
 */
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/Error.h"
#include "platform/Clock.h"
#include "platform/ble/Central.h"

namespace tarlin::test {

// Records what a central and its peripherals report, one line per callback
// ("connect Band", "value FF01 0102", "disconnect Band error 7"), with the
// clock's monotonic time of each.
class SimulatedBleRecorder : public platform::ble::CentralDelegate, public platform::ble::PeripheralDelegate {
  using AdvertisementData = platform::ble::AdvertisementData;
  using Central = platform::ble::Central;
  using Characteristic = platform::ble::Characteristic;
  using Peripheral = platform::ble::Peripheral;
  using Service = platform::ble::Service;

 public:
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Entry i belongs to line i of the events. Two separate calls may see different lengths if a
  // callback arrives between them.
  std::vector<double> times() const {
    std::lock_guard lock(mutex_);
    return times_;
  }
  // Empties the lines and times together to keep their indexes paired. The last peripheral and
  // advertisement stay, so a test can clear the log and go on with the same device.
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
    times_.clear();
  }
  // Null until a callback that carries a peripheral has come in.
  std::shared_ptr<Peripheral> lastPeripheral() const {
    std::lock_guard lock(mutex_);
    return lastPeripheral_;
  }
  AdvertisementData lastAdvertisement() const {
    std::lock_guard lock(mutex_);
    return lastAdvertisement_;
  }

  // Writes the state as its enum number. There is no peripheral here, so null leaves the
  // remembered one in place.
  void centralManagerDidUpdateState(Central& c) override {
    add("state " + std::to_string(static_cast<int>(c.state())), nullptr);
  }
  void centralManagerDidConnectPeripheral(Central&, const std::shared_ptr<Peripheral>& p) override {
    add("connect " + p->name(), p);
  }
  void centralManagerDidDisconnectPeripheralError(Central&, const std::shared_ptr<Peripheral>& p,
                                                  const std::optional<base::Error>& e) override {
    add("disconnect " + p->name() + errorText(e), p);
  }
  void centralManagerDidFailToConnectPeripheralError(Central&, const std::shared_ptr<Peripheral>& p,
                                                     const std::optional<base::Error>& e) override {
    add("fail " + p->name() + errorText(e), p);
  }
  void centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(Central&, const std::shared_ptr<Peripheral>& p,
                                                                const AdvertisementData& adv, int rssi) override {
    {
      // The inner scope releases the lock before add() takes it again; std::mutex is not
      // recursive, so holding it would deadlock. Storing the advertisement first means that
      // whoever sees the "discover" line finds its data already there.
      std::lock_guard lock(mutex_);
      lastAdvertisement_ = adv;
    }
    // A device named Band at -60 gives "discover Band -60".
    add("discover " + p->name() + " " + std::to_string(rssi), p);
  }

  void peripheralDidDiscoverServices(const std::shared_ptr<Peripheral>& p,
                                     const std::optional<base::Error>& e) override {
    add("services " + p->name() + errorText(e), p);
  }
  void peripheralDidDiscoverCharacteristicsForServiceError(const std::shared_ptr<Peripheral>& p,
                                                           const std::shared_ptr<Service>& s,
                                                           const std::optional<base::Error>& e) override {
    // Names the service rather than the device, as the lines for characteristics name the
    // characteristic.
    add("characteristics " + s->uuid().toString() + errorText(e), p);
  }
  void peripheralDidWriteValueForCharacteristicError(const std::shared_ptr<Peripheral>& p,
                                                     const std::shared_ptr<Characteristic>& c,
                                                     const std::optional<base::Error>& e) override {
    add("write " + c->uuid().toString() + errorText(e), p);
  }
  void peripheralDidUpdateValueForCharacteristicError(const std::shared_ptr<Peripheral>& p,
                                                      const std::shared_ptr<Characteristic>& c,
                                                      const std::optional<base::Error>& e) override {
    // The value is written even when there is an error, which comes last: "value FF01 0102 error
    // 7". An empty value leaves the space after the UUID in place.
    add("value " + c->uuid().toString() + " " + hex(c->value()) + errorText(e), p);
  }
  void peripheralDidUpdateNotificationStateForCharacteristicError(const std::shared_ptr<Peripheral>& p,
                                                                  const std::shared_ptr<Characteristic>& c,
                                                                  const std::optional<base::Error>& e) override {
    // Reports the state the characteristic holds now, so a failed change shows that state followed
    // by the error.
    add("notifying " + c->uuid().toString() + (c->isNotifying() ? " on" : " off") + errorText(e), p);
  }
  void peripheralDidModifyServices(const std::shared_ptr<Peripheral>& p,
                                   const std::vector<std::shared_ptr<Service>>& invalidated) override {
    // Only the number of invalidated services is kept, not which ones they were.
    add("modified " + p->name() + " " + std::to_string(invalidated.size()), p);
  }
  void peripheralDidUpdateName(const std::shared_ptr<Peripheral>& p) override { add("name " + p->name(), p); }

  // Two lowercase digits per byte, high half first: the bytes 0x01 and 0xa2 give "01a2".
  static std::string hex(const base::Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
      out.push_back(digits[b >> 4]);
      out.push_back(digits[b & 15]);
    }
    return out;
  }

 private:
  // Starts with a space so that it can be appended to a line directly; without an error it adds
  // nothing.
  static std::string errorText(const std::optional<base::Error>& e) {
    return e ? " error " + std::to_string(e->code) : "";
  }
  // One lock covers both lists, so a line and its time always land at the same index.
  void add(std::string line, const std::shared_ptr<Peripheral>& p) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(line));
    times_.push_back(platform::Clock::current().monotonicSeconds());
    if (p) lastPeripheral_ = p;
  }

  mutable std::mutex mutex_;  // guards every field below
  std::vector<std::string> events_;
  std::vector<double> times_;
  std::shared_ptr<Peripheral> lastPeripheral_;
  AdvertisementData lastAdvertisement_;
};

}  // namespace tarlin::test
