/*
 * Turns a band task into something the band can be sent. The manifest's room type is checked, a
 * peripheral record is settled, the send data's values are gathered into one argument set, and
 * what the command codec answers for the action is applied to the send data and the manifest. A
 * step that fails answers false before the later ones run.
 */
#include "ble/band/BLEBProfileCenter.h"

#include <memory>

#include "ble/band/BLEORBand.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEManifest.h"
#include "ble/core/BLESendData.h"
#include "ble/profile/AlarmClockItem.h"
#include "ble/profile/BandCommand.h"
#include "ble/profile/BandUserInfo.h"
#include "foundation/KVLogger.h"

bool BLEBProfileCenter::fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) {
  if (!sd || !mf) return false;
  if (mf->roomType() != "orBand") {
    KVERR("error ,nbprofile wrong room !!");
    return false;
  }
  auto room = getCurrentBandRoom();
  // The task's own record wins; the room's is only a fallback for a task that carries none.
  if (!sd->pInfo() && room) sd->setPInfo(room->pinfo());
  if (!sd->pInfo()) {
    KVLOG("sd.pInfo is nil!!!!!!!");
    return false;
  }
  BandDeviceInfo info;
  if (room) info = room->deviceInfo();
  auto alarm = sd->objValueAs<AlarmClockItem>();
  auto user = sd->objValueAs<BandUserInfo>();

  BandCommandArgs args;
  args.intValue = sd->intValue();
  args.boolValue = sd->boolValue();
  args.strValue = sd->strValue();
  args.dateValue = sd->dateValue();
  args.dataValue = sd->dataValue();
  // The arguments hold raw pointers to alarm, user and info, so these locals must stay alive until
  // the fill call below has returned.
  args.alarm = alarm.get();
  args.userInfo = user.get();
  args.forceClear = sd->boolForKey(kForceClear).value_or(false);
  args.forcePair = sd->boolForKey(kForcePair).value_or(false);
  args.notifyType = mf->anotifyType();
  // Model-dependent commands need a parsed record; an empty one counts as none.
  args.deviceInfo = room && info.bandType() != 0 ? &info : nullptr;

  auto fill = BandCommand::fill(mf->actionType(), args);
  if (!fill) {
    KVERR(fill.error().message);
    return false;
  }
  return applyFill(*fill, *sd, *mf);
}

std::shared_ptr<BLEORBand> BLEBProfileCenter::getCurrentBandRoom() {
  return std::dynamic_pointer_cast<BLEORBand>(BLEHospital::defaultInstance()->curORWithType("orBand"));
}
