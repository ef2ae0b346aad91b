/*
 * Runs one shared controller for a bound band. A request records the wanted operation in
 * curOperType_ and either acts at once on a ready link or starts a connection. When the connect,
 * sync, unbind or upgrade object reports back, the delegate methods read that same value to choose
 * the next step, so it must be stored before the connection starts. Room messages about Bluetooth
 * power and link loss feed the same path and can schedule delayed retries. The makers and handlers
 * live in a separate registry with its own lock, so they can be set before the controller exists.
 */
#include "band/sync/BandLogic.h"

#include <string>
#include <utility>

#include "band/firmware/PeripheralFirmware.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "banddata/health/KVAppleHealth.h"
#include "banddata/pipeline/BandRawDataPipeline.h"
#include "base/Calendar.h"
#include "base/Format.h"
#include "base/SharedInstance.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/profile/BandRawData.h"
#include "foundation/KVAppCommonInfo.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"

namespace {

constexpr const char* kBandRoomType = "orBand";
// Delayed retries run off the main thread, on a queue that can wait.
constexpr const char* kRetryQueue = "band.retry";
// Kept apart from the retry queue because logout blocks on it until the disconnect task answers.
constexpr const char* kDisconnectQueue = "ble.disconnect";
constexpr double kRetryDelay = 0.5;
// Counted in seconds from the disconnect message, not from the moment the upgrade announced its
// restart.
constexpr double kRebootReconnectDelay = 2;
// Room messages the controller reacts to.
constexpr int64_t kMsgPoweredOff = 4;
constexpr int64_t kMsgPoweredOn = 5;
constexpr int64_t kMsgDisconnected = 1002;

// Process-wide hooks, held outside BandLogic so that registering one neither creates the
// controller nor takes its mutex_.
struct Registry {
  std::mutex mutex;  // guards every field
  BandUnbindLogicMaker unbindMaker;
  BandFwUpgradeLogicMaker fwUpgradeMaker;
  BandLogic::RawDataHandler rawDataHandler;
  std::shared_ptr<KVQQHealthPoster> qqHealthPoster;
};

Registry& registry() {
  // Allocated once and never deleted, so the hooks stay usable during static destruction. The
  // reset hook calls setters that re-enter registry(), so it must not run before this static is
  // initialised.
  static auto* r = base::withResetHook(new Registry, [] {
    BandLogic::setUnbindLogicMaker(nullptr);
    BandLogic::setFwUpgradeLogicMaker(nullptr);
    BandLogic::setRawDataHandler(nullptr);
    BandLogic::setQQHealthPoster(nullptr);
  });
  return *r;
}

// Null when no room is registered under the type or when it is not a BLEORBand. Callers must check
// before use.
std::shared_ptr<BLEORBand> currentBandRoom() {
  return std::dynamic_pointer_cast<BLEORBand>(BLEHospital::defaultInstance()->curORWithType(kBandRoomType));
}

// Gives whole seconds since 1970, so a date at 1000.4 is logged as 1000.
std::string describeDate(const std::optional<base::Date>& date) {
  return date ? base::stringWithFormat("%.0f", date->timeIntervalSince1970()) : std::string("(null)");
}

}  // namespace

// ---- creation ----

BandLogic::BandLogic() = default;
BandLogic::~BandLogic() = default;

// Construction has two stages because initBandOperRoom needs weakSelf(), which works only once a
// shared_ptr owns the object. It therefore cannot move into the constructor. The constructor is
// private, which is why the lambda uses new rather than make_shared.
base::SharedInstance<BandLogic>& BandLogic::instanceSlot() {
  static auto* slot =
      new base::SharedInstance<BandLogic>([] { return std::shared_ptr<BandLogic>(new BandLogic()); },
                                          // Outside the slot's lock: the room subscription may call back at once.
                                          [](const std::shared_ptr<BandLogic>& logic) { logic->initBandOperRoom(); });
  return *slot;
}

std::shared_ptr<BandLogic> BandLogic::shareInstance() { return instanceSlot().get(); }

void BandLogic::resetForTesting() {
  instanceSlot().reset();
  setUnbindLogicMaker(nullptr);
  setFwUpgradeLogicMaker(nullptr);
  setRawDataHandler(nullptr);
  setQQHealthPoster(nullptr);
}

