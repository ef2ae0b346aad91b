#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "platform/ble/BleUuid.h"

// The operation an operating room performs for a task, chosen by the prefix
// of its action string.
enum class GattOperation {
  discoverServices,
  discoverCharacteristics,
  read,
  write,
  notify,
  wait,
  watch,
  longWrite,
};

// The success and failure codes a compare wait on the band's FF03 channel
// looks for.
struct BandNotifyCodes {
  uint8_t success = 0;
  uint8_t failure = 0;
  bool operator==(const BandNotifyCodes&) const = default;
};

// Option texts of the send data's option dictionary.
inline constexpr const char* kNotifyValueTypeData = "data";
inline constexpr const char* kNotifyCompareValue = "compareValue";
inline constexpr const char* kNotifyCheckAvailable = "checkAvailable";

// What a profile centre puts on a task for one action: the service and
// characteristic to resolve among those discovered, the bytes of a write and
// the options of a discovery, notification, wait or watch. Pure data: the
// profile centre resolves the UUIDs on the task's peripheral and copies the
// rest into the task's send data and manifest.
struct GattFill {
  GattOperation operation = GattOperation::read;
  // The service that must have been discovered; none for service discovery
  // and watches.
  std::optional<platform::ble::Uuid> service;
  // The task's characteristic within `service`; none for discoveries and watches.
  std::optional<platform::ble::Uuid> characteristic;
  // A long write's data characteristic ("kCBCharacteristisc"), in `service`.
  std::optional<platform::ble::Uuid> dataCharacteristic;
  // "kUUIDs": what a discovery asks for, in order.
  std::vector<platform::ble::Uuid> uuids;
  // "kNotifyValueType": "data" keeps only the latest notification; empty keeps a list.
  std::string notifyValueType;
  // "kNotifyCompareType": "compareValue" or "checkAvailable"; empty for other operations.
  std::string notifyCompareType;
  // "kWatchCharacterStr": the characteristic a watch follows, as the profile writes it.
  std::string watchCharacterStr;
  // The manifest's notify type and the codes a compare wait ends on.
  std::string notifyType;
  std::optional<BandNotifyCodes> codes;
  // The bytes a write sends (the send data's `dataValue`); a long write's image.
  base::Bytes data;
};
