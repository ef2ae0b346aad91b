/*
 * Writes settings to the connected band and reads its battery, step count and incoming-call
 * setting, each through a task built by bandTask and run by runBandTask. Battery and steps share
 * readWithNeedNotify, which can also subscribe to later values; read and notified values reach the
 * delegate through the same two report methods. updateBandInfoIfNeed walks the pending flags of
 * the band store, calls the matching writer for each and saves the store after each flag it
 * clears. The delegate is held weakly, and the two subscriptions are stored under the mutex.
 */
#include "band/control/BandSetupLogic.h"

#include <cstdlib>
#include <variant>

#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLETask.h"
#include "ble/profile/AlarmClockItem.h"
#include "foundation/KVLogger.h"
#include "foundation/NSDataHexDump.h"

namespace {

// Wait limits in seconds. The first is the longest because it covers an answer from the user, not
// just from the band.
constexpr int64_t kPhoneCallWaitSeconds = 10;
constexpr int64_t kPhoneNotifyWaitSeconds = 2;
constexpr int64_t kFindBandWaitSeconds = 1;

using NotifyingRead = BandSetupLogic::NotifyingRead;
constexpr NotifyingRead kBatteryRead{"read.BatteryInfo", "notify.BatteryInfo", "watch.BatteryInfo"};
constexpr NotifyingRead kStepsRead{"read.RealTime", "notify.realSteps", "watch.waitNotify"};

}  // namespace

// The empty defaults let a delegate override only the report it wants.
void BandSetupDelegate::BandSetupLogicReadOrNotifyRealtimeSteps(BandSetupLogic&, int64_t) {}
void BandSetupDelegate::BandSetupLogicReadOrNotifyBatteryInfo(BandSetupLogic&, const std::optional<BandBatteryInfo>&) {}

// The constructor is private, so std::make_shared cannot reach it. The object must be owned by a
// shared_ptr because readWithNeedNotify calls shared_from_this.
std::shared_ptr<BandSetupLogic> BandSetupLogic::initWithDelegate(std::weak_ptr<BandSetupDelegate> delegate) {
  auto logic = std::shared_ptr<BandSetupLogic>(new BandSetupLogic());
  logic->delegate_ = std::move(delegate);
  return logic;
}

BandSetupLogic::~BandSetupLogic() = default;

// Widening to uint32_t before the shift keeps a top byte of 0x80 or more from reaching the sign
// bit of an int, so the result is never negative and cannot be mistaken for the -1 of a failed
// read. Bytes 10 27 00 00 give 10000; two bytes E8 03 give 1000.
int64_t BandSetupLogic::parseStepsWithBandData(const base::Bytes& data) {
  if (data.size() >= 4) {
    return static_cast<int64_t>(static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                                (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24));
  }
  if (data.size() >= 2) return static_cast<int64_t>(data[0] | (data[1] << 8));
  return 0;
}

int64_t BandSetupLogic::wearPositionNumber(const std::string& position) {
  return position == "NECKLACE" ? kWearNeck : kWearHand;
}

// Examples: -5 and 0 give 0, 12 stays 12, 45 gives 30.
int64_t BandSetupLogic::clampPhoneCallDelay(int64_t seconds) {
  if (seconds < 1) return 0;
  return seconds > kMaxPhoneCallDelay ? kMaxPhoneCallDelay : seconds;
}

// Text that does not start with a number parses as 0 and so switches the vibration off, as "-1"
// does; "45" becomes 30.
int64_t BandSetupLogic::phoneCallDelayForSetting(const std::string& text) {
  if (text == "-1") return 0;
  return clampPhoneCallDelay(std::strtoll(text.c_str(), nullptr, 10));
}

// Locking the weak pointer keeps the delegate alive for the length of the call. Once the delegate
// is gone, the report is dropped silently.
void BandSetupLogic::reportSteps(int64_t steps) {
  if (auto delegate = delegate_.lock()) delegate->BandSetupLogicReadOrNotifyRealtimeSteps(*this, steps);
}

