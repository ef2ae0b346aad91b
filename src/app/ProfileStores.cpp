/*
 * Carries the cloud layer's profile answers into the band configuration, the bound-device registry
 * and the watch flag. The class has no fields: each call looks up the shared store, changes it
 * and, where the method asks for it, saves it to file. A failed save is logged and not passed on
 * to the caller.
 */
#include "app/ProfileStores.h"

#include <nlohmann/json.hpp>

#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/bandconfig/KVWatchInfo.h"
#include "ble/profile/AlarmClockItem.h"
#include "foundation/KVLogger.h"

namespace app {
namespace {

// No record stays empty, while a record with missing fields is still a record: one with only a MAC
// address becomes status 0, that address and an empty device id.
std::optional<KVBoundDeviceRecord> boundRecord(const std::optional<KVBindPeripheralRecord>& record) {
  if (!record) return std::nullopt;
  return KVBoundDeviceRecord{record->bindedStatus.value_or(0), record->deviceMacAddr.value_or(""),
                             record->deviceID.value_or(""), record->dateLastSyncDate()};
}

void saveBand(KVBandInfo& band) {
  if (!band.saveToFile()) KVERR("the band configuration was not saved");
}

}  // namespace

void BandDataProfileStores::saveDeviceInfo(const KVProfileDeviceInfo& info) {
  auto band = KVBandInfo::defaultBandInfo();
  // A missing goal reads as 0, which the store ignores like any goal out of range.
  band->updateGoal(info.goalStepsCount.value_or(0));
  band->updateWearPosition(info.way);
  // The list is emptied before the profile's alarms go in, so they replace the stored ones; saving
  // the same profile twice does not double them.
  band->removeAllAlarmClock();
  for (const base::json& alarm : info.alarmClocks) band->addBandAlarmClock(AlarmClockItem::getItemFromDict(alarm));
  band->updatePhoneCallNotify(info.inComingCallNotifyTime);
  band->removeSysServiceBandDict();
  band->addDefaultAlarmClocks();
  // Saved once, after the last change, so the file gets the finished configuration.
  saveBand(*band);
}

void BandDataProfileStores::addDefaultAlarmClocksAndSave() {
  auto band = KVBandInfo::defaultBandInfo();
  band->addDefaultAlarmClocks();
  saveBand(*band);
}

KVBoundDevices BandDataProfileStores::updateServerBindList(const base::json& list) {
  auto registry = KVBindPeripheralList::defaultPeripheralList();
  registry->updateServerBindList(list);
  // The answer below is read from the registry in memory, so the caller gets the new devices even
  // when this save fails.
  if (!registry->saveToFile()) KVERR("the bound-device registry was not saved");
  return KVBoundDevices{boundRecord(registry->bandPeriphralRecord()), boundRecord(registry->scalePeriphralRecord()),
                        boundRecord(registry->watchPeriphralRecord())};
}

void BandDataProfileStores::updateBandIdentity(const std::string& deviceId, const std::string& mac,
                                               std::optional<base::Date> lastSyncDate) {
  auto band = KVBandInfo::defaultBandInfo();
  // The request brings no UUID, so an empty one is stored with the new id and address.
  band->updateDeviceIDCurrentMACIDCurrentUUID(deviceId, mac, "");
  band->updateLastSyncDate(lastSyncDate);
  // Firmware version and battery are handed over as absent, since the values held so far may
  // belong to another band.
  band->updateCurrentFirmwareV(std::nullopt);
  band->updateBatteryInfo(std::nullopt);
  saveBand(*band);
}

void BandDataProfileStores::updateWatchHasBind(bool bound) {
  KVWatchInfo::defaultWatchInfo()->updateWatchHasBind(bound);
}

std::map<std::string, std::string> BandDataProfileStores::getSysServiceBandDict() {
  return KVBandInfo::defaultBandInfo()->getSysServiceBandDict();
}

void BandDataProfileStores::removeSysServiceBandDict() { KVBandInfo::defaultBandInfo()->removeSysServiceBandDict(); }

std::string BandDataProfileStores::prettyBandFirmwareVersion() {
  return KVBandInfo::defaultBandInfo()->prettyBandFirmwareVersion();
}

void registerProfileStores() { KVProfileBandStores::registerStores(std::make_shared<BandDataProfileStores>()); }

}  // namespace app
