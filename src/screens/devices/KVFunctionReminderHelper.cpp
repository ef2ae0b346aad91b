/*
 * Keeps the stored call-reminder text and the band's setting in step. A new choice is stored at
 * once on the calling thread, while the band is written later on its queue, and the result of that
 * write sets or clears the pending mark. For the opposite check, the stored text is turned into
 * the band's key form and compared with what the band returns.
 */
#include "screens/devices/KVFunctionReminderHelper.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "band/sync/BandLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "ble/core/BLEQueueManager.h"
#include "energy/TLEnergyEventManager.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"

namespace {

constexpr const char* kReminderBandQueue = "queue.band";
constexpr const char* kCallReminderEvent = "1100001";

}  // namespace

int64_t KVFunctionReminderHelper::integerValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    // Past the range the reading stops at the extreme, as the platform's does.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) {
      return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

std::string KVFunctionReminderHelper::phoneCallNotifyKey(const std::string& stored) {
  const int64_t value = integerValue(stored);
  const unsigned enabled = value == -1 ? 0 : 1;
  const long delay = value == -1 ? 0 : static_cast<long>(value);
  char key[40];
  // The widths are minimums, not limits: 10 gives "010a", but 300 gives "0112c".
  std::snprintf(key, sizeof key, "%02x%02lx", enabled, static_cast<unsigned long>(delay));
  return key;
}

void KVFunctionReminderHelper::syncPhoneCallNotifyEnabledTime(bool enabled, int64_t time) {
  if (time == -1) time = kDefaultDelay;
  auto store = KVBandInfo::defaultBandInfo();
  auto logic = BandLogic::shareInstance();
  if (logic->isConnectedBand()) {
    // Off is 0 for the band but -1 in the store: disabling with a time of 10 writes 0 and stores
    // "-1".
    const int64_t written = enabled ? time : 0;
    BLEQueueManager::getQueueWithName(kReminderBandQueue)->async([logic, store, written] {
      const bool ok = logic->setupLogic()->writePhoneCallNotifyWithTime(written);
      // The stored choice is kept when the write fails; only the mark records that the band lacks
      // it.
      store->updateNendWriteBandPhoneCallNotify(!ok);
      store->saveToFile();
    });
  } else {
    store->updateNendWriteBandPhoneCallNotify(true);
  }
  store->updatePhoneCallNotify(base::stringWithFormat("%ld", static_cast<long>(enabled ? time : -1)));
  store->saveToFile();
}

void KVFunctionReminderHelper::savePhoneCallProfile(bool confirmed) {
  auto store = KVBandInfo::defaultBandInfo();
  if (confirmed) {
    TLEnergyEventManager::eventFinished(kCallReminderEvent);
    store->updatePhoneCallNotify(store->getPhoneCallNotify());
  } else {
    store->updatePhoneCallNotify(std::string("-1"));
  }
  store->saveToFile();
}

bool KVFunctionReminderHelper::isPhoneCallSettingNeedReWrite() {
  const std::string stored = KVBandInfo::defaultBandInfo()->getPhoneCallNotify();
  KVLOG(base::stringWithFormat("%@, %ld", stored, static_cast<long>(integerValue(stored))));
  const std::string band = BandLogic::shareInstance()->setupLogic()->readPhoneCallNotifyValue();
  KVLOG(base::stringWithFormat("phone call notify: %@", band));
  // A stored "10" against a band value of "010a" needs no rewrite; a text never set gives "0100",
  // which differs from an off band's "0000".
  return phoneCallNotifyKey(stored) != band;
}

bool KVFunctionReminderHelper::waitPhoneCallSubscribeNotify() {
  return BandLogic::shareInstance()->setupLogic()->waitPhoneCallSubscribeNotify();
}

int64_t KVFunctionReminderHelper::shownCallDelay() {
  const int64_t delay = integerValue(KVBandInfo::defaultBandInfo()->getPhoneCallNotify());
  return delay > 0 ? delay : kDefaultDelay;
}
