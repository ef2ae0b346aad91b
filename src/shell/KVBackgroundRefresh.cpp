/*
 * Uses short background wake-ups, from the system's fetch or from a band notice, to synchronise
 * the band and raise the reminders that have become due. Both paths ask for a synchronisation,
 * then register a wait that listens to the band's state signal until success or failure arrives.
 * The open waits share one numbered table, so whichever of an outcome or a time limit comes first
 * closes the wait and the other finds nothing to do. The rules for reminders and the sleep
 * preventer are computed from passed-in values, and the methods around them gather the live ones.
 */
#include "shell/KVBackgroundRefresh.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <utility>

#include "band/schedule/KVMainLogic.h"
#include "band/sync/BandLogic.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/query/KVBandDataManager.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "band/control/BandLogicBase.h"
#include "cloud/user/KVUserGoalHandler.h"
#include "cloud/user/KVUserInteractionHistory.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "shell/KVLocalNotificationRegister.h"
#include "social/ZRStat.h"

namespace {

// The hours are compared strictly, so a moment exactly on one of them lies outside the window.
constexpr int64_t kGetUpFromHour = 5;
constexpr int64_t kGetUpUntilHour = 12;
constexpr int64_t kPreventerUntilHour = 11;
constexpr int64_t kGetUpMinMinutes = 30;
constexpr int64_t kGetUpMaxMinutes = 180;
constexpr int64_t kGetUpMinSteps = 30;
// Both step limits are inclusive, which makes the range more than 8000 and fewer than 10000 steps.
constexpr int64_t kPreventerMinSteps = 8001;
constexpr int64_t kPreventerMaxSteps = 9999;
constexpr int64_t kBatteryVeryLow = 5;
constexpr int64_t kBatteryLow = 15;

// The day of `now` at `hour`:00:00; an hour outside the day rolls over from midnight.
base::Date dateAtHour(base::Date now, int64_t hour) {
  base::DateComponents c = base::Calendar::components(now);
  c.hour = static_cast<int>(hour);
  c.minute = c.second = c.millisecond = 0;
  // Going through calendar components gives wall-clock time even on a day when the clocks change.
  // The fallback counts seconds from midnight: hour 25 is 90000 seconds, which is 01:00 on the
  // next day when no clock change falls between.
  if (auto date = base::Calendar::dateFromComponents(c); date.ok()) return *date;
  return base::Calendar::startOfDay(now).dateByAddingTimeInterval(static_cast<double>(hour) * 3600);
}

// The 2 is part of how the reminder is looked up later: the sleep preventer's check asks for the
// get-up reminder with the same number, so the two must change together.
void raise(int64_t type) {
  KVLocalNotificationRegister::shareInstance().registerLocalNotificationWithRegisterTypeWithLifeCycleRemindTimes(type,
                                                                                                                 2);
}

}  // namespace

// The instance has to be owned by a shared pointer because the methods here take weak pointers to
// it; without such an owner those would be empty and the handlers would do nothing.
base::SharedInstance<KVBackgroundRefresh>& KVBackgroundRefresh::instanceSlot() {
  static auto* s = new base::SharedInstance<KVBackgroundRefresh>(
      [] { return std::shared_ptr<KVBackgroundRefresh>(new KVBackgroundRefresh); });
  return *s;
}

std::shared_ptr<KVBackgroundRefresh> KVBackgroundRefresh::shareInstance() { return instanceSlot().get(); }

base::Date KVBackgroundRefresh::getCustomDateWithHour(int64_t hour) {
  return dateAtHour(platform::Clock::current().now(), hour);
}

// ---- waiting for band states ----

uint64_t KVBackgroundRefresh::waitForStates(std::function<bool(int64_t state)> onState) {
  // The number is taken before subscribing because the handler needs it to recognise its own wait.
  // The table entry is written once the subscription call has returned, so a state delivered
  // during that call finds no entry and is ignored.
  const uint64_t wait = nextWait_++;
  std::weak_ptr<KVBackgroundRefresh> weak = weak_from_this();
  waits_[wait] = BandLogic::shareInstance()->bandStateSignal().subscribeNext(
      [weak, wait, onState = std::move(onState)](const int64_t& state) {
        auto self = weak.lock();
        if (!self || !self->waits_.count(wait)) return;
        // The callback decides when the wait is over: true closes it, false keeps it listening for
        // the next state.
        if (onState(state)) self->endWait(wait);
      });
  return wait;
}

