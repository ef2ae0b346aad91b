#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/Error.h"
#include "platform/ble/BleUuid.h"

namespace platform::ble {

// The central's power and permission state, numbered as the platform numbers it.
enum class ManagerState : int64_t {
  unknown = 0,
  resetting = 1,
  unsupported = 2,
  unauthorized = 3,
  poweredOff = 4,
  poweredOn = 5,
};

enum class PeripheralState : int64_t {
  disconnected = 0,
  connecting = 1,
  connected = 2,
  disconnecting = 3,
};

enum class WriteType : int64_t {
  withResponse = 0,
  withoutResponse = 1,
};

// Characteristic property bits, as the platform numbers them.
namespace CharacteristicProperty {
inline constexpr uint32_t kBroadcast = 0x01;
inline constexpr uint32_t kRead = 0x02;
inline constexpr uint32_t kWriteWithoutResponse = 0x04;
inline constexpr uint32_t kWrite = 0x08;
inline constexpr uint32_t kNotify = 0x10;
inline constexpr uint32_t kIndicate = 0x20;
}  // namespace CharacteristicProperty

// One advertisement as a scan reports it. Absent fields were not advertised;
// an advertisement without the connectable flag counts as not connectable.
struct AdvertisementData {
  std::optional<std::string> localName;
  std::optional<base::Bytes> manufacturerData;
  std::vector<Uuid> serviceUUIDs;
  std::map<Uuid, base::Bytes> serviceData;
  std::optional<bool> isConnectable;
  std::optional<int> txPowerLevel;

  bool empty() const {
    return !localName && !manufacturerData && serviceUUIDs.empty() && serviceData.empty() && !isConnectable &&
           !txPowerLevel;
  }
  bool operator==(const AdvertisementData&) const = default;
};

// Errors the central reports in its callbacks, domain "platform.ble".
enum class BleErrc : long {
  notConnected = 3,
  connectionTimeout = 6,
  peripheralDisconnected = 7,
  connectionFailed = 10,
  readNotPermitted = 102,
  writeNotPermitted = 103,
  requestNotSupported = 106,
  unlikelyError = 114,
};

inline constexpr const char* kBleErrorDomain = "platform.ble";

inline base::Error bleError(BleErrc code, std::string message) {
  return base::Error{kBleErrorDomain, static_cast<long>(code), std::move(message)};
}

// "FEE0" for the short forms, the 36-character upper-case form otherwise
// (an identifier always prints in the long form).
std::string uuidLongText(const Uuid& uuid);

}  // namespace platform::ble
