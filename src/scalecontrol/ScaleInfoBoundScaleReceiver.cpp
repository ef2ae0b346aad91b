/*
 * Copies a bound scale from the profile intake into the shared KVScaleInfo record, binding data
 * first and last-sync date second; it is called only after registerAtStartUp has handed an
 * instance to the intake.
 */
#include "scalecontrol/ScaleInfoBoundScaleReceiver.h"

#include <memory>

#include "scalecontrol/KVScaleInfo.h"

void ScaleInfoBoundScaleReceiver::updateScaleInfo(bool bound, const std::string& mac, const std::string& deviceId,
                                                  std::optional<base::Date> lastSyncDate) {
  auto info = KVScaleInfo::defaultScaleInfo();
  info->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(bound, mac, deviceId, std::string(),
                                                                           std::nullopt);
  info->updateLastSyncDate(lastSyncDate);
}

void ScaleInfoBoundScaleReceiver::registerAtStartUp() {
  KVBoundScaleReceiver::registerReceiver(std::make_shared<ScaleInfoBoundScaleReceiver>());
}