void KVBackgroundRefresh::endWait(uint64_t wait) {
  auto found = waits_.find(wait);
  if (found == waits_.end()) return;
  // The subscription may be the one delivering now, which may end itself.
  base::Subscription ended = std::move(found->second);
  // The entry goes before the unsubscribe, so a nested call with the same number returns at the
  // check above. An unknown or already closed number does nothing.
  waits_.erase(found);
  ended.unsubscribe();
}

// ---- the background fetch ----

void KVBackgroundRefresh::refreshDataWtihBlock(FetchCompletion completion) {
  // Every fetch is answered exactly once.
  auto pending = std::make_shared<FetchCompletion>(std::move(completion));
  // Copies of this closure go to the Bluetooth, outcome and time-limit paths, and they share one
  // stored completion. The first to run takes it out before calling it, so later or nested calls
  // find it empty and return.
  auto answer = [pending](platform::ui::BackgroundFetchResult result) {
    if (!*pending) return;
    FetchCompletion completion = std::exchange(*pending, nullptr);
    completion(result);
  };
  ZRStat::logCountEventID("bgPhoneSyncStart");
  // The synchronisation is requested before Bluetooth is checked; the result matters further down,
  // where it tells whether an outcome can be expected at all.
  const bool asked = KVMainLogic::shareInstance()->appTimerRunner();
  if (!BandLogicBase::bluetoothIsOpened()) {
    platform::Console::write("[Background] fetch: Bluetooth is off");
    // The answer is handed over to run after the reminder is raised, because the system may
    // suspend the app as soon as the fetch is answered.
    pushBluetoothNotifyIfNeed([answer] { answer(platform::ui::BackgroundFetchResult::failed); });
    return;
  }
  pushBatteryNotifyIfNeed();
  if (!asked) {
    // Signed out, profile incomplete, inside the pause or no band: no outcome will come.
    platform::Console::write("[Background] fetch: no synchronisation was asked for");
    answer(platform::ui::BackgroundFetchResult::noData);
    return;
  }
  std::weak_ptr<KVBackgroundRefresh> weak = weak_from_this();
  const uint64_t wait = waitForStates([weak, answer](int64_t state) {
    auto self = weak.lock();
    if (!self) return true;
    // Runs for each state that arrives, not just the outcomes, so the sleep preventer stops as
    // soon as its reason has gone.
    self->sleepPreventerCheck();
    if (state == kBandStateSyncFailed) {
      platform::Console::write("[Background] fetch: synchronisation failed");
      answer(platform::ui::BackgroundFetchResult::failed);
      return true;
    }
    if (state == kBandStateSyncSucceeded) {
      ZRStat::logCountEventID("bgPhone2BandSyncSuccess");
      platform::Console::write("[Background] fetch: synchronisation succeeded");
      // The reminders come before the answer, since nothing is certain to run once the system has
      // been told the fetch is done.
      self->push10000stepsNotifyIfNeed();
      self->pushReachGoalNotifyIfNeed();
      self->pushGetUpNotifyIfNeed();
      answer(platform::ui::BackgroundFetchResult::newData);
      return true;
    }
    return false;
  });
  // The timer is not cancelled when an outcome arrives; it looks for the wait's number instead and
  // leaves if the wait is closed. Otherwise it closes the wait first, so a late outcome raises no
  // reminders for this fetch.
  platform::mainQueue().after(kFetchOutcomeLimit, [weak, wait, answer] {
    auto self = weak.lock();
    if (!self || !self->waits_.count(wait)) return;
    platform::Console::write("[Background] fetch: no synchronisation outcome in time");
    self->endWait(wait);
    answer(platform::ui::BackgroundFetchResult::failed);
  });
}

void KVBackgroundRefresh::sleepPreventerCheck() {
  if (!isNeedSleepPreventer()) endSleepPreventer();
}

// ---- the band's notices ----

void KVBackgroundRefresh::receiveNotifyValueByUUID(const base::Bytes& value, const platform::ble::Uuid& uuid) {
  std::string text = uuid.toString();
  // Upper-casing lets the comparison match whichever case the identifier is printed in. The
  // unsigned parameter matters because toupper is undefined for negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  if (text != "FF03" || value.size() != 1) return;
  // The scheduler and the reminders are the main thread's.
  std::weak_ptr<KVBackgroundRefresh> weak = weak_from_this();
  // The byte is copied out because the value is a reference that may no longer be valid when the
  // main queue runs the block.
  const uint8_t byte = value[0];
  auto handle = [weak, byte, uuid] {
    if (auto self = weak.lock()) self->handleNotice(byte, uuid);
  };
  if (platform::isMainThread()) {
    handle();
  } else {
    platform::mainQueue().async(handle);
  }
}

