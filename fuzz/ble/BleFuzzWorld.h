#pragma once

// A Bluetooth stack for the profile centres' fuzz targets: a virtual clock, a
// simulated central and one scripted device with a given GATT table,
// connected and discovered once; tasks run on a worker queue as the
// controllers run them. Each input then scripts the device's values and
// notifications.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "ble/core/BLETaskOptions.h"
#include "platform/ble/ScriptedPeripheral.h"
#include "support/FuzzCheck.h"

class BLETask;
class BLEPeripheralModal;
class BLEOperatingRoom;

namespace platform {
class DispatchQueue;
namespace ble {
class SimulatedCentral;
}
}  // namespace platform

namespace fuzzing {

// Input bytes read front to back; past the end everything reads as zero.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  base::Bytes take(size_t n) {
    base::Bytes out;
    while (n-- > 0 && !done()) out.push_back(byte());
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// What watch tasks received, by characteristic.
class Watched {
 public:
  void add(const platform::ble::Uuid& uuid, const BLEWatchValue& value) {
    std::lock_guard lock(mutex_);
    if (const auto* bytes = std::get_if<base::Bytes>(&value)) values_[uuid].push_back(*bytes);
  }
  std::vector<base::Bytes> of(const platform::ble::Uuid& uuid) {
    std::lock_guard lock(mutex_);
    return values_[uuid];
  }
  void clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
  }

 private:
  std::mutex mutex_;  // guards values_
  std::map<platform::ble::Uuid, std::vector<base::Bytes>> values_;
};

// The scale's GATT table: body composition, device information and the
// vendor service, every value empty.
std::vector<platform::ble::SimulatedService> scaleServices();

class BleFuzzWorld {
 public:
  // Starts the stack with the device (`device`, or a plain scripted one);
  // `discovery` are the task actions that discover its table, in order.
  // Aborts when the set-up fails.
  BleFuzzWorld(std::vector<platform::ble::SimulatedService> services, const std::vector<std::string>& discovery,
               bool scale, std::shared_ptr<platform::ble::ScriptedPeripheral> device = nullptr);

  platform::ble::ScriptedPeripheral& device() { return *device_; }
  const std::shared_ptr<BLEPeripheralModal>& record() const { return record_; }
  // The room the device's tasks run in.
  std::shared_ptr<BLEOperatingRoom> room() const;

  // A task of the device's kind for `action`, on the device's record.
  std::shared_ptr<BLETask> task(const std::string& action) const;
  // Runs the task to its end on the worker, as a controller does.
  bool run(const std::shared_ptr<BLETask>& task);
  // Runs `work` on the worker, where a controller's steps wait for their tasks.
  void onWorker(const std::function<void()>& work);
  // Lets what the device sent reach the room.
  void settle();

 private:
  bool scale_;
  std::shared_ptr<platform::ble::SimulatedCentral> central_;
  std::shared_ptr<platform::ble::ScriptedPeripheral> device_;
  std::shared_ptr<platform::DispatchQueue> worker_;
  std::shared_ptr<BLEPeripheralModal> record_;
};

}  // namespace fuzzing
