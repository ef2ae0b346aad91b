/*
 * Runs one download of the band's stored minutes, from the start command to a single success or
 * failure report. syncBody sets up notification, packet watcher and watchdog on the band queue and
 * then writes the start command. From there onPacket stacks what arrives, handleReceivedData
 * frames it on the handling queue, and the framing outcome leads to progress or to an ending back
 * on the band queue. Callbacks carry the generation of their transfer, and claimEnd lets one
 * ending per generation report. The mutex guards the shared fields and is released before the
 * watchdog is fed or killed and before the delegate is called.
 */
#include "band/sync/BandSyncLogic.h"

#include <cmath>
#include <string>
#include <variant>

#include "base/Format.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/core/BLEReceiveData.h"
#include "ble/core/BLETaskOptions.h"
#include "ble/core/BLEWatchDog.h"
#include "foundation/KVLogger.h"
#include "foundation/NSDataHexDump.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace {

// The keep-connection timer needs a queue that can run work later; the
// write it makes waits, so it never runs on the main thread.
constexpr const char* kKeepConnectQueue = "sync.keepconnect";

std::string describeBlocks(const std::vector<BandRawData>& blocks) {
  std::string out = "(";
  for (const auto& block : blocks) out += "\n" + block.description();
  return out + ")";
}

std::string number(double v) { return base::stringWithFormat("%.2f", v); }

}  // namespace

BandSyncLogic::BandSyncLogic(std::weak_ptr<BandSyncDelegate> delegate) : delegate_(std::move(delegate)) {}

// Both members are moved out under the lock and let go after it, so a callback that needs the
// mutex is not held up by the teardown. Pending callbacks hold weak pointers and find nothing, so
// a destroyed session reports nothing more.
BandSyncLogic::~BandSyncLogic() {
  std::shared_ptr<BLEWatchDog> dog;
  base::Subscription subscription;
  {
    std::lock_guard lock(mutex_);
    dog = std::move(syncDog_);
    subscription = std::move(syncDispose_);
  }
  if (dog) dog->killDog();
}

std::shared_ptr<BandSyncLogic> BandSyncLogic::initWithDelegate(std::weak_ptr<BandSyncDelegate> delegate) {
  return std::shared_ptr<BandSyncLogic>(new BandSyncLogic(std::move(delegate)));
}

// Works only while a shared_ptr owns the object, which the private constructor and
// initWithDelegate ensure. It must not be called from the destructor.
std::shared_ptr<BandSyncLogic> BandSyncLogic::self() {
  return std::static_pointer_cast<BandSyncLogic>(shared_from_this());
}

void BandSyncLogic::startSyncWithStartDate(std::optional<base::Date> date) {
  if (isWorkingOn()) return;
  setIsWorkingOn(true);
  uint64_t generation;
  {
    std::lock_guard lock(mutex_);
    // The new number turns away late callbacks: if the last transfer was 4, this one is 5, and a
    // packet callback still carrying 4 is dropped in onPacket. Setting ended_ to false is what
    // lets claimEnd succeed once for this transfer.
    generation = ++generation_;
    ended_ = false;
  }
  // This failure is reported directly, so the delegate hears it before the call returns.
  if (!bluetoothIsOpened()) {
    if (claimEnd(generation)) sendError(kBandSyncErrorBluetoothOff);
    return;
  }
  std::weak_ptr<BandSyncLogic> weak = self();
  bandQueue()->async([weak, date, generation] {
    if (auto logic = weak.lock()) logic->syncBody(date, generation);
  });
}

// ---- the transfer ----