void BandSetupLogic::reportBattery(const std::optional<BandBatteryInfo>& battery) {
  if (auto delegate = delegate_.lock()) delegate->BandSetupLogicReadOrNotifyBatteryInfo(*this, battery);
}

// The subscription is made before the tasks run, so a value that arrives while they are running is
// not missed; a notified report can therefore reach the delegate before the one for the read.
// Without `notify` an earlier subscription stays untouched, and a failed read does not remove the
// new one.
std::optional<base::Bytes> BandSetupLogic::readWithNeedNotify(
    const NotifyingRead& actions, bool notify, std::function<void(BandSetupLogic&, const base::Bytes&)> notified,
    base::Subscription& dispose) {
  auto read = bandTask(actions.read);
  if (notify) {
    auto enable = bandTask(actions.enable);
    enable->setSDValueForKey(true, kEnableNotify);
    auto watch = bandTask(actions.watch);
    watch->setSDValueForKey(true, kEnableNotifyWatcher);
    read->addNext(enable)->addNext(watch);
    // The logic owns the subscription, so a strong pointer captured in its callback could keep the
    // logic alive through its own member. The cast is needed because shared_from_this yields the
    // base type.
    std::weak_ptr<BandSetupLogic> weak = std::static_pointer_cast<BandSetupLogic>(shared_from_this());
    auto subscription = watch->receivedata().watchSignal().subscribeNext(
        [weak, notified = std::move(notified)](const BLEWatchValue& value) {
          auto logic = weak.lock();
          const auto* bytes = std::get_if<base::Bytes>(&value);
          if (!logic || !bytes) return;  // only data values carry a record
          notified(*logic, *bytes);
        });
    // The lock covers only the replacement of the stored subscription. It is released before
    // runBandTask, which may block for long.
    std::lock_guard lock(mutex_);
    dispose = std::move(subscription);
  }
  if (!runBandTask(read)) return std::nullopt;
  return read->receivedata().data();
}

void BandSetupLogic::readBatteryWithNeedNotify(bool notify) {
  auto data = readWithNeedNotify(
      kBatteryRead, notify,
      [](BandSetupLogic& logic, const base::Bytes& bytes) {
        logic.reportBattery(BandBatteryInfo::initWithBandBatteryData(bytes));
      },
      batteryDispose_);
  // A failed read and an invalid record look the same to the delegate: both are reported as none.
  if (!data) {
    reportBattery(std::nullopt);
    return;
  }
  BandBatteryInfo battery = BandBatteryInfo::initWithBandBatteryData(*data);
  if (battery.isValid()) {
    reportBattery(battery);
  } else {
    reportBattery(std::nullopt);
  }
}

void BandSetupLogic::readRealtimeStepsWithNeedNotify(bool notify) {
  auto data = readWithNeedNotify(
      kStepsRead, notify,
      [](BandSetupLogic& logic, const base::Bytes& bytes) {
        const int64_t steps = parseStepsWithBandData(bytes);
        KVLOG(base::stringWithFormat("got realtime steps:%d", steps));
        logic.reportSteps(steps);
      },
      realtimeStepsDispose_);
  // -1 is kept for a failed read. A read that succeeds with fewer than two bytes is reported as 0
  // steps.
  if (!data) {
    KVLOG("realtime step read task error");
    reportSteps(-1);
    return;
  }
  const int64_t steps = parseStepsWithBandData(*data);
  KVLOG(base::stringWithFormat("2. got realtime steps:%d", steps));
  reportSteps(steps);
}

// The fallback is text of the same form as a real value, so a caller cannot tell a failed read
// from a setting of two zero bytes.
std::string BandSetupLogic::readPhoneCallNotifyValue() {
  auto read = bandTask("read.phonecallsetting");
  std::string value = runBandTask(read) ? NSDataHexDump::hexval(read->receivedata().data()) : "0000";
  KVLOG(base::stringWithFormat("phone call setting value is: %@", value));
  return value;
}

bool BandSetupLogic::waitPhoneCallSubscribeNotify() {
  auto wait = bandTask("wait.Notify");
  wait->setNotifyType("phocall");
  wait->setWaitTime(kPhoneCallWaitSeconds);
  bool ok = runBandTask(wait);
  KVLOG(ok ? "ok with user auth of phone call subscribe" : "failed with user auth of phone call subscribe.");
  return ok;
}

