/*
 * Renders a scale's device information as one line, with the device id and serial number masked,
 * and leaves out bindDate.
 */
#include "ble/scale/KVScaleDeviceInfo.h"

#include "base/Format.h"
#include "foundation/LogMask.h"

std::string KVScaleDeviceInfo::description() const {
  return base::stringWithFormat(
      "DeviceInfo: deviceID=%@, serialNumber=%@, companyId=%@, vendorId=%@, productId=%@, productVersion=%@, "
      "firmwareVersion=%@",
      foundation::maskedIdentity(deviceId), foundation::maskedIdentity(serialNumber), companyId, venderId, productId,
      productVersion, firmwareVersion);
}
