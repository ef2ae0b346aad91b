/*
 * Accepts the four centre actions and refuses any other. Only a scan needs data filled in: its
 * peripheral type is turned into the list of services to look for.
 */
#include "ble/core/BLECTProfileCenter.h"

#include <vector>

#include "ble/core/BLEManifest.h"
#include "ble/core/BLESendData.h"
#include "platform/Console.h"

using platform::ble::Uuid;

bool BLECTProfileCenter::fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) {
  if (!sd || !mf) {
    platform::Console::write("[ProfileCenter] ,sd or mf is nill !!");
    return false;
  }
  const std::string action = mf->actionType();
  if (action == "center.scan") {
    auto type = sd->stringForKey(kPeripheralType);
    // Stays empty for "pAll" and "pShoes", and is stored even then. A missing type equals none of
    // the names, so the scan is refused.
    std::vector<Uuid> services;
    if (type == std::optional<std::string>("pBand")) {
      services = {Uuid::fromShort(0xFEE0), Uuid::fromShort(0xFEE1)};
    } else if (type == std::optional<std::string>("pScale")) {
      services = {Uuid::fromShort(0x181B)};
    } else if (type != std::optional<std::string>("pAll") && type != std::optional<std::string>("pShoes")) {
      return false;
    }
    sd->setValueForKey(services, kServiceUUIDs);
    return true;
  }
  return action == "center.cancelscan" || action == "center.connect" || action == "center.disconnect";
}