// A new maker has no effect on an unbind object that unbindLogic() has already built and kept. A
// null maker means that no operation is registered.
void BandLogic::setUnbindLogicMaker(BandUnbindLogicMaker maker) {
  std::lock_guard lock(registry().mutex);
  registry().unbindMaker = std::move(maker);
}

void BandLogic::setFwUpgradeLogicMaker(BandFwUpgradeLogicMaker maker) {
  std::lock_guard lock(registry().mutex);
  registry().fwUpgradeMaker = std::move(maker);
}

void BandLogic::setRawDataHandler(RawDataHandler handler) {
  std::lock_guard lock(registry().mutex);
  registry().rawDataHandler = std::move(handler);
}

void BandLogic::setQQHealthPoster(std::shared_ptr<KVQQHealthPoster> poster) {
  std::lock_guard lock(registry().mutex);
  registry().qqHealthPoster = std::move(poster);
}

// Valid only while a shared_ptr owns the controller: calling it from the constructor or destructor
// would throw std::bad_weak_ptr.
std::shared_ptr<BandLogic> BandLogic::self() { return std::static_pointer_cast<BandLogic>(shared_from_this()); }
std::weak_ptr<BandLogic> BandLogic::weakSelf() { return self(); }

// The check and the creation share one lock, so concurrent first callers get the same object. The
// delegate is weak because the controller owns the set-up object, and a strong pointer back would
// keep both alive forever. The mutex is not recursive: initWithDelegate must not call back into
// these accessors.
std::shared_ptr<BandSetupLogic> BandLogic::setupLogic() {
  std::lock_guard lock(mutex_);
  if (!setupLogic_) setupLogic_ = BandSetupLogic::initWithDelegate(std::weak_ptr<BandSetupDelegate>(self()));
  return setupLogic_;
}

std::shared_ptr<BandConnectLogic> BandLogic::connectLogic() {
  std::lock_guard lock(mutex_);
  if (!connectLogic_) connectLogic_ = BandConnectLogic::initWithDelegate(std::weak_ptr<BandConnectDelegate>(self()));
  return connectLogic_;
}

std::shared_ptr<BandSyncLogic> BandLogic::syncLogic() {
  std::lock_guard lock(mutex_);
  if (!syncLogic_) syncLogic_ = BandSyncLogic::initWithDelegate(std::weak_ptr<BandSyncDelegate>(self()));
  return syncLogic_;
}

// The maker is copied out first, so the registry lock and mutex_ are never held together. Without
// a maker the result is null and nothing is cached, so a maker registered later is picked up on
// the next call. The maker itself runs under mutex_ and must not call these accessors.
std::shared_ptr<BandUnbindOperation> BandLogic::unbindLogic() {
  BandUnbindLogicMaker maker;
  {
    std::lock_guard lock(registry().mutex);
    maker = registry().unbindMaker;
  }
  std::lock_guard lock(mutex_);
  if (!unbindLogic_ && maker) unbindLogic_ = maker(std::weak_ptr<BandUnbindDelegate>(self()));
  return unbindLogic_;
}

std::shared_ptr<BandFwUpgradeOperation> BandLogic::fwUpgradeLogic() {
  BandFwUpgradeLogicMaker maker;
  {
    std::lock_guard lock(registry().mutex);
    maker = registry().fwUpgradeMaker;
  }
  std::lock_guard lock(mutex_);
  if (!fwUpgradeLogic_ && maker) fwUpgradeLogic_ = maker(std::weak_ptr<BandFwUpgradeDelegate>(self()));
  return fwUpgradeLogic_;
}

// ---- the room ----

void BandLogic::initBandOperRoom() {
  // Without a bound band there is no room and no subscription. login() runs this again, which
  // covers a band bound in the meantime.
  if (!hasBindBand()) return;
  auto hospital = BLEHospital::defaultInstance();
  // An existing room is kept, so repeated calls only renew the subscription.
  if (!hospital->curORWithType(kBandRoomType)) hospital->registerOR(BLEORBand::create());
  watchBTSignal();
}

