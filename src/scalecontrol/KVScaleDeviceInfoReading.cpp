/*
 * Copies parsed device-information values into a KVScaleDeviceInfo, changing a field only when the
 * parser returned something, and builds the scale's MAC text from the device id that
 * readDeviceIDWith stored.
 */
#include "scalecontrol/KVScaleDeviceInfoReading.h"

#include "ble/profile/ScaleDeviceInformation.h"
#include "foundation/NSStringHex.h"

void readPnpInfoWith(KVScaleDeviceInfo& info, const base::Bytes& value) {
  auto id = ScaleDeviceInformation::pnpId(value);
  // The four fields change together or not at all, so a rejected value never leaves a mixture of
  // old and new ids.
  if (!id) return;
  info.companyId = std::to_string(id->companyId);
  info.venderId = std::to_string(id->vendorId);
  info.productId = std::to_string(id->productId);
  info.productVersion = std::to_string(id->productVersion);
}

void readdFirmwareVersionWith(KVScaleDeviceInfo& info, const base::Bytes& value) {
  if (auto text = ScaleDeviceInformation::firmwareRevision(value)) info.firmwareVersion = *text;
}

void readDeviceIDWith(KVScaleDeviceInfo& info, const base::Bytes& value) {
  if (auto text = ScaleDeviceInformation::systemId(value)) info.deviceId = *text;
}

void readSerialNumberWith(KVScaleDeviceInfo& info, const base::Bytes& value) {
  if (auto text = ScaleDeviceInformation::serialNumber(value)) info.serialNumber = *text;
}

std::string scaleMACAddr(const KVScaleDeviceInfo& info) {
  return ScaleDeviceInformation::macFromSystemId(info.deviceId);
}

std::string prettyScaleMACAddr(const KVScaleDeviceInfo& info) {
  const std::string mac = scaleMACAddr(info);
  // An unread or short device id yields "" from scaleMACAddr, which ends here instead of reaching
  // the formatter.
  if (mac.size() < 12) return "";
  return NSStringHexData::getKVPrettyPeripheralMacAddrStr(mac);
}
