/*
 * Prepares a scale task for sending by putting a peripheral record, a characteristic and the
 * command bytes on its send data. Control runs through fillSendDataWithManifest(): the room is
 * checked first, then the record is found, because the lookups search that record, and last the
 * bytes are laid out by ScaleCommand and applied. The static lookups use the same console voice
 * and can be called on their own.
 */
#include "ble/scale/BLESProfileCenter.h"

#include <optional>
#include <string>
#include <utility>

#include "base/Format.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEManifest.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLESendData.h"
#include "ble/profile/BandUserInfo.h"
#include "ble/profile/GattFill.h"
#include "ble/profile/ScaleCommand.h"
#include "ble/profile/ScaleGatt.h"
#include "ble/scale/BLEORScale.h"
#include "platform/Console.h"
#include "platform/ble/Gatt.h"
#include "platform/ble/Peripheral.h"

using platform::ble::Uuid;

namespace {

// Has to equal what BLEORScale::operatingRoomType() returns. It is used both to reject tasks for
// another room and to find the registered room.
constexpr const char* kScaleRoomType = "orScale";

void console(const std::string& line) { platform::Console::write(line); }

// The scale's lookups speak to the console only, naming each service seen.
constexpr BLEProfileCenter::LookupVoice kConsoleVoice{console, true, platform::Console::takesLines};

// The writes whose characteristic is looked up before their bytes are laid
// out: a scale without it refuses them whatever the arguments.
std::optional<std::pair<Uuid, Uuid>> lookedUpFirst(const std::string& action) {
  if (action == ScaleAction::kWriteCurrentTime) {
    return std::pair{ScaleGatt::kBodyCompositionService, ScaleGatt::kCurrentTime};
  }
  if (action == ScaleAction::kWriteLEParam)
    return std::pair{ScaleGatt::kVendorService, ScaleGatt::kConnectionParameters};
  if (action == ScaleAction::kWriteTest) return std::pair{ScaleGatt::kVendorService, ScaleGatt::kTestSwitch};
  // Shares its characteristic with the clock write. It has to be listed here because the read
  // returns before ScaleCommand is asked, so no later step would find its characteristic.
  if (action == BLESProfileCenter::kReadCurrentTime) {
    return std::pair{ScaleGatt::kBodyCompositionService, ScaleGatt::kCurrentTime};
  }
  return std::nullopt;
}

}  // namespace

// Returns false at the first step that fails. What earlier steps stored on the send data, such as
// a record borrowed from the room, stays there.
bool BLESProfileCenter::fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) {
  if (!sd || !mf) return false;
  if (mf->roomType() != kScaleRoomType) {
    console("error ,nbprofile wrong room !!");
    return false;
  }
  // A record already on the send data wins over the room's. Without a registered room the record
  // stays missing and the next test reports it.
  if (!sd->pInfo()) {
    if (auto room = getCurrentScaleRoom()) sd->setPInfo(room->pinfo());
  }
  if (!sd->pInfo()) {
    console("sd.pInfo is nil!!!!!!!");
    return false;
  }
  const std::string action = mf->actionType();
  const auto first = lookedUpFirst(action);
  // The lookup also stores the service and the characteristic on the send data, which is all a
  // read needs.
  if (first && !getCharacteristicToWithServiceIDCharacterID(*sd, first->first, first->second)) return false;
  if (action == kReadCurrentTime) return true;

  ScaleCommandArgs args;
  args.intValue = sd->intValue();
  args.dateValue = sd->dateValue();
  args.dataValue = sd->dataValue();
  args.arrayValue = sd->arrayValue();
  // The history commands carry the user id of the object given, else 0.
  if (auto user = sd->objValueAs<BandUserInfo>()) args.uid = static_cast<uint32_t>(user->uid());
  // An action ScaleCommand cannot fill, or arguments it rejects, come back as an error whose
  // message goes to the console.
  auto fill = ScaleCommand::fill(action, args);
  if (!fill) {
    console(fill.error().message);
    return false;
  }
  // The last argument tells whether the characteristic was already looked up above: true for
  // kWriteTest, false for an action lookedUpFirst() does not list.
  return applyFillWith(*fill, *sd, *mf, kConsoleVoice, first.has_value());
}

bool BLESProfileCenter::getServiceToWithServiceUUID(BLESendData& sd, const Uuid& service) {
  return findService(sd, service, kConsoleVoice);
}

bool BLESProfileCenter::getCharacteristicToWithServiceIDCharacterID(BLESendData& sd, const Uuid& service,
                                                                    const Uuid& characteristic) {
  return findCharacteristic(sd, service, characteristic, kConsoleVoice);
}

std::vector<Uuid> BLESProfileCenter::getScaleServiceCharateristiscUUIDs() {
  return ScaleGatt::bodyCompositionCharacteristics();
}

std::vector<Uuid> BLESProfileCenter::getDeviceServiceCharateristiscUUIDs() {
  return ScaleGatt::deviceInformationCharacteristics();
}

std::vector<Uuid> BLESProfileCenter::getFWServiceCharateristiscUUIDs() { return ScaleGatt::vendorCharacteristics(); }

std::shared_ptr<BLEORScale> BLESProfileCenter::getCurrentScaleRoom() {
  // The cast gives null both when no room is registered and when the registered one is of another
  // class.
  return std::dynamic_pointer_cast<BLEORScale>(BLEHospital::defaultInstance()->curORWithType(kScaleRoomType));
}