// Replaces the message subscription, so repeated calls do not leave two handlers running. Both
// unsubscribing and subscribing happen outside mutex_: a message delivered during subscribeNext
// reaches handleMsgSignal, which may call connectLogic() and take that same mutex.
void BandLogic::watchBTSignal() {
  auto room = currentBandRoom();
  if (!room) return;
  base::Subscription old;
  {
    std::lock_guard lock(mutex_);
    old = std::move(signalDispoable_);
  }
  old.unsubscribe();
  std::weak_ptr<BandLogic> weak = weakSelf();
  auto subscription = room->msgSignal().subscribeNext([weak](const int64_t& message) {
    if (auto logic = weak.lock()) logic->handleMsgSignal(message);
  });
  std::lock_guard lock(mutex_);
  signalDispoable_ = std::move(subscription);
}

void BandLogic::handleMsgSignal(int64_t message) {
  KVLOG(base::stringWithFormat("[Band Logic] room message: %d", message));
  if (!hasBindBand()) {
    KVLOG("not bind band, so we return.");
    return;
  }
  if (!hasLogin()) {
    KVLOG("not login, so we return.");
    return;
  }
  std::weak_ptr<BandLogic> weak = weakSelf();
  // Shared by the power-on and disconnect cases while a run is tracked. The weak pointer is
  // checked again after the 0.5 s wait, so a pending retry does not keep the controller alive.
  auto resync = [weak] {
    afterOnGlobal(kRetryDelay, [weak] {
      if (auto logic = weak.lock()) {
        logic->curOperType_.store(kBandOperSync);
        logic->startSyncData();
      }
    });
  };
  switch (message) {
    case kMsgPoweredOff:
      sendBandStateSingal(kBandStateBluetoothOff);
      return;
    case kMsgPoweredOn:
      sendBandStateSingal(kBandStateBluetoothOn);
      if (keepingConnectForRunTracker_.load()) resync();
      return;
    case kMsgDisconnected:
      // The running attempt reports its own outcome through the connect delegate, so no
      // disconnected state is sent here. Returning this early also leaves needReconnectAtFwReboot_
      // set for a later disconnect.
      if (connectLogic()->isWorkingOn()) {
        KVLOG("disconencted during connecting....");
        return;
      }
      // The restart after an upgrade is announced once: one reconnect.
      if (needReconnectAtFwReboot_.exchange(false)) {
        // Connects directly rather than through startSyncData. Because the operation is set to
        // sync first, a successful connection continues with set-up and a session.
        afterOnGlobal(kRebootReconnectDelay, [weak] {
          if (auto logic = weak.lock()) {
            logic->curOperType_.store(kBandOperSync);
            logic->connectLogic()->startConnect();
          }
        });
      }
      if (keepingConnectForRunTracker_.load()) resync();
      sendBandStateSingal(kBandStateDisconnected);
      return;
    default:
      return;
  }
}

// Requires the ready flag as well as a room. BandConnectLogicConnectedDevice raises the flag, and
// the task queued by logout lowers it.
bool BandLogic::isConnectedBand() const {
  auto room = currentBandRoom();
  return room && room->isInitialReady();
}

std::shared_ptr<BLEPeripheralModal> BandLogic::connectedBandPeripheralModal() const {
  auto room = currentBandRoom();
  return room ? room->pinfo() : nullptr;
}

// ---- states and threads ----

void BandLogic::sendBandStateSingal(int64_t state) {
  // Recorded before the login check and before delivery, so curStateSignal() can already show a
  // state that subscribers have not yet received.
  curStateSignal_.store(state);
  if (!hasLogin()) {
    KVLOG("not login, so we return.");
    return;
  }
  // The block captures the subject instead of this, so a send still queued for the main thread
  // does not depend on the controller being alive.
  auto subject = bandStateSignal_;
  onMain([subject, state] { subject.sendNext(state); });
}

// On the main thread subscribers run before this returns; from other threads it returns first and
// they run later. Callers must not rely on either order.
void BandLogic::onMain(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    platform::mainQueue().async(std::move(work));
  }
}

