/*
 * Builds a record from a platform peripheral, answers questions about its discovered GATT
 * contents, and formats it and UUIDs as text. Name, identifier and state are copied once at
 * creation and do not follow the peripheral, whereas the two contain methods ask it afresh on each
 * call. Those two therefore find nothing until discovery has run.
 */
#include "ble/core/BLEPeripheralModal.h"

#include <algorithm>
#include <cstdio>

#include "base/Format.h"
#include "foundation/LogMask.h"
#include "platform/ble/Peripheral.h"

namespace {

std::string stateText(platform::ble::PeripheralState state) {
  switch (state) {
    case platform::ble::PeripheralState::disconnected:
      return "Disconnected";
    case platform::ble::PeripheralState::connecting:
      return "Connecting";
    case platform::ble::PeripheralState::connected:
      return "Connected";
    // A state outside the three above gives empty text.
    default:
      return "";
  }
}

}  // namespace

std::shared_ptr<BLEPeripheralModal> BLEPeripheralModal::initWithCBPeripheral(
    const std::shared_ptr<platform::ble::Peripheral>& peripheral) {
  auto modal = std::make_shared<BLEPeripheralModal>();
  modal->peripheral_ = peripheral;
  // A null peripheral still yields a record, with empty texts, and both contain methods then
  // answer false.
  if (peripheral) {
    modal->name_ = peripheral->name();
    modal->identiferUUID_ = platform::ble::uuidLongText(peripheral->identifier());
    modal->state_ = stateText(peripheral->state());
  }
  return modal;
}

bool BLEPeripheralModal::containServices(const std::vector<platform::ble::Uuid>& services) const {
  if (!peripheral_) return false;
  auto discovered = peripheral_->services();
  // Counts entries, not distinct UUIDs: a list naming one service twice fails against a peripheral
  // with that single service. An empty list passes.
  if (discovered.size() < services.size()) return false;
  return std::all_of(services.begin(), services.end(), [&](const platform::ble::Uuid& wanted) {
    return std::any_of(discovered.begin(), discovered.end(), [&](const auto& s) { return s->uuid() == wanted; });
  });
}

bool BLEPeripheralModal::containCharacterInService(const platform::ble::Uuid& characteristic,
                                                   const platform::ble::Uuid& service) const {
  if (!peripheral_) return false;
  for (const auto& s : peripheral_->services())
    if (s->uuid() == service) return s->characteristic(characteristic) != nullptr;
  return false;
}

// Address and identifier go through maskedIdentity before they enter the text.
std::string BLEPeripheralModal::description() const {
  std::string rssi = RSSI_ ? std::to_string(*RSSI_) : std::string("(null)");
  return base::stringWithFormat("[%@-%@]-[macAddr]%@--[ID]%@--%@--%@", type_, name_,
                                foundation::maskedIdentity(macAddr_), foundation::maskedIdentity(identiferUUID_),
                                state_, rssi);
}

std::string representativeString(const platform::ble::Uuid& uuid) {
  const auto& bytes = uuid.bytes();
  size_t first = 0;
  size_t length = 16;
  // Tested first because a 16-bit UUID also matches the base comparison below: fee0 would come out
  // as "0000fee0-".
  if (uuid.isShort()) {
    first = 2;
    length = 2;
  } else if (platform::ble::Uuid::fromShort(0).bytes() == [&] {
               // Clearing the four leading bytes leaves the part shared by UUIDs on the Bluetooth
               // base, which is what fromShort(0) holds.
               auto tail = bytes;
               tail[0] = tail[1] = tail[2] = tail[3] = 0;
               return tail;
             }()) {
    length = 4;  // a 32-bit UUID on the Bluetooth base
  }
  std::string out;
  char buf[4];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", bytes[first + i]);
    out += buf;
    // With 2 bytes the index stops at 1, so no dash appears; with 4 bytes index 3 is the last, so
    // the text ends in a dash.
    if (i == 3 || i == 5 || i == 7 || i == 9) out.push_back('-');
  }
  return out;
}