void BandSyncLogic::syncBody(std::optional<base::Date> date, uint64_t generation) {
  KVLOG(base::stringWithFormat("[BLE Sync Data] start toSyncFromDate:[%@]",
                               date ? number(date->timeIntervalSince1970()) : std::string("(null)")));
  // Leftovers of the previous transfer go before the new state is set up. The error flag must be
  // cleared too, or handleReceivedData would skip all packets of this transfer after an earlier
  // failure.
  killDog();
  stopToKeepingConnect();
  disposePacketSubscription();
  errorDuringSync_.store(false);
  // A fresh stack for each transfer leaves unread packets of the previous one behind, so they
  // cannot be framed into the new blocks.
  auto stack = std::make_shared<BLEDataStask>();
  {
    std::lock_guard lock(mutex_);
    framing_.reset();
    dataStack_ = stack;
  }

  // The distance counts in both directions. A start date 13 hours back is 46800 s away and passes
  // the 43200 s limit; one exactly 12 hours back does not.
  if (date && std::fabs(date->timeIntervalSinceDate(platform::Clock::current().now())) > kLongBacklogSeconds) {
    (void)setupBandConnectInterval();  // a slow interval only makes the transfer longer
  }

  // The order matters: notification, subscription, watcher and watchdog are all in place before
  // the start command is written, so the first packet already finds a listener and a dog to feed.
  if (!enableSyncDataNotify(true)) {
    if (claimEnd(generation)) sendError(kBandSyncErrorStartFailed);
    return;
  }

  auto watcher = bandTask("watch.SyncData");
  watcher->setSDValueForKey(true, kEnableNotifyWatcher);
  std::weak_ptr<BandSyncLogic> weak = self();
  auto subscription = watcher->receivedata().watchSignal().subscribeNext([weak, generation](const BLEWatchValue& v) {
    auto logic = weak.lock();
    if (!logic) return;
    // A value is either one packet or a list of packets. Of a list only the last entry is handed
    // on, and an empty list is dropped without feeding the watchdog.
    if (const auto* bytes = std::get_if<base::Bytes>(&v)) {
      logic->onPacket(*bytes, generation);
    } else if (const auto* list = std::get_if<std::vector<base::Bytes>>(&v); list && !list->empty()) {
      logic->onPacket(list->back(), generation);
    }
  });
  {
    std::lock_guard lock(mutex_);
    syncDispose_ = std::move(subscription);
  }
  // No watchdog exists yet at this point, so only the subscription and the notification have to be
  // undone.
  if (!watcher->beWait()) {
    disposePacketSubscription();
    (void)enableSyncDataNotify(false);
    if (claimEnd(generation)) sendError(kBandSyncErrorStartFailed);
    return;
  }

  auto dog = BLEWatchDog::startDogWithTimeoutCallback(kWatchDogTimeout, [weak, generation](bool) {
    if (auto logic = weak.lock()) logic->onSilence(generation);
  });
  {
    std::lock_guard lock(mutex_);
    syncDog_ = dog;
  }
  dog->feedDog();

  if (!writeBeginSyncDataCmdAtDate(date)) {
    killDog();
    (void)enableSyncDataNotify(false);
    (void)makeSyncDataWatcherStop();
    // The watchdog may have fired while the start command was waited for and reported 103 already.
    // The claim then fails and 102 is not sent on top of it.
    if (claimEnd(generation)) sendError(kBandSyncErrorStartFailed);
    return;
  }
  KVLOG("[BLE Sync Data] real to syncing...");
  startKeepConnect(generation);
}

void BandSyncLogic::onPacket(const base::Bytes& packet, uint64_t generation) {
  KVLOG(base::stringWithFormat("[BLE Sync Data] got data: %@", NSDataHexDump::hexval(packet)));
  std::shared_ptr<BLEWatchDog> dog;
  std::shared_ptr<BLEDataStask> stack;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;
    dog = syncDog_;
    stack = dataStack_;
  }
  // An empty packet still counts as a sign of life and feeds the watchdog, but it is not stacked.
  if (dog) dog->feedDog();
  if (packet.empty() || !stack) return;
  stack->pushData(packet);
  std::weak_ptr<BandSyncLogic> weak = self();
  // The packet travels on the stack and the queued block only carries the generation. Each push is
  // matched by one block that pops at most one packet, so the two must stay paired.
  BLEQueueManager::getQueueWithName(kHandleQueueName)->async([weak, generation] {
    auto logic = weak.lock();
    if (!logic) return;
    if (logic->errorDuringSync_.load()) {
      KVLOG("already in error. so we return.");
      return;
    }
    logic->handleReceivedData(generation);
  });
}