// The subject is looked up at subscription time, not when the signal is made. A signal object kept
// from one upgrade therefore still works for the next. Capturing the holder keeps the subject
// valid even if the controller goes away.
base::Signal<double> BandLogic::fwUpgradeSignal() const {
  using Sink = base::Signal<double>::SinkPtr;
  return base::Signal<double>([holder = fwUpgradeSubject_](const Sink& sink) -> std::function<void()> {
    base::Subject<double> current;
    {
      std::lock_guard lock(holder->mutex);
      current = holder->subject;
    }
    auto subscription = std::make_shared<base::Subscription>(
        current.subscribe({[sink](const double& v) { sink->sendNext(v); },
                           [sink](const base::Error& e) { sink->sendError(e); }, [sink] { sink->sendCompleted(); }}));
    return [subscription] { subscription->unsubscribe(); };
  });
}

// The lock is released before sending, because a listener that subscribes again from its callback
// takes the same holder mutex.
void BandLogic::sendFwUpgradeProgress(double progress) {
  onMain([holder = fwUpgradeSubject_, progress] {
    base::Subject<double> current;
    {
      std::lock_guard lock(holder->mutex);
      current = holder->subject;
    }
    current.sendNext(progress);
  });
}

// The fresh subject is swapped in before the old one ends. A listener that subscribes again from
// its completion or error handler thus joins the next upgrade rather than the ended subject. The
// error carries no detail; the failure code is only logged by the caller.
void BandLogic::endFwUpgradeSignal(bool succeeded) {
  onMain([holder = fwUpgradeSubject_, succeeded] {
    base::Subject<double> ended;
    {
      std::lock_guard lock(holder->mutex);
      ended = std::exchange(holder->subject, base::Subject<double>());
    }
    if (succeeded) {
      ended.sendCompleted();
    } else {
      ended.sendError(base::Error{"band.fwupgrade", 0, ""});
    }
  });
}

// The named queue does only the waiting. The work moves to the global queue, so a slow retry does
// not hold up other timers.
void BandLogic::afterOnGlobal(double seconds, std::function<void()> work) {
  BLEQueueManager::getQueueWithName(kRetryQueue)->after(seconds, [work = std::move(work)] {
    platform::globalAsync(work);
  });
}

// ---- requests ----

void BandLogic::startConnect() {
  if (!hasBindBand()) {
    KVLOG("not bind band, so we return.");
    return;
  }
  KVLOG(base::stringWithFormat("[Band Logic] start connect, current operation: %d", curOperType_.load()));
  // Neither early return changes the operation. If a connection started for a sync is still in
  // progress, curOperType_ stays 2 and the sync still follows.
  if (isConnectedBand()) {
    sendBandStateSingal(kBandStateConnected);
    return;
  }
  if (connectLogic()->isWorkingOn()) return;
  curOperType_.store(kBandOperConnect);
  sendBandStateSingal(kBandStateConnecting);
  connectLogic()->startConnect();
}

void BandLogic::startSyncData() {
  if (!hasBindBand()) {
    KVLOG("not bind band, so we return.");
    return;
  }
  const int64_t oper = curOperType_.load();
  KVLOG(base::stringWithFormat("[Band Logic] start sync data, current operation: %d", oper));
  if (oper == kBandOperFwUpgrade) {
    KVLOG("upgrade fw ing, cann't be sync data. so we return.");
    return;
  }
  if (oper == kBandOperUnbind) {
    KVLOG("unbinding, cann't be sync data. so we return.");
    return;
  }
  // Stored before the checks below, so a connection already under way is upgraded to a sync. For
  // example, startConnect sets 1 and this call sets 2; when the link comes up,
  // BandConnectLogicConnectedDevice takes the sync case without a second connection attempt.
  curOperType_.store(kBandOperSync);
  if (isConnectedBand()) {
    if (isSetup_.load() || syncLogic()->isWorkingOn()) return;
    setupThenSync();
    return;
  }
  if (connectLogic()->isWorkingOn()) return;
  sendBandStateSingal(kBandStateConnecting);
  connectLogic()->startConnect();
}

void BandLogic::setupThenSync() {
  // Claimed before queuing, so a second request finds the set-up running.
  if (isSetup_.exchange(true)) return;
  std::weak_ptr<BandLogic> weak = weakSelf();
  // The completion runs on the band queue after the step read. The set-up flag is cleared before
  // the session starts, so from then on syncLogic()->isWorkingOn() is what tells later requests
  // that a sync is running.
  startSetupWithCompleteBlock([weak](bool) {
    auto logic = weak.lock();
    if (!logic) return;
    logic->isSetup_.store(false);
    logic->sendBandStateSingal(kBandStateSyncStarted);
    logic->startSession();
  });
}

