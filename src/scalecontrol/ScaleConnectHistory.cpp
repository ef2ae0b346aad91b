// The history exchange of ScaleConnectLogic: commands 1 to 4 on the history
// channel, the records as they arrive, and their storage for the members.
#include <cmath>
#include <cstdlib>

#include "base/Calendar.h"
#include "base/Format.h"
#include "ble/core/BLETask.h"
#include "ble/profile/ScaleCommand.h"
#include "foundation/KVLogger.h"
#include "foundation/NSDataHexDump.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "scale/HTBodyfat.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVFamilyMemberHandler.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/ScaleConnectLogic.h"

namespace {

// Ends a transfer only when it arrives as a value of its own; inside a longer value 0x03 is
// ordinary record data.
constexpr uint8_t kEndMarker = 0x03;
constexpr size_t kShortestRecord = 10;  // more than 9 bytes
// Two 10-byte records packed into one value; onHistoryValue splits them in the middle.
constexpr size_t kDoubleRecord = 20;
// A member's latest weight within this many kilograms of a reading owns it.
constexpr double kMatchKilograms = 3;

}  // namespace

// One exchange: the records it collected and whether it still listens.
struct ScaleConnectLogic::Transfer {
  std::mutex mutex;  // guards records
  std::vector<base::Bytes> records;
  // Records are taken only after command 2; before it the count reply is
  // the wait's business.
  std::atomic<bool> transferring{false};
  // Ended by the end marker, a failure or the watchdog: later values are ignored.
  std::atomic<bool> over{false};
  // Counts the values heard until the exchange is over, the count reply and malformed ones
  // included. The watchdog compares two snapshots of it to tell a slow transfer from a silent one.
  std::atomic<uint64_t> valuesSeen{0};
};

// Blocks until the write task ends, so it is called on the scale queue and not from the watcher's
// callback.
bool ScaleConnectLogic::writeSyncCommand(int64_t command, bool cleanNotify) {
  auto task = scaleTask(std::string(ScaleAction::kWriteSyncCommand), bindedPeripheral());
  task->setSDIntValue(command);
  if (cleanNotify) task->setCleanNotify();
  return task->beWait();
}

void ScaleConnectLogic::readScaleHistoryData() {
  std::shared_ptr<Transfer> previous;
  base::Subscription old;
  {
    // The old exchange is taken out under the lock but unsubscribed after it, so no subscription
    // code runs while mutex_ is held.
    std::lock_guard lock(mutex_);
    old = std::move(historyDisp_);
    previous = std::move(transfer_);
  }
  old.unsubscribe();
  // Late values and the pending watchdog of the previous exchange still hold its Transfer; this
  // flag turns them into no-ops.
  if (previous) previous->over.store(true);

  auto notify = scaleTask(std::string(ScaleAction::kNotifySyncData), bindedPeripheral());
  notify->setSDValueForKey(true, kEnableNotify);
  if (!notify->beWait()) KVLOG("[Scale Control] reading error ..1 ...");
  auto watch = scaleTask(std::string(ScaleAction::kWatchSyncData), bindedPeripheral());
  watch->setSDValueForKey(true, kEnableNotifyWatcher);
  if (!watch->beWait()) KVLOG("[Scale Control] reading error....2 ..");

  isSyncing_.store(true);
  dealScaleState(ScaleStateSyncStarted);
  auto transfer = std::make_shared<Transfer>();
  // Subscribed before command 1 is written, so no value can slip by between the request and the
  // listener. The callback holds the logic weakly and the Transfer strongly: a value always meets
  // the exchange it was subscribed for.
  base::Subscription subscription =
      watch->receivedata().watchSignal().subscribeNext([weak = weakSelf(), transfer](const BLEWatchValue& value) {
        auto logic = weak.lock();
        const auto* bytes = std::get_if<base::Bytes>(&value);
        if (logic && bytes) logic->onHistoryValue(transfer, *bytes);
      });
  {
    // Both fields change under one lock because failHistory and endHistory compare transfer_ to
    // decide whether historyDisp_ is theirs to end.
    std::lock_guard lock(mutex_);
    historyDisp_ = std::move(subscription);
    transfer_ = transfer;
  }

  if (!writeSyncCommand(static_cast<int64_t>(ScaleHistoryCommand::count))) {
    KVLOG("[Scale Control] reading error ..3 ...");
  }
  auto wait = scaleTask(std::string(ScaleAction::kWaitSyncData), bindedPeripheral());
  if (!wait->beWait()) {
    KVLOG("[Scale Control] reading error ..4 ...");
    failHistory(transfer, "no count reply");
    return;
  }
  const base::Bytes answer = wait->receivedata().data();
  auto count = ScaleHistoryCount::parse(answer);
  if (!count) {
    KVLOG(base::stringWithFormat("what's this ? %@", NSDataHexDump::hexval(answer)));
    failHistory(transfer, "count reply refused");
    return;
  }
  KVLOG(base::stringWithFormat("Scale Data and user id.: %@", static_cast<int64_t>(count->uid)));
  if (count->count == 0) {
    KVLOG("hasn't data. don't need to sync.");
    // No watchdog has been armed yet on this path, so closing the exchange here only silences late
    // values.
    transfer->over.store(true);
    {
      std::lock_guard lock(mutex_);
      old = std::move(historyDisp_);
    }
    old.unsubscribe();
    finishWithoutRecords();
    return;
  }
  // Must be set before command 2 goes out, or the first records would be taken for count replies
  // and dropped.
  transfer->transferring.store(true);
  if (!writeSyncCommand(static_cast<int64_t>(ScaleHistoryCommand::send), true)) {
    KVLOG("[Scale Control] reading error ..5 ...");
  }
  // Also covers a failed write of command 2, which is only logged above: if no value follows, the
  // watchdog ends the exchange as failed.
  watchTransfer(transfer, transfer->valuesSeen.load());
}

