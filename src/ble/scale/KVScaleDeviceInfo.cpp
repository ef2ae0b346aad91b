#include "ble/scale/KVScaleDeviceInfo.h"

#include "base/Format.h"

std::string KVScaleDeviceInfo::description() const {
  return base::stringWithFormat(
      "DeviceInfo: deviceID=%@, serialNumber=%@, companyId=%@, vendorId=%@, productId=%@, productVersion=%@, "
      "firmwareVersion=%@",
      deviceId, serialNumber, companyId, venderId, productId, productVersion, firmwareVersion);
}