// The start date is read at this moment, so each session begins from the latest stored date.
void BandLogic::startSession() { syncLogic()->startSyncWithStartDate(needSyncBeginDate()); }

void BandLogic::startUpgradeFW() {
  if (!hasBindBand()) {
    KVLOG("not bind band, so we return.");
    return;
  }
  KVLOG(base::stringWithFormat("[Band Logic] start upgrade firmware, current operation: %d", curOperType_.load()));
  // Stored before the link is checked. If the band is away, or a connection is already in
  // progress, BandConnectLogicConnectedDevice finds this value and starts the upgrade.
  curOperType_.store(kBandOperFwUpgrade);
  if (isConnectedBand()) {
    auto upgrade = fwUpgradeLogic();
    if (!upgrade) {
      KVERR("[Band Logic] no firmware upgrade operation is registered");
      endFwUpgradeSignal(false);
      // Without this the operation would stay at upgrade and startSyncData would refuse every
      // request.
      curOperType_.store(kBandOperSync);
      return;
    }
    upgrade->startFwUprade();
    return;
  }
  if (connectLogic()->isWorkingOn()) return;
  connectLogic()->startConnect();
}

// Without sync the unbind operation starts at once. With sync a session runs first, and its
// success handler starts the unbind.
void BandLogic::startUnbindWithSync(bool sync) {
  if (!hasBindBand()) {
    KVLOG("not bind band, so we return.");
    return;
  }
  KVLOG(base::stringWithFormat("[Band Logic] start unbind, with sync: %d", sync ? 1 : 0));
  if (!sync) {
    curOperType_.store(kBandOperUnbind);
    sendBandStateSingal(kBandStateUnbindStarted);
    auto unbind = unbindLogic();
    if (!unbind) {
      KVERR("[Band Logic] no unbind operation is registered");
      sendBandStateSingal(kBandStateUnbindFailed);
      curOperType_.store(kBandOperSync);
      return;
    }
    // A missing link does not stop this path; the operation is told whether the band is connected.
    unbind->startUnbindWithConnect(isConnectedBand());
    return;
  }
  if (isConnectedBand()) {
    // The operation is stored only after this check, so a request that arrives during set-up or a
    // running session is dropped without turning that sync into an unbind.
    if (isSetup_.load() || syncLogic()->isWorkingOn()) return;
    curOperType_.store(kBandOperUnbind);
    sendBandStateSingal(kBandStateSyncStarted);
    startSession();
    return;
  }
  if (connectLogic()->isWorkingOn()) return;
  curOperType_.store(kBandOperUnbind);
  sendBandStateSingal(kBandStateConnecting);
  connectLogic()->startConnect();
}

// The flag is set even when Bluetooth is off. The later power-on message then finds it and starts
// the sync that is skipped here.
void BandLogic::startKeepConnectingDuringRun() {
  KVLOG("Start Keep Connection For Run Tracker");
  KVAppCommonInfo::defaultAppCommonInfo()->setAppSignForWithoutUpgradeFW(true);
  keepingConnectForRunTracker_.store(true);
  if (isConnectedBand()) return;
  if (bluetoothIsOpened()) startSyncData();
}

void BandLogic::stopKeepConnectingDuringRun() {
  KVLOG("Stop Keep Connection For Run Tracker");
  KVAppCommonInfo::defaultAppCommonInfo()->setAppSignForWithoutUpgradeFW(false);
  keepingConnectForRunTracker_.store(false);
}

void BandLogic::doReadRealtimeSteps() {
  KVLOG("do read realtime steps!!");
  // With no ready link, -1 is sent at once on the calling thread. Otherwise the count arrives
  // later through BandSetupLogicReadOrNotifyRealtimeSteps.
  if (!isConnectedBand()) {
    stepsSignal_.sendNext(-1);
    return;
  }
  std::weak_ptr<BandLogic> weak = weakSelf();
  bandQueue()->async([weak] {
    if (auto logic = weak.lock()) logic->setupLogic()->readRealtimeStepsWithNeedNotify(false);
  });
}

