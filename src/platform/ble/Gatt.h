#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Bytes.h"
#include "platform/ble/BleTypes.h"

namespace platform::ble {

class Peripheral;
class Service;

// A characteristic as the central discovered it. The central that owns it
// updates its value and notification state on its callback queue; readers
// may be on any thread.
class Characteristic {
 public:
  Characteristic(Uuid uuid, uint32_t properties, std::weak_ptr<Service> service);

  const Uuid& uuid() const { return uuid_; }
  uint32_t properties() const { return properties_; }
  bool hasProperty(uint32_t bits) const { return (properties_ & bits) != 0; }
  std::shared_ptr<Service> service() const { return service_.lock(); }

  base::Bytes value() const;
  bool isNotifying() const;

  // The owning central's side.
  void setValue(base::Bytes value);
  void setNotifying(bool notifying);

 private:
  const Uuid uuid_;
  const uint32_t properties_;
  const std::weak_ptr<Service> service_;
  mutable std::mutex mutex_;  // guards value_ and notifying_
  base::Bytes value_;
  bool notifying_ = false;
};

// A service as the central discovered it, with the characteristics
// discovered in it so far.
class Service {
 public:
  Service(Uuid uuid, std::weak_ptr<Peripheral> peripheral);

  const Uuid& uuid() const { return uuid_; }
  std::shared_ptr<Peripheral> peripheral() const { return peripheral_.lock(); }
  std::vector<std::shared_ptr<Characteristic>> characteristics() const;
  // The first discovered characteristic with that UUID, or none.
  std::shared_ptr<Characteristic> characteristic(const Uuid& uuid) const;

  // The owning central's side.
  void setCharacteristics(std::vector<std::shared_ptr<Characteristic>> characteristics);

 private:
  const Uuid uuid_;
  const std::weak_ptr<Peripheral> peripheral_;
  mutable std::mutex mutex_;  // guards characteristics_
  std::vector<std::shared_ptr<Characteristic>> characteristics_;
};

}  // namespace platform::ble