// The result of the stop command is ignored; command 4 alone decides. If it fails, isNeedSync_
// stays set and the sync remains due.
void ScaleConnectLogic::finishWithoutRecords() {
  (void)writeSyncCommand(static_cast<int64_t>(ScaleHistoryCommand::stop));
  const bool completed = writeSyncCommand(static_cast<int64_t>(ScaleHistoryCommand::complete));
  isSyncing_.store(false);
  if (!completed) {
    dealScaleState(ScaleStateSyncFailed);
    return;
  }
  isNeedSync_.store(false);
  KVScaleInfo::defaultScaleInfo()->updateLastSyncDate(platform::Clock::current().now());
  dealScaleState(ScaleStateSyncDone);
}

// Sorts each value by its size. Every value is counted before it is judged, so even a malformed
// one keeps the watchdog from firing.
void ScaleConnectLogic::onHistoryValue(const std::shared_ptr<Transfer>& transfer, const base::Bytes& value) {
  if (transfer->over.load()) return;
  transfer->valuesSeen.fetch_add(1);
  if (!transfer->transferring.load()) {
    // The count reply, which the wait takes.
    return;
  }
  if (value.size() == 1 && value[0] == kEndMarker) {
    // Set before the hand-over, so the watchdog cannot report silence while command 4 is being
    // written. endHistory goes to the scale queue because it blocks on that write.
    transfer->over.store(true);
    scaleQueue()->async([weak = weakSelf(), transfer] {
      if (auto logic = weak.lock()) logic->endHistory(transfer);
    });
    return;
  }
  if (value.size() == 1) {
    KVLOG("[Scale Control] ??????");
    failHistory(transfer, "unknown single byte");
    return;
  }
  if (value.size() >= kShortestRecord) {
    // Records are added here on the central's queue and copied by endHistory on the scale queue,
    // hence the lock. A 20-byte value gives bytes 0-9 and 10-19 as two records; a 12-byte value is
    // kept whole as one.
    std::lock_guard lock(transfer->mutex);
    if (value.size() == kDoubleRecord) {
      transfer->records.emplace_back(value.begin(), value.begin() + kDoubleRecord / 2);
      transfer->records.emplace_back(value.begin() + kDoubleRecord / 2, value.end());
    } else {
      transfer->records.push_back(value);
    }
    return;
  }
  // A value of 0 or 2 to 9 bytes carries no record; the sync ends only
  // after command 4, so it is logged and left out.
  KVLOG(base::stringWithFormat("Scale Data Format is Error: %@", NSDataHexDump::hexval(value)));
}

// The exchange on `over` lets one caller through, so an exchange reports failure at most once, and
// not after its end marker.
void ScaleConnectLogic::failHistory(const std::shared_ptr<Transfer>& transfer, const char* why) {
  // Whatever was collected is dropped: without command 4 the scale keeps it.
  if (transfer->over.exchange(true)) return;
  KVLOG(base::stringWithFormat("scale history read failed: %@", why));
  base::Subscription old;
  {
    std::lock_guard lock(mutex_);
    // A newer exchange may have replaced this one; its subscription must then stay alive.
    if (transfer_ == transfer) old = std::move(historyDisp_);
  }
  old.unsubscribe();
  isSyncing_.store(false);
  dealScaleState(ScaleStateSyncFailed);
}