// Pops one packet, frames it and builds the log text under the lock, because the text reads blocks
// that live inside framing_. Logging, progress and the ending follow after the release, so the
// delegate is never called with the mutex held.
void BandSyncLogic::handleReceivedData(uint64_t generation) {
  using Outcome = BandSyncFraming::Outcome;
  BandSyncFraming::Step step;
  std::string line;
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_ || !dataStack_) return;
    auto packet = dataStack_->popData();
    if (!packet) return;
    step = framing_.handlePacket(*packet);
    switch (step.outcome) {
      case Outcome::opened:
      case Outcome::finished:
        line = base::stringWithFormat("============SyncData: %@", framing_.openBlock()->description());
        break;
      case Outcome::appended:
      case Outcome::blockComplete: {
        // When a block completes, the framing has already moved it to the end of blocks() and
        // emptied the open block, so it must be read from there.
        const BandRawData& block = step.outcome == Outcome::appended ? *framing_.openBlock() : framing_.blocks().back();
        line = base::stringWithFormat("cur receviced bytes: %@ , all receviced bytes: %@,total: %@",
                                      std::to_string(block.activityData().size()), std::to_string(framing_.readBytes()),
                                      std::to_string(block.totalBytes()));
        break;
      }
      case Outcome::failed:
        // Code 105 covers several cases that only the log tells apart. An 11-byte packet refused
        // while a block is open is a misplaced header; a 20-byte packet with no open block falls
        // to the last text.
        if (step.error == kBandSyncErrorHeaderType) {
          line = "head[0] != 0x01 !!";
        } else if (packet->size() == BandRawData::kHeaderLength && framing_.hasOpenBlock()) {
          line = "already in transition. or data format error!!";
        } else {
          line = "no header??, or data format error!!";
        }
        break;
      case Outcome::ignored:
        break;
    }
  }
  if (!line.empty()) KVLOG(line);

  std::weak_ptr<BandSyncLogic> weak = self();
  switch (step.outcome) {
    case Outcome::appended:
      if (step.progress) {
        sendProgress(*step.progress);
      } else {
        KVLOG("has no total len.???");
      }
      break;
    case Outcome::finished:
      // Ending the stream waits for several band tasks, so it is moved to the band queue instead
      // of blocking the handling queue.
      bandQueue()->async([weak, generation] {
        if (auto logic = weak.lock()) logic->finishSuccess(generation);
      });
      break;
    case Outcome::failed:
      // Set before the hop to the band queue, so packets already queued behind this one are
      // skipped at once.
      errorDuringSync_.store(true);
      bandQueue()->async([weak, code = step.error, generation] {
        if (auto logic = weak.lock()) logic->endWithStreamError(code, generation);
      });
      break;
    default:
      break;
  }
}

// The band stops sending and the phone stops listening; the results of
// these steps are not looked at.
void BandSyncLogic::endStream() {
  // The subscription goes first, so no further packets are taken in while the stop commands below
  // are waited for.
  disposePacketSubscription();
  killDog();
  stopToKeepingConnect();
  (void)writeStopSyncDataCmd();
  (void)enableSyncDataNotify(false);
  (void)makeSyncDataWatcherStop();
}

void BandSyncLogic::finishSuccess(uint64_t generation) {
  // Claimed before the slow stop steps, so a watchdog firing during them can no longer report
  // silence for a transfer that is complete.
  if (!claimEnd(generation)) return;
  endStream();
  std::optional<base::Date> date;
  {
    std::lock_guard lock(mutex_);
    // After the closing header the open block is that header. Its date must be read here, because
    // sendSuccessWithLastDate resets the framing.
    if (framing_.openBlock()) date = framing_.openBlock()->date();
  }
  sendSuccessWithLastDate(date);
}

void BandSyncLogic::endWithStreamError(int64_t code, uint64_t generation) {
  if (!claimEnd(generation)) return;
  endStream();
  sendError(code);
}

void BandSyncLogic::onSilence(uint64_t generation) {
  // Should the dog fire again in the same transfer, ended_ is already set and the call stops here.
  // The dog stays in syncDog_ until the next syncBody or the destructor kills it.
  if (!claimEnd(generation)) return;
  // Packets still queued after the band fell silent belong to no transfer.
  errorDuringSync_.store(true);
  stopToKeepingConnect();
  (void)writeStopSyncDataCmd();
  (void)enableSyncDataNotify(false);
  (void)makeSyncDataWatcherStop();
  sendError(kBandSyncErrorSilence);
}

// Moving the pointer out makes repeated calls harmless, since the second finds null. The kill
// happens outside the lock because the dog's callback takes the same mutex in claimEnd.
void BandSyncLogic::killDog() {
  std::shared_ptr<BLEWatchDog> dog;
  {
    std::lock_guard lock(mutex_);
    dog = std::move(syncDog_);
  }
  if (dog) dog->killDog();
}

void BandSyncLogic::disposePacketSubscription() {
  base::Subscription subscription;
  {
    std::lock_guard lock(mutex_);
    subscription = std::move(syncDispose_);
  }
  subscription.unsubscribe();  // outside the lock: the packet handler takes it
}

// ---- reporting ----

bool BandSyncLogic::claimEnd(uint64_t generation) {
  // Test and set share one lock, so when silence and the closing header meet, just one caller gets
  // true. The send methods do not check this themselves; callers must claim first.
  std::lock_guard lock(mutex_);
  if (generation != generation_ || ended_) return false;
  ended_ = true;
  return true;
}