void BandLogic::login() { initBandOperRoom(); }

void BandLogic::logout() {
  auto room = currentBandRoom();
  if (!room) return;
  // The wait happens on its own queue so the caller is not blocked, and the block holds the room
  // until it finishes. The ready flag is lowered whatever the task's result, but only after the
  // wait, so isConnectedBand() can stay true for a while after logout returns.
  BLEQueueManager::getQueueWithName(kDisconnectQueue)->async([room] {
    auto task = BLECenterTask::getTaskbyActionType("center.disconnect");
    task->senddata().setPInfo(room->pinfo());
    (void)task->beWait();
    room->setInitialReady(false);
  });
}

// ---- dates ----

std::optional<base::Date> BandLogic::needSyncBeginDate() const {
  // A fallback date is returned but not stored here, so the lookup repeats until a sync records a
  // real date.
  auto info = KVBandInfo::defaultBandInfo();
  if (auto stored = info->lastSyncDate()) return stored;
  // A band whose date went missing would otherwise fail every transfer at the
  // start command: fall back on what its binding recorded.
  std::optional<base::Date> fallback;
  if (auto record = KVBindPeripheralList::defaultPeripheralList()->bandPeriphralRecord()) {
    fallback = record->dateLastSyncDate();
  }
  if (!fallback) fallback = info->getLastSyncDate();  // the start of today
  KVLOG("[Band Logic] no last sync date stored, syncing from " + describeDate(fallback));
  return fallback;
}

bool BandLogic::dateIsAfter(base::Date date, base::Date other) { return date > other; }

// Picks the earlier of the two: 500 and 300 give 300, and so do 300 and 500.
base::Date BandLogic::getMinDateWithStartDate(base::Date date, base::Date startDate) {
  return dateIsAfter(date, startDate) ? startDate : date;
}

// ---- set-up steps ----

void BandLogic::startSetupWithCompleteBlock(std::function<void(bool)> completion) {
  // The completion runs on the band queue and receives true. If the controller is gone by then, it
  // is not called at all.
  std::weak_ptr<BandLogic> weak = weakSelf();
  bandQueue()->async([weak, completion = std::move(completion)] {
    auto logic = weak.lock();
    if (!logic) return;
    logic->setupLogic()->readRealtimeStepsWithNeedNotify(false);
    if (completion) completion(true);
  });
}

void BandLogic::startSetupAfterSyncWithCompleteBlock(std::function<void(bool)> completion) {
  std::weak_ptr<BandLogic> weak = weakSelf();
  bandQueue()->async([weak, completion = std::move(completion)] {
    auto logic = weak.lock();
    if (!logic) return;
    logic->setupLogic()->readRealtimeStepsWithNeedNotify(false);
    (void)logic->setupLogic()->updateBandInfoIfNeed();
    if (completion) completion(true);
  });
}

bool BandLogic::dealRawDataArray(const std::vector<BandRawData>& blocks) {
  // Both hooks are copied so the lock is not held while the blocks are processed; a handler may
  // then call the setters without deadlock. A registered handler replaces the whole pipeline, and
  // the poster is then unused.
  RawDataHandler handler;
  std::shared_ptr<KVQQHealthPoster> poster;
  {
    std::lock_guard lock(registry().mutex);
    handler = registry().rawDataHandler;
    poster = registry().qqHealthPoster;
  }
  if (handler) return handler(blocks);
  if (!poster) poster = std::make_shared<KVQQHealthPlaceholder>();
  BandRawDataPipeline pipeline(BandPipelineContext::standard(), KVAppleHealth::shared(), std::move(poster));
  return pipeline.dealRawDataArray(blocks);
}

// ---- connect outcomes ----

