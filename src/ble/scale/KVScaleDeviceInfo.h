#pragma once

#include <optional>
#include <string>

#include "base/Date.h"

// The device information of a connected scale, as the scale controller reads
// it during set-up (serial number, firmware revision, system id, PnP id). The
// scale room only holds it; the parsers of the four values belong to the
// scale layer above.
struct KVScaleDeviceInfo {
  std::string companyId;
  std::string venderId;
  std::string productId;
  std::string productVersion;
  std::string serialNumber;
  std::string deviceId;
  std::string firmwareVersion;
  // When the information was read.
  std::optional<base::Date> bindDate;

  // "DeviceInfo: deviceID=%@, serialNumber=%@, companyId=%@, vendorId=%@,
  // productId=%@, productVersion=%@, firmwareVersion=%@"
  std::string description() const;

  bool operator==(const KVScaleDeviceInfo&) const = default;
};
