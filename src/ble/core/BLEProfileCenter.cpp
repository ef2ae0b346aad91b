/*
 * Resolves the service and characteristic a task needs and copies a profile's fill into the task.
 * A lookup goes from the send data to its peripheral record, then to the discovered services, and
 * stores what it finds back in the send data. applyFillWith sets the options first and resolves
 * afterwards, so a refused task may already be partly filled. Messages go through a LookupVoice;
 * the shorter entry points use one that writes to the error log.
 */
#include "ble/core/BLEProfileCenter.h"

#include "base/Format.h"
#include "ble/core/BLEManifest.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLESendData.h"
#include "ble/profile/GattFill.h"
#include "foundation/KVLogger.h"
#include "platform/ble/Gatt.h"
#include "platform/ble/Peripheral.h"

using platform::ble::Uuid;

bool BLEProfileCenter::fillSendDataWithManifest(BLESendData*, BLEManifest*) {
  KVLOG("please use sub-class profile center.");
  return false;
}

namespace {

void logError(const std::string& line) { KVERR(line); }
bool errorsTaken() { return KVLogger::takes(KVLogLevelErr); }

// Does not name each service looked at, and builds its text just when the logger takes error
// lines.
constexpr BLEProfileCenter::LookupVoice kLogVoice{logError, false, errorsTaken};

}  // namespace

bool BLEProfileCenter::findService(BLESendData& sd, const Uuid& service, LookupVoice voice) {
  auto record = sd.pInfo();
  auto peripheral = record ? record->peripheral() : nullptr;
  std::vector<std::shared_ptr<platform::ble::Service>> services;
  // A missing record or peripheral leaves the list empty, so the lookup fails in the ordinary way
  // and reports "()" as the services.
  if (peripheral) services = peripheral->services();
  const bool heard = voice.heard();
  for (const auto& s : services) {
    if (voice.nameEachService && heard) voice.say(base::stringWithFormat("service uuid %@", s->uuid().toString()));
    // The first match wins. When nothing matches, the service stored earlier in the send data
    // stays as it was.
    if (s->uuid() == service) {
      sd.setService(s);
      return true;
    }
  }
  if (!heard) return false;
  std::string all = "(";
  for (size_t i = 0; i < services.size(); ++i) all += (i ? ", " : "") + services[i]->uuid().toString();
  all += ")";
  voice.say(base::stringWithFormat("error ! not find service:%@ \nall services: %@", service.toString(), all));
  return false;
}

bool BLEProfileCenter::findCharacteristic(BLESendData& sd, const Uuid& service, const Uuid& characteristic,
                                          LookupVoice voice) {
  // A missing service has already been reported by findService, so no second message follows. On
  // success sd.service() is the service just found, which the next step relies on.
  if (!findService(sd, service, voice)) return false;
  if (auto c = sd.service()->characteristic(characteristic)) {
    sd.setCharacteristic(c);
    return true;
  }
  if (!voice.heard()) return false;
  voice.say(base::stringWithFormat("error ! not find service:%@, character:%@ ", service.toString(),
                                   characteristic.toString()));
  return false;
}

bool BLEProfileCenter::getServiceToWithServiceUUID(BLESendData& sd, const Uuid& service) {
  return findService(sd, service, kLogVoice);
}

bool BLEProfileCenter::getCharacteristicToWithServiceIDCharacterID(BLESendData& sd, const Uuid& service,
                                                                   const Uuid& characteristic) {
  return findCharacteristic(sd, service, characteristic, kLogVoice);
}

bool BLEProfileCenter::applyFill(const GattFill& fill, BLESendData& sd, BLEManifest& mf) {
  return applyFillWith(fill, sd, mf, kLogVoice, false);
}

bool BLEProfileCenter::applyFillWith(const GattFill& fill, BLESendData& sd, BLEManifest& mf, LookupVoice voice,
                                     bool resolved) {
  // An empty field means the profile has nothing to say, and the task keeps the value it had.
  if (!fill.notifyValueType.empty()) sd.setValueForKey(fill.notifyValueType, kNotifyValueType);
  if (!fill.notifyCompareType.empty()) sd.setValueForKey(fill.notifyCompareType, kNotifyCompareType);
  if (!fill.watchCharacterStr.empty()) sd.setValueForKey(fill.watchCharacterStr, kWatchCharacterStr);
  if (!fill.notifyType.empty()) mf.setAnotifyType(fill.notifyType);
  // Success and failure codes are replaced together or not at all.
  if (fill.codes) {
    mf.setNotifySuccess(fill.codes->success);
    mf.setNotifyFail(fill.codes->failure);
  }
  if (!fill.data.empty()) sd.setDataValue(fill.data);
  switch (fill.operation) {
    case GattOperation::discoverServices:
      sd.setValueForKey(fill.uuids, kUUIDs);
      return true;
    case GattOperation::discoverCharacteristics:
      sd.setValueForKey(fill.uuids, kUUIDs);
      // Needs the service even when `resolved` is true, because this case returns before that flag
      // is tested.
      return fill.service && findService(sd, *fill.service, voice);
    case GattOperation::watch:
      return true;
    default:
      break;
  }
  // Trusts the caller to have stored the characteristic. The step for a data characteristic is
  // skipped as well, so kCBCharacteristisc is not set here.
  if (resolved) return true;
  if (!fill.service || !fill.characteristic) return false;
  // The order matters: both lookups store into the same characteristic slot. The data
  // characteristic is found first and saved under its key, then the last lookup overwrites the
  // slot with the main one.
  if (fill.dataCharacteristic) {
    if (!findCharacteristic(sd, *fill.service, *fill.dataCharacteristic, voice)) return false;
    sd.setValueForKey(sd.characteristic(), kCBCharacteristisc);
  }
  return findCharacteristic(sd, *fill.service, *fill.characteristic, voice);
}