// Each notice opens its own wait, so two notices that arrive before one outcome are both served by
// it, each with the reminders its byte selects.
void KVBackgroundRefresh::handleNotice(uint8_t byte, const platform::ble::Uuid& uuid) {
  KVMainLogic::shareInstance()->syncDataWithForce(false);
  std::weak_ptr<KVBackgroundRefresh> weak = weak_from_this();
  // A request held by the pause starts nothing: the next outcome answers it.
  waitForStates([weak, byte, uuid](int64_t state) {
    auto self = weak.lock();
    if (!self) return true;
    if (state == kBandStateSyncFailed) {
      // The retry enters through the receiving method again, which asks for a new synchronisation
      // and opens a new wait; the present one ends by returning true.
      platform::mainQueue().after(kRetryDelay, [weak, byte, uuid] {
        if (auto retrying = weak.lock()) retrying->receiveNotifyValueByUUID({byte}, uuid);
      });
      // Reaching the limit stops the sleep preventer, not the retry, which has already been
      // scheduled above.
      if (self->tryTimes_ == kPreventerTryTimes) self->endSleepPreventer();
      ++self->tryTimes_;
      return true;
    }
    if (state == kBandStateSyncSucceeded) {
      if (byte == kNoticeTenThousandSteps) {
        self->push10000stepsNotifyIfNeed();
      } else if (byte == kNoticeGetUp) {
        self->pushGetUpNotifyIfNeed();
      } else {
        self->pushReachGoalNotifyIfNeed();
        self->push10000stepsNotifyIfNeed();
      }
      // Success ends the preventer outright here, whereas the fetch path ends it when its rule no
      // longer holds.
      self->endSleepPreventer();
      return true;
    }
    return false;
  });
}

// ---- the reminders ----

bool KVBackgroundRefresh::getUpRuleHolds(base::Date now, int64_t steps, int64_t sleepStop,
                                         bool synchronisedSinceSleep) {
  // sleepStop counts minutes from midnight. Waking at 07:00 is 420, so at 08:00 (480) the
  // difference is 60 and the rule holds with at least 31 steps and no synchronisation since. At
  // 07:30:59 the difference is cut to 30 and fails; 07:31 is the first moment that passes, and
  // 10:00, at 180, is already too late.
  const bool window = now > dateAtHour(now, kGetUpFromHour) && now < dateAtHour(now, kGetUpUntilHour);
  const double sinceMidnight = now.timeIntervalSinceDate(base::Calendar::startOfDay(now)) / 60;
  const double sinceSleep = std::trunc(sinceMidnight - static_cast<double>(sleepStop));
  return sinceSleep > kGetUpMinMinutes && sinceSleep < kGetUpMaxMinutes && window && steps > kGetUpMinSteps &&
         !synchronisedSinceSleep;
}

void KVBackgroundRefresh::pushGetUpNotifyIfNeed() {
  const base::Date now = platform::Clock::current().now();
  auto day = KVBandDataModel::modelOfDate(base::Calendar::startOfDay(now));
  if (!day.ok()) {
    KVLogger::err("[Background] get-up check: " + day.error().message);
    return;
  }
  // A successful read can still bring no day, or a day without a band summary; both mean there is
  // nothing to judge and are not logged as errors.
  if (!day.value() || !day.value()->summaryOfBand) {
    KVLogger::dbg("[Background] get-up check: no summary today");
    return;
  }
  const KVBandSummary& summary = *day.value()->summaryOfBand;
  // Worked out again for the log line alone; the rule computes its own difference, so a change to
  // the formula belongs in both places.
  const int64_t minutes = static_cast<int64_t>(std::trunc(
      now.timeIntervalSinceDate(base::Calendar::startOfDay(now)) / 60 - static_cast<double>(summary.sleepStop)));
  // The history is keyed by the sleep stop minute as text, so a stop at 420 is looked up under
  // "420".
  const bool synced = KVUserInteractionHistory::shareInstance().boolForKey(std::to_string(summary.sleepStop));
  if (getUpRuleHolds(now, summary.stepTotalCount, summary.sleepStop, synced)) raise(kLocalNotificationGetUp);
  KVLogger::dbgWithFormat(
      "now = %@,steps = %ld,timeIntervalBetweenSleep = %ld,sleepstop = %ld,isUserHasSyncSinceLastSleepStage = %ld",
      base::Calendar::format(now, "yyyy-MM-dd HH:mm:ss"), static_cast<long>(summary.stepTotalCount),
      static_cast<long>(minutes), static_cast<long>(summary.sleepStop), static_cast<long>(synced));
}