void BandLogic::BandConnectLogicConnectedDevice(BandConnectLogic&) {
  KVLOG("[Band Logic] band connected.");
  // A sign-out during the connection ends here, before the room is marked ready or any follow-up
  // starts.
  if (!hasLogin()) {
    KVLOG("just has been logouted.");
    return;
  }
  // Must come before the switch: a subscriber that reacts to the connected state by calling
  // startSyncData would otherwise see no ready link.
  if (auto room = currentBandRoom()) room->setInitialReady(true);
  switch (curOperType_.load()) {
    case kBandOperConnect:
      sendBandStateSingal(kBandStateConnected);
      break;
    case kBandOperSync:
      sendBandStateSingal(kBandStateConnected);
      setupThenSync();
      break;
    case kBandOperFwUpgrade:
      if (auto upgrade = fwUpgradeLogic()) {
        upgrade->startFwUprade();
      } else {
        KVERR("[Band Logic] no firmware upgrade operation is registered");
        endFwUpgradeSignal(false);
        curOperType_.store(kBandOperSync);
      }
      break;
    case kBandOperUnbind:
      sendBandStateSingal(kBandStateConnected);
      sendBandStateSingal(kBandStateSyncStarted);
      startSession();
      break;
    default:
      break;
  }
}

void BandLogic::BandConnectLogicConnectFailWithError(BandConnectLogic&, int64_t code) {
  KVERR(base::stringWithFormat("XXXX connect binded band failed with error: %d", code));
  watchBTSignal();
  switch (curOperType_.load()) {
    case kBandOperConnect:
    case kBandOperUnbind:
      sendBandStateSingal(kBandStateConnectFailed);
      break;
    case kBandOperSync: {
      sendBandStateSingal(kBandStateConnectFailed);
      // Retries only while a run is tracked, and not when the band was not found. Each further
      // failure comes back here, so attempts continue about 0.5 s after each one fails.
      if (code == BandConnectLogic::kErrorNotFound || !keepingConnectForRunTracker_.load()) break;
      std::weak_ptr<BandLogic> weak = weakSelf();
      afterOnGlobal(kRetryDelay, [weak] {
        auto logic = weak.lock();
        if (!logic) return;
        logic->curOperType_.store(kBandOperSync);
        // Bluetooth may have been switched off during the delay. In that case the retry stops, and
        // the power-on message starts a new sync if the run is still tracked.
        if (BLEHospital::defaultInstance()->blueToothHasOpened()) logic->startSyncData();
      });
      break;
    }
    case kBandOperFwUpgrade:
      endFwUpgradeSignal(false);
      // The upgrade is over: left at 3, every later synchronisation would be refused.
      curOperType_.store(kBandOperSync);
      break;
    default:
      break;
  }
}

// ---- synchronisation outcomes ----

void BandLogic::BandSyncLogicSyncSuccessWithDataLastSyncDate(BandSyncLogic&, const std::vector<BandRawData>& blocks,
                                                             std::optional<base::Date> date) {
  KVLOG("sync band data successfully.");
  switch (curOperType_.load()) {
    case kBandOperUnbind: {
      sendBandStateSingal(kBandStateSyncSucceeded);
      sendBandStateSingal(kBandStateUnbindStarted);
      auto unbind = unbindLogic();
      if (!unbind) {
        KVERR("[Band Logic] no unbind operation is registered");
        sendBandStateSingal(kBandStateUnbindFailed);
        curOperType_.store(kBandOperSync);
        return;
      }
      unbind->startUnbindWithConnect(true);
      return;
    }
    case kBandOperSync:
      break;
    default:
      return;  // the blocks are dropped; the stored date stays
  }
  if (!hasLogin()) {
    KVLOG("just has been logouted.");
    return;
  }
  // Only queued here, so the step read and band info update do not wait for the blocks to be
  // stored.
  startSetupAfterSyncWithCompleteBlock([](bool) {});
  const bool stored = dealRawDataArray(blocks);
  // Checked again because storing runs synchronously and a sign-out may happen meanwhile. The date
  // then stays as it was, and the next sync starts from the same point.
  if (!hasLogin()) {
    KVLOG("just has been logouted.");
    return;
  }
  if (!stored) {
    // Acknowledging the date would skip minutes that are not on the phone.
    KVERR("[Band Logic] the received data could not be stored; the last sync date stays");
  } else if (!blocks.empty() && date) {
    // Stored means synced to disk (the pipeline syncs the database's log
    // before it answers): a power cut after this loses no acknowledged minute.
    auto info = KVBandInfo::defaultBandInfo();
    // Reached only with stored, non-empty blocks and a date. A session that brought nothing leaves
    // the old date in place.
    info->updateLastSyncDate(*date);
    if (!info->saveToFile()) KVERR("[Band Logic] the last sync date could not be saved");
  }
  sendBandStateSingal(kBandStateSyncSucceeded);
}

