/*
 * Runs the one scale controller, which joins the separate scale parts and turns their reports into
 * signals for the rest of the application. Room messages pass through handleMsgSignal to
 * sendScaleState, which does the follow-up work for a state before publishing it. Live readings
 * from the background scan and from the connection meet in acceptLiveReading, where repeats are
 * dropped. A firmware upgrade is remembered first and fired either at once or when the connected
 * state arrives. The parts are created in setUp, which has to finish before other methods are
 * used.
 */
#include "scalecontrol/ScaleLogic.h"

#include <cmath>

#include "base/Format.h"
#include "base/NotificationCenter.h"
#include "base/SharedInstance.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/scale/BLEORScale.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ble/Central.h"
#include "platform/ui/Application.h"
#include "scalecontrol/KVScaleInfo.h"

namespace {

// The central's states and the room's own messages.
constexpr int64_t kCentralResetting = 1;
constexpr int64_t kCentralPoweredOff = 4;
constexpr int64_t kCentralPoweredOn = 5;

// Runs the work inline when already on the main thread; otherwise it is queued and the caller does
// not wait for it.
void onMainThread(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    platform::mainQueue().async(std::move(work));
  }
}

// Allocated once and never deleted, so it stays usable while other static objects are destroyed.
// Its maker returns an empty pointer, which defaultControl reads as "not made yet".
base::SharedInstance<ScaleLogic>& slot() {
  static auto* instance = new base::SharedInstance<ScaleLogic>([] { return std::shared_ptr<ScaleLogic>(); }, nullptr);
  return *instance;
}

}  // namespace

std::shared_ptr<ScaleLogic> ScaleLogic::defaultControl() {
  // Made outside the slot's maker: set-up subscribes and may call back.
  static std::mutex makeMutex;
  // Held until setUp has finished, so a second thread cannot receive a controller whose parts are
  // still null. The mutex is not recursive: nothing that setUp runs on this thread may call
  // defaultControl.
  std::lock_guard lock(makeMutex);
  auto existing = slot().get();
  if (existing) return existing;
  auto made = std::shared_ptr<ScaleLogic>(new ScaleLogic());
  slot().set(made);
  made->setUp();
  return made;
}

ScaleLogic::ScaleLogic() { lastScaleDMTime_ = platform::Clock::current().now().secondsSince1970; }

ScaleLogic::~ScaleLogic() { base::NotificationCenter::defaultCenter().removeObserver(this); }

std::weak_ptr<ScaleLogic> ScaleLogic::weakSelf() { return std::static_pointer_cast<ScaleLogic>(shared_from_this()); }

// Separate from the constructor because shared_from_this works only once a shared_ptr owns the
// object. The parts are given weak pointers, so owning them here forms no cycle.
void ScaleLogic::setUp() {
  auto self = std::static_pointer_cast<ScaleLogic>(shared_from_this());
  bindLogic_ = ScaleBindLogic::initWithStatusDelegate(std::weak_ptr<ScaleBindStatusDelegate>(self));
  bgLogic_ = ScaleBGScanLogic::initWithDelegate(std::weak_ptr<ScaleBGScanDelegate>(self));
  fwUDLogic_ = ScaleFWUdLogic::initWithDelegate(std::weak_ptr<ScaleFWDelegate>(self));
  connectLogic_ = ScaleConnectLogic::initWithDelegate(std::weak_ptr<ScaleConnectProcessDelegate>(self));
  unbindLogic_ = ScaleUnbindLogic::initWithDelegate(std::weak_ptr<ScaleUnbindDelegate>(self));
  auto& center = base::NotificationCenter::defaultCenter();
  std::weak_ptr<ScaleLogic> weak = self;
  center.addObserver(this, platform::ui::kApplicationDidBecomeActiveNotification, [weak](const base::Notification&) {
    if (auto logic = weak.lock()) logic->appToFG();
  });
  center.addObserver(this, platform::ui::kApplicationWillResignActiveNotification, [weak](const base::Notification&) {
    if (auto logic = weak.lock()) logic->appToBG();
  });
  // Last, because a room message may lead to bgLogic_, which must exist by then.
  initScaleOperRoom();
}

