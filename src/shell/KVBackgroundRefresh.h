#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "base/Bytes.h"
#include "base/Date.h"
#include "base/Subscription.h"
#include "ble/profile/BandBatteryInfo.h"
#include "platform/ble/BleUuid.h"
#include "platform/ui/Application.h"
#include "shell/DeepSleepPreventer.h"

// The band's background worker. A background fetch runs one scheduler step,
// checks the band's battery and reports the synchronisation's outcome to the
// platform, raising the 10,000-step, goal and get-up reminders on success;
// with Bluetooth off it raises the Bluetooth reminder instead. A one-byte
// notice on FF03 asks for a synchronisation and, when it succeeds, raises the
// reminders the byte names (0x21 get-up, 0x22 10,000 steps, others goal and
// 10,000 steps); a failed synchronisation retries the notice 2 s later,
// without limit. Reminders are local notifications of count 2, so at most
// one of a kind per user and day. It also holds the sleep preventer, which
// nothing here starts and several outcomes stop.
//
// Main thread, except receiveNotifyValueByUUID (any queue: the value moves to
// the main queue) and the battery and Bluetooth reminders, which do their
// Bluetooth waiting on "queue.band" and schedule on the main queue.
namespace base {
template <class T>
class SharedInstance;
}

class KVBackgroundRefresh : public std::enable_shared_from_this<KVBackgroundRefresh> {
 public:
  using FetchCompletion = platform::ui::ApplicationDelegate::FetchCompletion;

  static constexpr double kRetryDelay = 2;
  // A fetch whose synchronisation gives no outcome by then is answered failed,
  // inside the platform's 30 s.
  static constexpr double kFetchOutcomeLimit = 25;
  static constexpr uint64_t kPreventerTryTimes = 3;
  static constexpr int64_t kTenThousandSteps = 10000;
  static constexpr uint8_t kNoticeGetUp = 0x21;
  static constexpr uint8_t kNoticeTenThousandSteps = 0x22;

  // Created on first use; tests start afresh through the reset hooks.
  static std::shared_ptr<KVBackgroundRefresh> shareInstance();

  void refreshDataWtihBlock(FetchCompletion completion);
  void receiveNotifyValueByUUID(const base::Bytes& value, const platform::ble::Uuid& uuid);

  void pushGetUpNotifyIfNeed();
  void pushReachGoalNotifyIfNeed();
  void push10000stepsNotifyIfNeed();
  void pushBatteryNotifyIfNeed();
  // `then` runs on the main queue once the reminder is registered.
  void pushBluetoothNotifyIfNeed(std::function<void()> then = {});

  bool isNeedSleepPreventer();
  void startSleepPreventer();
  void endSleepPreventer();
  bool sleepPreventerIsPlaying() const { return deepSleepPreventer_ && deepSleepPreventer_->isPlaying(); }

  // Today's date at that hour, minutes and seconds 0, in the current zone.
  static base::Date getCustomDateWithHour(int64_t hour);

  // Failed synchronisations after notices, over the life of the process.
  uint64_t tryTimes() const { return tryTimes_; }
  // Waits for an outcome still open (fetches and notices).
  size_t openWaits() const { return waits_.size(); }

  // --- the rules over plain values
  // Now strictly between 05:00 and 12:00 today, minutes since the sleep
  // ended above 30 and below 180, steps above 30, no foreground sync since.
  static bool getUpRuleHolds(base::Date now, int64_t steps, int64_t sleepStop, bool synchronisedSinceSleep);
  // 1 below 5 %, 2 from 5 to 15 %, none above, charging or without a record.
  static std::optional<int64_t> batteryNoticeType(const std::optional<BandBatteryInfo>& battery);
  // Before the get-up notice between 05:00 and 11:00, or 8,001 to 9,999 steps.
  static bool sleepPreventerRuleHolds(base::Date now, bool getUpRegistered, int64_t stepsToday);

 private:
  KVBackgroundRefresh() = default;
  static base::SharedInstance<KVBackgroundRefresh>& instanceSlot();
  // Calls `onState` with each band state until it answers true (the wait
  // ends); answers the wait's number.
  uint64_t waitForStates(std::function<bool(int64_t state)> onState);
  void endWait(uint64_t wait);
  void handleNotice(uint8_t byte, const platform::ble::Uuid& uuid);
  void sleepPreventerCheck();

  std::unique_ptr<shell::DeepSleepPreventer> deepSleepPreventer_;
  uint64_t tryTimes_ = 0;
  uint64_t nextWait_ = 1;
  std::map<uint64_t, base::Subscription> waits_;
};