void KVBackgroundRefresh::pushReachGoalNotifyIfNeed() {
  const int64_t steps = KVBandDataManager::shared()->stepsToday();
  if (steps > KVUserGoalHandler::stepGoalOnDate(platform::Clock::current().now())) {
    raise(kLocalNotificationStepsAchieveGoal);
  }
}

void KVBackgroundRefresh::push10000stepsNotifyIfNeed() {
  if (KVBandDataManager::shared()->stepsToday() > kTenThousandSteps) raise(kLocalNotificationStepsAchieveTenThousand);
}

// Charging or missing battery data gives no reminder. Otherwise levels 0 to 4 give the lower
// notice and 5 to 15 the higher one, both ends included; 16 and above or a negative level give
// none.
std::optional<int64_t> KVBackgroundRefresh::batteryNoticeType(const std::optional<BandBatteryInfo>& battery) {
  if (!battery || battery->batteryStatus() == BandBatteryInfo::kStatusCharging) return std::nullopt;
  const int64_t level = battery->batteryLevel();
  if (level >= 0 && level < kBatteryVeryLow) return kLocalNotificationPowerLessThanFive;
  if (level >= kBatteryVeryLow && level <= kBatteryLow) return kLocalNotificationPowerLessThanFifteen;
  return std::nullopt;
}

void KVBackgroundRefresh::pushBatteryNotifyIfNeed() {
  BandLogicBase::bandQueue()->async([] {
    auto band = BandLogic::shareInstance();
    // Leaving here keeps a stored level from raising a reminder while no band is connected.
    if (!band->isConnectedBand()) return;
    band->setupLogic()->readBatteryWithNeedNotify(true);
    if (auto type = batteryNoticeType(KVBandInfo::defaultBandInfo()->currentBatteryInfo())) raise(*type);
  });
}

void KVBackgroundRefresh::pushBluetoothNotifyIfNeed(std::function<void()> then) {
  // The wait for the band's confirmation is refused on the main thread.
  BandLogicBase::bandQueue()->async([then = std::move(then)] {
    // The answer selects which of the two Bluetooth reminders is raised. Raising it and calling
    // the continuation both go back to the main queue, in that order.
    const bool confirmed = BandLogic::shareInstance()->setupLogic()->waitPhoneCallSubscribeNotify();
    platform::mainQueue().async([confirmed, then] {
      raise(confirmed ? kLocalNotificationBluetoothClosedCallReminder : kLocalNotificationBluetoothClosed);
      if (then) then();
    });
  });
}

// ---- the sleep preventer ----

bool KVBackgroundRefresh::sleepPreventerRuleHolds(base::Date now, bool getUpRegistered, int64_t stepsToday) {
  const bool beforeGetUp =
      now > dateAtHour(now, kGetUpFromHour) && now < dateAtHour(now, kPreventerUntilHour) && !getUpRegistered;
  return beforeGetUp || (stepsToday >= kPreventerMinSteps && stepsToday <= kPreventerMaxSteps);
}

bool KVBackgroundRefresh::isNeedSleepPreventer() {
  const bool getUpRegistered =
      KVLocalNotificationRegister::shareInstance().localNotificationDidRegisterdWithTypeWithLifeCycleRemindTimes(
          kLocalNotificationGetUp, 2);
  return sleepPreventerRuleHolds(platform::Clock::current().now(), getUpRegistered,
                                 KVBandDataManager::shared()->stepsToday());
}

void KVBackgroundRefresh::startSleepPreventer() {
  // Created on the first start and kept after a stop, so later starts reuse the same object.
  if (!deepSleepPreventer_) deepSleepPreventer_ = std::make_unique<shell::DeepSleepPreventer>();
  deepSleepPreventer_->start();
  KVMainLogic::shareInstance()->startBackgroundAutoSyn();
}

void KVBackgroundRefresh::endSleepPreventer() {
  // Callers end the preventer without knowing whether it was ever started, hence the check for
  // null.
  if (deepSleepPreventer_) deepSleepPreventer_->stop();
}
