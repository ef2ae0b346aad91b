/*
 * Unbinds the stored band in a fixed order: the cloud first, then the band itself if it is
 * connected, then the local records. The cloud's answer arrives in a callback, and a refusal ends
 * the run with the local state untouched. Once the cloud agrees, doLocalUnbind notes the band as
 * unbound and clears the band store, and success is reported. Both reports clear the busy flag
 * before calling the delegate, so a new run can start from the callback.
 */
#include "band/unbind/BandUnbindLogic.h"

#include <utility>

#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/network/BandNetworkTask.h"
#include "base/Format.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLEHospital.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

std::shared_ptr<BandUnbindLogic> BandUnbindLogic::initWithDelegate(std::weak_ptr<BandUnbindDelegate> delegate) {
  return std::shared_ptr<BandUnbindLogic>(new BandUnbindLogic(std::move(delegate)));
}

BandUnbindLogic::BandUnbindLogic(std::weak_ptr<BandUnbindDelegate> delegate) : delegate_(std::move(delegate)) {}

BandUnbindLogic::~BandUnbindLogic() = default;

void BandUnbindLogic::startUnbindWithConnect(bool connected) {
  if (isWorkingOn()) return;
  setIsWorkingOn(true);
  KVLOG(base::stringWithFormat("[Band Unbind] start, band connected: %d", connected ? 1 : 0));
  std::weak_ptr<BandUnbindLogic> weak = std::static_pointer_cast<BandUnbindLogic>(shared_from_this());
  callServerToUnbindBand([weak, connected](bool success) {
    // If the object is gone when the cloud answers, nothing is changed locally and nothing is
    // reported.
    auto self = weak.lock();
    if (!self) return;
    if (!success) {
      KVERR("[Band Unbind] the cloud refused the unbind; the band stays bound");
      self->sendError(kBandUnbindCloudFailed);
      return;
    }
    // Without a link there is nothing to write or wait for, so the local part runs directly in the
    // cloud's callback.
    if (!connected) {
      self->doLocalUnbind();
      self->sendSuccess();
      return;
    }
    // The write and the pause both block, hence the band queue. The strong capture keeps the
    // object alive until it has reported.
    bandQueue()->async([self] {
      (void)runBandTask(bandTask("write.unbind"));  // a band out of reach is unbound all the same
      // The pause lies between the write and doLocalUnbind, so the band stays registered with the
      // hospital for that time after the command.
      platform::Clock::current().sleepFor(kForgetPauseSeconds);
      self->doLocalUnbind();
      self->sendSuccess();
    });
  });
}

void BandUnbindLogic::callServerToUnbindBand(std::function<void(bool)> done) {
  auto info = KVBandInfo::defaultBandInfo();
  BandNetworkTask().doUnbindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceCompeletion(
      info->currentPeripheralMACID(), info->currentPeripheralDeviceID(), KVBindPeripheralRecord::kTypeBand,
      KVBindPeripheralRecord::kSourceBand,
      [done = std::move(done)](bool success, const std::optional<std::string>&, const base::json&, int64_t code) {
        // The code goes no further than this log; the caller learns only success or failure and
        // reports kBandUnbindCloudFailed.
        if (!success) KVERR(base::stringWithFormat("[Band Unbind] cloud unbind failed with code %d", code));
        done(success);
      });
}

// Takes the band's identity and last sync date from the band store, so it must run before that
// store is cleared. The bind date is set to the time of unbinding, not to when the band was bound.
KVBindPeripheralRecord BandUnbindLogic::unboundRecordOfStoredBand(double now) {
  auto info = KVBandInfo::defaultBandInfo();
  KVBindPeripheralRecord record;
  record.source = KVBindPeripheralRecord::kSourceBand;
  record.type = KVBindPeripheralRecord::kTypeBand;
  record.deviceID = info->currentPeripheralDeviceID();
  record.deviceMacAddr = info->currentPeripheralMACID();
  record.bindedDate = now;
  record.bindedStatus = KVBindPeripheralRecord::kStatusUnbound;
  record.updateDate = now;
  // Without a stored date the record falls back on its bind time when read.
  auto last = info->lastSyncDate();
  record.lastSyncDate = last ? last->timeIntervalSince1970() : 0;
  return record;
}

void BandUnbindLogic::doLocalUnbind() {
  auto hospital = BLEHospital::defaultInstance();
  if (auto room = hospital->curORWithType("orBand")) hospital->unRegisterOR(room);

  // Read before the band store forgets the band.
  const double now = platform::Clock::current().now().timeIntervalSince1970();
  auto registry = KVBindPeripheralList::defaultPeripheralList();
  // The registry entry is added and saved before the store is emptied. A failed save is only
  // logged, here and below, and the unbind still goes on to report success.
  registry->addPeripheralRecord(unboundRecordOfStoredBand(now));
  if (!registry->saveToFile()) KVERR("[Band Unbind] the bound-device registry could not be saved");

  auto info = KVBandInfo::defaultBandInfo();
  info->updateDeviceIDCurrentMACIDCurrentUUID("", "", "");
  info->updateCurrentFirmwareV(std::nullopt);
  info->updateBatteryInfo(std::nullopt);
  info->updateLastSyncDate(std::nullopt);
  if (!info->saveToFile()) KVERR("[Band Unbind] the band store could not be saved");
}

void BandUnbindLogic::sendError(int64_t code) {
  setIsWorkingOn(false);
  if (auto delegate = delegate_.lock()) delegate->BandUnbindLogicUnbindFailedWithError(*this, code);
}

void BandUnbindLogic::sendSuccess() {
  setIsWorkingOn(false);
  if (auto delegate = delegate_.lock()) delegate->BandUnbindLogicUnbindSuccess(*this);
}