void BandSyncLogic::sendError(int64_t code) {
  // The busy flag is cleared before the delegate is called, so the delegate can start the next
  // transfer from inside its callback.
  setIsWorkingOn(false);
  std::vector<BandRawData> received;
  {
    std::lock_guard lock(mutex_);
    received = framing_.blocks();
    framing_.reset();  // closes the open block; what came before the error is dropped
  }
  if (code == kBandSyncErrorFormat) KVLOG(base::stringWithFormat("\nall synced data: %@\n", describeBlocks(received)));
  if (auto delegate = delegate_.lock()) delegate->BandSyncLogicSyncFailWithError(*this, code);
}

void BandSyncLogic::sendSuccessWithLastDate(std::optional<base::Date> date) {
  setIsWorkingOn(false);
  std::vector<BandRawData> blocks;
  {
    std::lock_guard lock(mutex_);
    blocks = framing_.blocks();
    framing_.reset();
  }
  KVLOG(base::stringWithFormat("\nall synced data: %@\n", describeBlocks(blocks)));
  // Filtering comes after the full log and rewrites the list in place. If no block is left, the
  // delegate still gets a success, with an empty list and the closing date.
  auto removed = BandSyncFraming::removeBlocksOfInvalidTime(blocks);
  if (!removed.empty()) KVLOG(base::stringWithFormat("Filtered the follow data: %@", describeBlocks(removed)));
  if (auto delegate = delegate_.lock()) delegate->BandSyncLogicSyncSuccessWithDataLastSyncDate(*this, blocks, date);
}

void BandSyncLogic::sendProgress(double progress) {
  if (auto delegate = delegate_.lock()) delegate->BandSyncLogicWithProgress(*this, progress);
}

// ---- keeping the link busy ----

void BandSyncLogic::startKeepConnect(uint64_t generation) {
  // The first write comes 60 s after the start, so a shorter transfer makes none. The flag is
  // shared between transfers: an old timer may find it true again after a restart, and the
  // generation check in keepConnectionCycle then ends it.
  keepConnect_.store(true);
  std::weak_ptr<BandSyncLogic> weak = self();
  BLEQueueManager::getQueueWithName(kKeepConnectQueue)->after(kKeepConnectInterval, [weak, generation] {
    auto logic = weak.lock();
    if (!logic) return;
    if (logic->isKeepConnect()) {
      logic->keepConnectionCycle(generation);
    } else {
      KVLOG("keep connect finish!!");
    }
  });
}

void BandSyncLogic::keepConnectionCycle(uint64_t generation) {
  auto current = [this, generation] {
    std::lock_guard lock(mutex_);
    return generation == generation_;
  };
  // A cycle of an earlier transfer ends here, so a quick restart never runs two.
  if (isKeepConnect() && current()) (void)writeSyncCmdToKeepConnecting();
  // Checked again because the write waits and the transfer may have ended meanwhile; otherwise one
  // more timer would be set. A failed write does not stop the cycle.
  if (!isKeepConnect() || !current()) {
    KVLOG("keep connect finish!!");
    return;
  }
  std::weak_ptr<BandSyncLogic> weak = self();
  BLEQueueManager::getQueueWithName(kKeepConnectQueue)->after(kKeepConnectInterval, [weak, generation] {
    if (auto logic = weak.lock()) logic->keepConnectionCycle(generation);
  });
}

// ---- Bluetooth steps ----

bool BandSyncLogic::enableSyncDataNotify(bool enable) {
  auto task = bandTask("notify.SyncData");
  task->setSDValueForKey(enable, kEnableNotify);
  return task->beWait();
}

bool BandSyncLogic::writeBeginSyncDataCmdAtDate(std::optional<base::Date> date) {
  auto task = bandTask("write.startSyncData");
  // Without a date the profile refuses to fill the command, so the write fails.
  if (date) task->setSDDateValue(*date);
  return task->beWait();
}

bool BandSyncLogic::writeStopSyncDataCmd() { return runBandTask(bandTask("write.stopSyncData")); }

bool BandSyncLogic::makeSyncDataWatcherStop() {
  auto task = bandTask("watch.SyncData");
  task->setSDValueForKey(false, kEnableNotifyWatcher);
  bool ok = task->beWait();
  // The subscription is dropped whatever the task's result; the return value speaks for the task
  // alone.
  disposePacketSubscription();
  return ok;
}

bool BandSyncLogic::writeSyncCmdToKeepConnecting() {
  bool ok = runBandTask(bandTask("write.syncToKeepConInterval"));
  KVLOG(base::stringWithFormat("write sync cmd to keep connecting result: %d", ok ? 1 : 0));
  return ok;
}
