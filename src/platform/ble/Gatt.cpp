/*
 * Holds the state of discovered services and characteristics so that threads can share it, and
 * formats UUIDs as text. The UUIDs, the property bits and the weak links to the owner are fixed at
 * construction and need no lock. The rest is copied in and out under each object's own mutex, so a
 * caller keeps a snapshot that later updates do not change.
 */
#include "platform/ble/Gatt.h"

#include <cstdio>

namespace platform::ble {

std::string uuidLongText(const Uuid& uuid) {
  if (uuid.isShort()) return uuid.toString();
  std::string out;
  char buf[4];
  const auto& bytes = uuid.bytes();
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Dashes go in front of these bytes, which groups the hex digits 8-4-4-4-12.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

Characteristic::Characteristic(Uuid uuid, uint32_t properties, std::weak_ptr<Service> service)
    : uuid_(uuid), properties_(properties), service_(std::move(service)) {}

base::Bytes Characteristic::value() const {
  std::lock_guard lock(mutex_);
  return value_;
}

bool Characteristic::isNotifying() const {
  std::lock_guard lock(mutex_);
  return notifying_;
}

void Characteristic::setValue(base::Bytes value) {
  std::lock_guard lock(mutex_);
  value_ = std::move(value);
}

void Characteristic::setNotifying(bool notifying) {
  std::lock_guard lock(mutex_);
  notifying_ = notifying;
}

Service::Service(Uuid uuid, std::weak_ptr<Peripheral> peripheral) : uuid_(uuid), peripheral_(std::move(peripheral)) {}

std::vector<std::shared_ptr<Characteristic>> Service::characteristics() const {
  std::lock_guard lock(mutex_);
  return characteristics_;
}

std::shared_ptr<Characteristic> Service::characteristic(const Uuid& uuid) const {
  std::lock_guard lock(mutex_);
  // Compares against a constant UUID, so no characteristic's mutex is taken while this one is
  // held.
  for (const auto& c : characteristics_)
    if (c->uuid() == uuid) return c;
  return nullptr;
}

void Service::setCharacteristics(std::vector<std::shared_ptr<Characteristic>> characteristics) {
  std::lock_guard lock(mutex_);
  characteristics_ = std::move(characteristics);
}

}  // namespace platform::ble