void BandLogic::BandSyncLogicSyncFailWithError(BandSyncLogic&, int64_t code) {
  KVERR(base::stringWithFormat("XXXX sync band data failed with error: %d", code));
  const int64_t oper = curOperType_.load();
  // During a connect or upgrade operation the failure is logged but not published.
  if (oper == kBandOperSync || oper == kBandOperUnbind) sendBandStateSingal(kBandStateSyncFailed);
}

void BandLogic::BandSyncLogicWithProgress(BandSyncLogic&, double progress) {
  KVLOG(base::stringWithFormat("[Band Logic] sync progress: %.1f", progress));
  onMain([subject = syncSignal_, progress] { subject.sendNext(progress); });
}

// ---- set-up outcomes ----

void BandLogic::BandSetupLogicReadOrNotifyRealtimeSteps(BandSetupLogic&, int64_t steps) {
  stepsSignal_.sendNext(steps);
}

void BandLogic::BandSetupLogicReadOrNotifyBatteryInfo(BandSetupLogic&, const std::optional<BandBatteryInfo>& battery) {
  // An empty record leaves the stored battery info alone, yet subscribers still receive the empty
  // value.
  if (battery) KVBandInfo::defaultBandInfo()->updateBatteryInfo(*battery);
  onMain([subject = batteryInfoSignal_, battery] { subject.sendNext(battery); });
}

// ---- unbind and firmware outcomes ----

void BandLogic::BandUnbindLogicUnbindSuccess(BandUnbindOperation&) {
  // An outcome that arrives after the operation has changed is ignored, so it cannot publish an
  // unbind state or overwrite the newer operation.
  if (curOperType_.load() != kBandOperUnbind) return;
  sendBandStateSingal(kBandStateUnbound);
  curOperType_.store(kBandOperSync);
}

void BandLogic::BandUnbindLogicUnbindFailedWithError(BandUnbindOperation&, int64_t code) {
  KVERR(base::stringWithFormat("[Band Logic] unbind failed with error: %d", code));
  if (curOperType_.load() != kBandOperUnbind) return;
  sendBandStateSingal(kBandStateUnbindFailed);
  curOperType_.store(kBandOperSync);
}

std::string BandLogic::BandFwUpgradeLogicNeedFwPath(BandFwUpgradeOperation&) {
  return PeripheralFirmware::zenTrixFWPath().value_or("");
}

void BandLogic::BandFwUpgradeLogicWithProgress(BandFwUpgradeOperation&, double progress) {
  KVLOG(base::stringWithFormat("fw upgrading progress: %.0f", progress));
  sendFwUpgradeProgress(progress);
}

void BandLogic::BandFwUpgradeLogicFwUpgradeWillRestart(BandFwUpgradeOperation&) {
  KVLOG("[Band Logic] the band will restart after the upgrade.");
  // Must be set before the band drops the link: the disconnect branch of handleMsgSignal uses it
  // up to schedule the reconnect.
  needReconnectAtFwReboot_.store(true);
}

void BandLogic::BandFwUpgradeLogicFwUpgradeSuccess(BandFwUpgradeOperation&) {
  KVLOG("[Band Logic] firmware upgrade succeeded.");
  // The check keeps an outcome that arrives outside an upgrade from closing the subject on which
  // listeners wait for the next one.
  if (curOperType_.load() == kBandOperFwUpgrade) endFwUpgradeSignal(true);
  curOperType_.store(kBandOperSync);
}

void BandLogic::BandFwUpgradeLogicFwUpgradeFailWithError(BandFwUpgradeOperation&, int64_t code) {
  KVERR(base::stringWithFormat("fw upgrade fail with %d", code));
  if (curOperType_.load() == kBandOperFwUpgrade) {
    endFwUpgradeSignal(false);
  }
  // Back to sync, since startSyncData refuses to run while the operation is still upgrade.
  curOperType_.store(kBandOperSync);
}
