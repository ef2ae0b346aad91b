#pragma once

#include <optional>
#include <string>

#include "base/Bytes.h"
#include "base/Error.h"
#include "platform/ble/BleUuid.h"

namespace ble::detail {

// An error's text, or "(null)" for none.
std::string errorDescription(const std::optional<base::Error>& error);

// A characteristic's value for a log line: its bytes, with those that
// identify the device (the band's device id and address, the scale's serial
// number and system id) masked.
std::string describeValue(const platform::ble::Uuid& characteristic, const base::Bytes& value);

}  // namespace ble::detail
