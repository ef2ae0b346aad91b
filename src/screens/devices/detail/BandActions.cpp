/*
 * Carries out three band actions, each of which tests the connection and then queues its write, so
 * the caller does not wait for the band. They differ in what is kept: findBand holds a timed lock,
 * setWearPosition stores the choice before writing it, and toggleBroadcast stores the new state
 * after the band accepted it.
 */
#include "screens/devices/detail/BandActions.h"

#include "band/control/BandLogicBase.h"
#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Localization.h"
#include "ble/core/BLEQueueManager.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "ui/hud/ZRProgressHUD.h"

namespace screens::devices::detail {

void BandActions::findBand(FindSteps steps) {
  if (*finding_ || !BandLogic::shareInstance()->isConnectedBand()) return;
  *finding_ = true;
  if (steps.started) steps.started();
  BLEQueueManager::getQueueWithName("queue.band.vibrate")->async([vibrated = std::move(steps.vibrated)] {
    BandLogic::shareInstance()->setupLogic()->vibrateConnectedBand();
    platform::mainQueue().async([vibrated] {
      if (vibrated) vibrated();
    });
  });
  // The lock ends by time and not with the write, so unlocked can run before vibrated when the
  // queue is slow. The closure holds the shared flag and not this, so it may outlive the object.
  platform::mainQueue().after(kFindBandLock, [finding = finding_, unlocked = std::move(steps.unlocked)] {
    *finding = false;
    if (unlocked) unlocked();
  });
}

void BandActions::setWearPosition(const std::string& position) {
  if (position != kHand && position != kNecklace) return;
  auto info = KVBandInfo::defaultBandInfo();
  info->updateWearPosition(position);
  // Position and flag go into the same save, so a choice made without a connected band stays
  // marked as waiting.
  info->updateNendWriteBandWearPosition(true);
  if (!info->saveToFile()) KVERR("the band store was not saved");
  if (!BandLogic::shareInstance()->isConnectedBand()) return;
  // A refused write keeps the flag: the set-up after the next
  // synchronisation writes the position.
  const int64_t value = position == kHand ? 0 : 1;
  BandLogicBase::bandQueue()->async([value] {
    if (!BandLogic::shareInstance()->setupLogic()->writeWearPosition(value)) return;
    auto store = KVBandInfo::defaultBandInfo();
    store->updateNendWriteBandWearPosition(false);
    if (!store->saveToFile()) KVERR("the band store was not saved");
  });
}

void BandActions::toggleBroadcast() {
  if (!BandLogic::shareInstance()->isConnectedBand()) return;
  const bool advertising = platform::Preferences::standard().boolForKey(kBroadcastStateKey);
  BandLogicBase::bandQueue()->async([advertising] {
    const bool now = !advertising;
    // A refused switch ends here with the preference untouched, so the next toggle asks for the
    // same state again: stored off, on refused, then on once more.
    if (!BandLogic::shareInstance()->setupLogic()->enableBroadcastDuringConnected(now)) return;
    auto& defaults = platform::Preferences::standard();
    (void)defaults.setObjectForKey(now, kBroadcastStateKey);
    (void)defaults.synchronize();
    platform::mainQueue().async([now] {
      ZRProgressHUD::showWithStatus(
          base::localized(now ? "lab_item_group_BLE_Broadcast_enable" : "lab_item_group_BLE_Broadcast_disable"));
    });
  });
}

}  // namespace screens::devices::detail