// Shared by the writers whose setting is a single integer. The value is passed on unchecked, so
// any limit must be applied by the caller.
bool BandSetupLogic::write(const std::string& action, int64_t value) {
  auto task = bandTask(action);
  task->setSDIntValue(value);
  return runBandTask(task);
}

bool BandSetupLogic::writeActivityGoal(int64_t steps) { return write("write.setGoal", steps); }

bool BandSetupLogic::writeWearPosition(int64_t position) { return write("write.wearPoint", position); }

bool BandSetupLogic::enableBroadcastDuringConnected(bool enable) {
  auto task = bandTask("write.broadcast");
  task->setSDBoolValue(enable);
  return runBandTask(task);
}

bool BandSetupLogic::writeAlarmInfo(const AlarmClockItem& alarm) {
  auto task = bandTask("write.alarmclock");
  // The alarm is copied into an object the task can own, so the task does not depend on the
  // caller's reference.
  task->senddata().setObjValue(std::make_shared<AlarmClockItem>(alarm));
  return runBandTask(task);
}

bool BandSetupLogic::writePhoneCallNotifyWithTime(int64_t seconds) {
  auto task = bandTask("write.phoneNotify");
  // Clamping here also covers callers that pass a raw number. A value already limited by
  // phoneCallDelayForSetting is unchanged by the second pass.
  task->setSDIntValue(clampPhoneCallDelay(seconds));
  task->setWaitTime(kPhoneNotifyWaitSeconds);
  bool ok = runBandTask(task);
  if (ok) {
    KVLOG("Write phone call notify successfully");
  } else {
    KVERR("Write phone call notify failure");
  }
  return ok;
}

bool BandSetupLogic::writeRealStepBase(int64_t steps) { return write("write.realStepBase", steps); }

bool BandSetupLogic::vibrateBandWithCount(int64_t count) { return write("write.vibratewithoutlight", count); }

// Does nothing, and logs nothing, when there is no band room or its Bluetooth check fails. The
// result arrives in the callback, which uses no member, so this object may be gone by then.
void BandSetupLogic::vibrateConnectedBand() {
  auto room = bandRoom();
  if (!room || !room->checkBTON()) return;
  auto task = bandTask("write.findband");
  task->setSDIntValue(0);
  task->setWaitTime(kFindBandWaitSeconds);
  task->beNotify([](bool ok) { KVLOG(ok ? "find band ok" : "find band not ok"); });
}

// Without a signed-in user nothing is written and the flags stay set for a later call. The answer
// is true in every case, so it does not tell whether a write succeeded; the remaining flags do.
// Saving after each step keeps finished steps from being repeated if a later one is interrupted.
bool BandSetupLogic::updateBandInfoIfNeed() {
  if (!hasLogin()) return true;
  auto store = KVBandInfo::defaultBandInfo();
  // A failed goal or wear-position write keeps its flag, so the next
  // synchronisation tries again; alarms and the call delay are written once.
  if (store->isNendWriteBandGoal() && writeActivityGoal(store->getCurrentGoal())) {
    store->updateNendWriteBandGoal(false);
    store->saveToFile();
  }
  if (store->isNendWriteBandWearPosition() && writeWearPosition(wearPositionNumber(store->getWearPosition()))) {
    store->updateNendWriteBandWearPosition(false);
    store->saveToFile();
  }
  if (store->isNendWriteBandAlarmClock()) {
    // Each alarm is tried even if an earlier one failed. An empty list writes nothing and still
    // clears the flag.
    for (const AlarmClockItem& alarm : store->allBandAlarmClock()) (void)writeAlarmInfo(alarm);
    store->updateNendWriteBandAlarmClock(false);
    store->saveToFile();
  }
  if (store->isNendWritePhoneCallNotify()) {
    (void)writePhoneCallNotifyWithTime(phoneCallDelayForSetting(store->getPhoneCallNotify()));
    store->updateNendWriteBandPhoneCallNotify(false);
    store->saveToFile();
  }
  return true;
}