void ScaleLogic::appToFG() { bgLogic_->startBGScanTask(); }

void ScaleLogic::appToBG() { bgLogic_->stopBGScanTask(); }

void ScaleLogic::login() { initScaleOperRoom(); }

void ScaleLogic::logout() {
  auto room = scaleRoom();
  if (!room) return;
  // The disconnect blocks, so it runs on its own queue. The block holds the room, and the ready
  // flag is cleared after the wait whatever its result, so hasConnected can stay true until then.
  // The binding and the room's registration are kept.
  BLEQueueManager::getQueueWithName("ble.disconnect")->async([room] {
    (void)disconnectAndWait(room->pinfo());
    room->setInitialReady(false);
  });
}

// May be called repeatedly: an existing room is reused, and watchBTSignal keeps a subscription
// that is already active on it.
void ScaleLogic::initScaleOperRoom() {
  if (!hasBindScale()) return;
  if (!scaleRoom()) BLEHospital::defaultInstance()->registerOR(BLEORScale::create());
  watchBTSignal();
}

void ScaleLogic::watchBTSignal() {
  std::shared_ptr<BLEOperatingRoom> room = scaleRoom();
  if (!room) return;
  base::Subscription old;
  {
    std::lock_guard lock(mutex_);
    if (observedRoom_.lock() == room && signalDispoable_.isActive()) return;
    // The old subscription is moved out under the lock but ended after it is released, and the new
    // one is also made unlocked. A message handled during either step may reach sendScaleState,
    // which takes mutex_ itself.
    old = std::move(signalDispoable_);
    observedRoom_ = room;
  }
  old.unsubscribe();
  base::Subscription subscription = room->msgSignal().subscribeNext([weak = weakSelf()](const int64_t& message) {
    if (auto logic = weak.lock()) logic->handleMsgSignal(message);
  });
  std::lock_guard lock(mutex_);
  signalDispoable_ = std::move(subscription);
}

void ScaleLogic::restartScanLater() {
  ScaleBGScanLogic::bgQueue()->after(kScanRestartDelaySeconds, [weak = weakSelf()] {
    if (auto logic = weak.lock()) logic->bgLogic_->startBGScanTask();
  });
}

void ScaleLogic::handleMsgSignal(int64_t message) {
  // Messages can still arrive after an unbind or a sign-out; they must not restart the scan or
  // publish a state.
  if (!hasBindScale() || !hasLogin()) {
    KVLOG(base::stringWithFormat("scale room message %@ ignored: no bound scale or nobody signed in", message));
    return;
  }
  switch (message) {
    case 0:
    case 2:
    case 3:
      return;
    case kCentralResetting:
      restartScanLater();
      return;
    case kCentralPoweredOff:
      sendScaleState(ScaleStateBluetoothOff);
      return;
    case kCentralPoweredOn:
      sendScaleState(ScaleStateBluetoothOn);
      restartScanLater();
      return;
    case BLEConnectEventDisconnected:
      sendScaleState(ScaleStateDisconnected);
      return;
    default:
      // Larger codes are passed on unchanged as states, so room events and scale states share one
      // numbering. Negative values are dropped.
      if (message > kCentralPoweredOn) sendScaleState(message);
  }
}

bool ScaleLogic::isConnecting() const { return connectLogic_->isWorkingOn(); }

bool ScaleLogic::isDataSynchronizing() const { return connectLogic_->isSyncing(); }

std::optional<KVScaleDeviceInfo> ScaleLogic::connectedScaleDeviceInfo() const {
  auto room = scaleRoom();
  if (!room) return std::nullopt;
  return room->deviceInfo();
}

void ScaleLogic::setBindDelegate(std::weak_ptr<ScaleBindDelegate> delegate) {
  bindLogic_->setDelegate(std::move(delegate));
}