// Checks once per interval and rearms itself with the new count. If the count goes from 1 to 5 in
// the first 10 s and is still 5 at 20 s, the second check fails the transfer. A silence that
// starts just after a check is therefore noticed only after nearly two intervals.
void ScaleConnectLogic::watchTransfer(const std::shared_ptr<Transfer>& transfer, uint64_t seenValues) {
  scaleQueue()->after(kTransferSilenceSeconds, [weak = weakSelf(), transfer, seenValues] {
    auto logic = weak.lock();
    if (!logic || transfer->over.load()) return;
    const uint64_t seen = transfer->valuesSeen.load();
    if (seen == seenValues) {
      logic->failHistory(transfer, "the scale fell silent");
      return;
    }
    logic->watchTransfer(transfer, seen);
  });
}

// Confirms with command 4 first and stores afterwards. If the confirmation fails, the collected
// records are not stored and isNeedSync_ stays set.
void ScaleConnectLogic::endHistory(const std::shared_ptr<Transfer>& transfer) {
  base::Subscription old;
  {
    std::lock_guard lock(mutex_);
    if (transfer_ == transfer) old = std::move(historyDisp_);
  }
  old.unsubscribe();
  if (!writeSyncCommand(static_cast<int64_t>(ScaleHistoryCommand::complete))) {
    KVLOG("[Scale Control] reading error. ... 6..");
    isSyncing_.store(false);
    dealScaleState(ScaleStateSyncFailed);
    return;
  }
  KVLOG("scale sync over ,,,,,,");
  isNeedSync_.store(false);
  isSyncing_.store(false);
  std::vector<base::Bytes> records;
  {
    std::lock_guard lock(transfer->mutex);
    // Copied so that parsing and storing run without the lock.
    records = transfer->records;
  }
  dealHistoryDataArr(records);
  // This is the phone's time of the sync; lastSyncTime_ holds the time of the newest reading
  // instead.
  KVScaleInfo::defaultScaleInfo()->updateLastSyncDate(platform::Clock::current().now());
  dealScaleState(ScaleStateSyncDone);
}

// Only the first four characters count and they must be digits. With "1990-12" in 2024 the result
// is 2024 - 1990 + 1 = 35, whatever the month.
int64_t ScaleConnectLogic::getAgeFrombirthday(const std::string& birthday) {
  if (birthday.size() < 4) return 0;
  for (size_t i = 0; i < 4; ++i) {
    if (birthday[i] < '0' || birthday[i] > '9') return 0;
  }
  const int64_t year = std::strtoll(birthday.substr(0, 4).c_str(), nullptr, 10);
  const int64_t now = base::Calendar::components(platform::Clock::current().now()).year;
  return now - year + 1;
}

void ScaleConnectLogic::dealHistoryDataArr(const std::vector<base::Bytes>& records) {
  for (const base::Bytes& piece : records) {
    const ScaleDataModel reading = ScaleDataModel::parseWeightData(piece);
    if (reading.isRestartData || reading.isDirtyData) continue;
    // Readings older than the newest one handled are skipped, so records must come in rising time
    // order to be kept. An equal time passes. The mark starts at 0 and lives only in this object.
    if (reading.time < lastSyncTime_.load()) continue;
    lastSyncTime_.store(reading.time);

    // Records without a member wait to be assigned; they own no reading.
    std::optional<std::string> owner;
    // The first member within the limit wins, not the nearest, so the handler's order matters.
    // With a latest weight of 70 kg, a reading of 72.9 matches and one of 73 does not. The list is
    // fetched again for each record.
    for (const KVBodyfat& latest : KVBodyfatHandler::bodyfatsGroupByMemberIdLastRecords()) {
      if (latest.memberid().empty()) continue;
      if (std::abs(latest.weight() - reading.kgWeight) < kMatchKilograms) {
        owner = latest.memberid();
        break;
      }
    }
    std::optional<HTBodyfatModel> bodyfat;
    if (owner) {
      // If the member cannot be found, the reading is still stored under the owner's id, but
      // without body-fat values.
      if (auto member = KVFamilyMemberHandler::familyMemberWithMemberId(*owner)) {
        HTBodyfat calculator;
        bodyfat = calculator.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(
            reading.kgWeight, member->height() / 100.0, member->gender(), getAgeFrombirthday(member->birthday()),
            member->careerType(), static_cast<int64_t>(reading.impedance));
      }
    } else {
      KVLOG(base::stringWithFormat("history reading %@ matches no member: kept unassigned", reading.description()));
    }
    if (!KVBodyfatHandler::insertBodyfatWithScaleDataModelBodyfatModelMemberid(reading, bodyfat, owner.value_or(""))) {
      KVLOG("history reading not stored");
    }
  }
}