void ScaleLogic::setConnectDelegate(std::weak_ptr<ScaleConnectDelegate> delegate) {
  connectLogic_->setDelegate(std::move(delegate));
}

void ScaleLogic::startSearchNearestScale() { bindLogic_->startSearchNearestScale(); }

void ScaleLogic::bindScale(const std::shared_ptr<BLEPeripheralModal>& peripheral) { bindLogic_->bindScale(peripheral); }

void ScaleLogic::stopScan() { bindLogic_->stopScan(); }

void ScaleLogic::startBGScanTask() { bgLogic_->startBGScanTask(); }

void ScaleLogic::stopBGScanTask() { bgLogic_->stopBGScanTask(); }

void ScaleLogic::startRealTimeWeightBabyMode() {
  bgLogic_->startBGScanTask();
  bgLogic_->setIsBabyScaleMode(true);
  connectLogic_->setIsBabyScaleMode(true);
}

// Clears only the mode flags; the background scan that the start method switched on keeps running.
void ScaleLogic::stopRealTimeWeightBabyMode() {
  bgLogic_->setIsBabyScaleMode(false);
  connectLogic_->setIsBabyScaleMode(false);
}

bool ScaleLogic::startConnect() {
  const bool started = connectLogic_->startConnect();
  // The connection may have made the room.
  watchBTSignal();
  return started;
}

void ScaleLogic::unbindScale() {
  if (!hasBindScale()) {
    KVLOG("no bound scale to unbind.");
    return;
  }
  // The scan is stopped even when an unbind is already running; only the second unbind is
  // suppressed.
  bgLogic_->stopBGScanTask();
  if (unbindLogic_->isWorkingOn()) return;
  unbindLogic_->startUnbind();
}

void ScaleLogic::upgradeFW(const ScaleFirmwareItem& item) {
  if (!hasBindScale()) {
    KVLOG("no bound scale to upgrade.");
    return;
  }
  {
    // The item is stored before the flag is raised, so a connection event that sees the flag also
    // finds the image path.
    std::lock_guard lock(mutex_);
    needUpFWItem_ = item;
  }
  if (!scaleRoom()) return;
  // Raised before the connection check. When the scale is not connected, sendScaleState sees the
  // flag on the connected state and fires the upgrade.
  isNeedUpgrade_.store(true);
  if (hasConnected()) {
    fireUpgrade();
  } else {
    (void)startConnect();
  }
}

void ScaleLogic::fireUpgrade() {
  std::string path;
  {
    // The path is copied under the lock, so a later upgradeFW call cannot change it during this
    // transfer. With no stored item it stays empty, and the firmware part refuses an empty path.
    std::lock_guard lock(mutex_);
    if (needUpFWItem_) path = needUpFWItem_->imagePath;
  }
  // The transfer blocks its thread, hence the worker queue. The locked pointer keeps the
  // controller alive until the transfer returns.
  scaleQueue()->async([weak = weakSelf(), path] {
    auto logic = weak.lock();
    if (!logic) return;
    const bool upgraded = logic->fwUDLogic_->upgradeFW(path);
    onMainThread([weak, upgraded, path] {
      auto again = weak.lock();
      if (!again) return;
      if (upgraded) {
        again->fwSignal_.sendCompleted();
      } else {
        again->fwSignal_.sendError(base::Error{"scale.firmware", 1, "firmware transfer of " + path + " failed"});
      }
    });
    // Cleared after failure as well as success, so a failed transfer is not repeated at the next
    // connection.
    logic->isNeedUpgrade_.store(false);
  });
}

bool ScaleLogic::isInNearby() const {
  std::optional<base::Date> last;
  {
    std::lock_guard lock(mutex_);
    last = lastAdvTime_;
  }
  const double since = last ? platform::Clock::current().now().secondsSince1970 - last->secondsSince1970 : 0;
  // Whole seconds are compared: a scale last heard 19.9 s ago gives 19 and is nearby, one heard
  // 20.0 s ago is not.
  return static_cast<int64_t>(std::floor(since)) < kNearbySeconds;
}

void ScaleLogic::showBluetoothOpenAlertView() {
  platform::globalAsync([] {
    platform::ble::CentralOptions options;
    options.showPowerAlert = true;
    // The platform offers to switch Bluetooth on when such a central is made.
    (void)platform::ble::Central::create({}, nullptr, options);
  });
}

// ---- the parts' reports ----

void ScaleLogic::pushState(int64_t state) {
  onMainThread([weak = weakSelf(), state] {
    if (auto logic = weak.lock()) logic->scaleStateSignal_.sendNext(state);
  });
}

// The follow-up work comes before pushState, so a subscriber told of a new bind finds the new room
// already observed.
void ScaleLogic::sendScaleState(int64_t state) {
  if (state == ScaleStateBound) {
    // A new bind registered a new room: observe it.
    initScaleOperRoom();
    bgLogic_->startBGScanTask();
  }
  if (state == ScaleStateConnected) {
    {
      // A connection counts as hearing from the scale, so the nearby period starts anew.
      std::lock_guard lock(mutex_);
      lastAdvTime_ = platform::Clock::current().now();
    }
    watchBTSignal();
    if (isNeedUpgrade_.load()) fireUpgrade();
  }
  pushState(state);
}

// Stable and unstable readings have separate marks, compared for equality only. An unstable
// reading at time 100 passes, a second unstable one at 100 is dropped, and a stable one at 100
// still passes.
bool ScaleLogic::scaleDataCheck(const ScaleDataModel& model) {
  if (model.isStableData) {
    if (model.time == lastScaleStableDMTime_.load()) return false;
    lastScaleStableDMTime_.store(model.time);
  } else if (model.time == lastScaleDMTime_.load()) {
    return false;
  }
  // Reached only by new readings, so a scale repeating the same stable reading does not request a
  // connection each time.
  if (connectLogic_->needSyncData() && model.isStableData) (void)startConnect();
  // Only unstable readings move this mark: the first unstable reading of a
  // new weighing may share the second of the stable one before it.
  if (!model.isStableData) lastScaleDMTime_.store(model.time);
  return true;
}

void ScaleLogic::acceptLiveReading(const ScaleDataModel& model, bool babyMode) {
  if (!scaleDataCheck(model)) return;
  // Read once, so the sync date and the nearby time agree. A dropped repeat updates neither.
  const base::Date now = platform::Clock::current().now();
  KVScaleInfo::defaultScaleInfo()->updateLastSyncDate(now);
  if (babyMode) {
    babyModeRealTimeSignal_.sendNext(model);
  } else {
    realTimeSignal_.sendNext(model);
  }
  // Locked only after the reading is published, so a subscriber may call isInNearby, which takes
  // the same mutex, without a deadlock.
  std::lock_guard lock(mutex_);
  lastAdvTime_ = now;
}

// Scan readings take the same path as connection readings, so one that arrives by both routes is
// published once.
void ScaleLogic::scaleBGSendRealTimeBabyModeSignal(const ScaleDataModel& model) {
  scaleConnectSendRealTimeBabyModeSignal(model);
}

void ScaleLogic::scaleBGSendRealTimeSignal(const ScaleDataModel& model) { scaleConnectSendRealTimeSignal(model); }

void ScaleLogic::scaleConnectSendRealTimeBabyModeSignal(const ScaleDataModel& model) { acceptLiveReading(model, true); }

void ScaleLogic::scaleConnectSendRealTimeSignal(const ScaleDataModel& model) { acceptLiveReading(model, false); }

void ScaleLogic::scaleConnectLogicSendLowBatterySignal(const std::string& flag) { lowBatterySignal_.sendNext(flag); }

// Moves to the main thread, where fireUpgrade also sends the completion or error of the same
// signal.
void ScaleLogic::scaleFWSendProgress(double progress) {
  onMainThread([weak = weakSelf(), progress] {
    if (auto logic = weak.lock()) logic->fwSignal_.sendNext(progress);
  });
}
