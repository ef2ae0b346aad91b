/*
 * Takes a connect run from its first checks to a prepared link and passes what the scale sends on
 * to two receivers. startConnect queues runFind on the scale queue; the scale it finds goes to
 * connectScaleWithPeripheral, whose steps block one after another and report through a callback
 * run inline. isWorkingOn_ admits one run from startConnect at a time and is released by sendError
 * or sendSuccess, so every path of a run has to end in one of them. mutex_ guards the peripheral,
 * device information, subscriptions and optional receiver; conDelegate_ needs no lock because it
 * is set only at creation.
 */
#include "scalecontrol/ScaleConnectLogic.h"

#include "base/Format.h"
#include "ble/core/BLECenterManager.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLETask.h"
#include "ble/profile/ScaleCommand.h"
#include "ble/profile/ScaleGatt.h"
#include "ble/scale/BLEORScale.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "platform/ble/Central.h"
#include "platform/ble/Peripheral.h"
#include "scale/ScaleAdvertisement.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/ScaleBindLogic.h"
#include "scalecontrol/KVScaleInfo.h"

namespace {

// On the main thread the work runs at once, before this returns; from other threads it is queued
// and the caller goes on.
void onMainThread(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    platform::mainQueue().async(std::move(work));
  }
}

// A missing record or a record without a peripheral counts as not connected.
bool isConnected(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto p = peripheral ? peripheral->peripheral() : nullptr;
  return p && p->state() == platform::ble::PeripheralState::connected;
}

std::shared_ptr<platform::ble::Central> central() { return BLECenterManager::shareManager()->cbManager(); }

}  // namespace

// The constructor is private, so std::make_shared cannot be used here. Shared ownership is
// required, since weakSelf depends on shared_from_this.
std::shared_ptr<ScaleConnectLogic> ScaleConnectLogic::initWithDelegate(
    std::weak_ptr<ScaleConnectProcessDelegate> delegate) {
  auto logic = std::shared_ptr<ScaleConnectLogic>(new ScaleConnectLogic());
  logic->conDelegate_ = std::move(delegate);
  return logic;
}

// For callbacks that may outlive this object: they lock the pointer and do nothing once it is
// gone. Not usable in the constructor, where no shared owner exists yet.
std::weak_ptr<ScaleConnectLogic> ScaleConnectLogic::weakSelf() {
  return std::static_pointer_cast<ScaleConnectLogic>(shared_from_this());
}

void ScaleConnectLogic::setDelegate(std::weak_ptr<ScaleConnectDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

// Returns a copy of the pointer, so callers can run long tasks on the peripheral without holding
// mutex_.
std::shared_ptr<BLEPeripheralModal> ScaleConnectLogic::bindedPeripheral() const {
  std::lock_guard lock(mutex_);
  return bindedPeripheral_;
}

KVScaleDeviceInfo ScaleConnectLogic::deviceInfo() const {
  std::lock_guard lock(mutex_);
  return deviceInfo_;
}

// ---- the run ----

bool ScaleConnectLogic::startConnect() {
  // This refusal is reported as a state only; the Bluetooth one below also sends an error to the
  // optional receiver.
  if (!hasBindScale() || !hasLogin()) {
    KVLOG("no bound scale or nobody signed in: no scale connection.");
    dealScaleState(ScaleStateNotConnected);
    return false;
  }
  if (!bluetoothIsOpened()) {
    sendError(ScaleConnectErrorBluetoothOff);
    dealScaleState(ScaleStateNotConnected);
    return false;
  }
  bool expected = false;
  // Only the caller that flips the flag from false to true queues a run. A second call during a
  // run returns true and starts nothing.
  if (!isWorkingOn_.compare_exchange_strong(expected, true)) return true;
  scaleQueue()->async([weak = weakSelf()] {
    if (auto logic = weak.lock()) logic->runFind();
  });
  return true;
}

// Tries the stored identifier first, which needs no scan, and falls back to the connected list and
// the timed scan.
void ScaleConnectLogic::runFind() {
  const std::string identifier = curBindedScalePeripheralIdentifer();
  if (auto known = retrievePeripheralWithIdentifier(identifier)) {
    connectScaleWithPeripheral(known);
    return;
  }
  // The block is called before findRightOnePeripheralTypeWithBlock returns, so capturing `this` is
  // enough: the queued work holds the object meanwhile.
  findRightOnePeripheralTypeWithBlock([this](bool, std::shared_ptr<BLEPeripheralModal> found) {
    if (found) {
      connectScaleWithPeripheral(found);
      return;
    }
    sendError(ScaleConnectErrorNotFound);
    dealScaleState(ScaleStateNotConnected);
    isConnecting_.store(false);
  });
}

// The block's flag is true on both paths; a null record is what says that nothing was found.
void ScaleConnectLogic::findRightOnePeripheralTypeWithBlock(const FindBlock& block) {
  const std::string identifier = curBindedScalePeripheralIdentifer();
  if (!identifier.empty()) {
    // A scale that already has a connection may not advertise, so the connected ones are compared
    // before a scan is spent on it.
    for (const auto& record : retrieveConnectedPeripherals()) {
      auto p = record->peripheral();
      if (p && p->identifier().toString() == identifier) {
        block(true, record);
        return;
      }
    }
  }
  // The stored MAC is widened as the background scan widens it: a scale
  // stored by its last six digits advertises all twelve.
  block(true, doScanPolicyWithMacAddr(bindedScaleMacAddr()));
}

std::string ScaleConnectLogic::curBindedScalePeripheralIdentifer() {
  return KVScaleInfo::defaultScaleInfo()->getScalePeripheralUUID();
}

// Gives null for an empty, unreadable or unknown identifier, which sends runFind on to its other
// ways. One identifier is asked for, so the first result is the one.
std::shared_ptr<BLEPeripheralModal> ScaleConnectLogic::retrievePeripheralWithIdentifier(const std::string& identifier) {
  if (identifier.empty()) return nullptr;
  auto uuid = platform::ble::Uuid::parse(identifier);
  if (!uuid) return nullptr;
  auto found = central()->retrievePeripheralsWithIdentifiers({*uuid});
  if (found.empty() || !found.front()) return nullptr;
  return BLEPeripheralModal::initWithCBPeripheral(found.front());
}

std::vector<std::shared_ptr<BLEPeripheralModal>> ScaleConnectLogic::retrieveConnectedPeripherals() {
  std::vector<std::shared_ptr<BLEPeripheralModal>> out;
  for (const auto& p : central()->retrieveConnectedPeripheralsWithServices({ScaleGatt::kBodyCompositionService})) {
    if (p) out.push_back(BLEPeripheralModal::initWithCBPeripheral(p));
  }
  return out;
}

// Blocks the calling queue for the scan, which is given `seconds` as its wait time, then returns
// what was seen, possibly an empty list.
std::vector<std::shared_ptr<BLEPeripheralModal>> ScaleConnectLogic::scanPeripheralsWithMacAddrWithWaitTime(
    const std::string& mac, int64_t seconds) {
  auto task = BLECenterTask::getTaskbyActionType("center.scan");
  task->setSDValueForKey(std::string(scale::kScalePeripheralType), kPeripheralType);
  task->setSDValueForKey(mac, kScanSpecifiedMACADDR);
  task->setWaitTime(seconds);
  // This object judges the advertisements itself, through fillScannedPeripheralWithAdvDict.
  task->setRecognitor(std::static_pointer_cast<BLECenterScanRecognitionProtocol>(
      std::static_pointer_cast<ScaleConnectLogic>(shared_from_this())));
  (void)task->beWait();  // an empty scan fails; the list says what was seen
  // Cleared once the wait is over, so the finished task no longer refers to this object.
  task->setRecognitor(nullptr);
  // Sent whether the scan succeeded or failed, and given the scan task so that it is clear which
  // scan to cancel.
  auto cancel = BLECenterTask::getTaskbyActionType("center.cancelscan");
  cancel->setSDValueForKey(std::static_pointer_cast<BLETask>(task), kBLETask);
  (void)cancel->beWait();
  return task->scannedPeripheral().value_or(std::vector<std::shared_ptr<BLEPeripheralModal>>{});
}

std::shared_ptr<BLEPeripheralModal> ScaleConnectLogic::getScaleWithMacAddrInPeripherals(
    const std::string& mac, const std::vector<std::shared_ptr<BLEPeripheralModal>>& peripherals) {
  for (const auto& record : peripherals) {
    // The comparison is exact: a different letter case or separator is no match. Records without a
    // MAC are passed over, so an empty `mac` finds nothing.
    if (record && !record->macAddr().empty() && record->macAddr() == mac) return record;
  }
  return nullptr;
}

std::shared_ptr<BLEPeripheralModal> ScaleConnectLogic::doScanPolicyWithMacAddr(const std::string& mac) {
  // Without a stored MAC nothing could match, so the 20 s scan is not started.
  if (mac.empty()) return nullptr;
  return getScaleWithMacAddrInPeripherals(mac, scanPeripheralsWithMacAddrWithWaitTime(mac, kReconnectScanSeconds));
}

bool ScaleConnectLogic::fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                                         const platform::ble::AdvertisementData& advertisement) {
  // Shares the recognition used when binding, so both scans read an advertisement the same way.
  return ScaleBindLogic::processScannedPeripheralWithAdvDict(peripheral, advertisement);
}

// The callback below runs inside tryToConnectRightPeripheralWithBlock, exactly once, on this
// thread. isConnecting_ therefore stays true through the history request and the other reads, and
// needSyncData answers false until they are done.
void ScaleConnectLogic::connectScaleWithPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  dealScaleState(ScaleStateConnecting);
  // Set again here because this method is public and can be called without startConnect.
  isWorkingOn_.store(true);
  tryToConnectRightPeripheralWithBlock(peripheral,
                                       [this](bool success, int64_t code, const std::shared_ptr<BLEPeripheralModal>&) {
                                         if (!success) {
                                           KVLOG(base::stringWithFormat("scale connection failed, code %@", code));
                                           dealScaleState(ScaleStateNotConnected);
                                           sendError(ScaleConnectErrorSetUpFailed);
                                           return;
                                         }
                                         // The history step returns after the count reply, so
                                         // records may still be arriving during the steps below.
                                         // None of these steps stops the run: a failed one still
                                         // leads to sendSuccess.
                                         readScaleHistoryData();
                                         registerLowBatteryNotify();
                                         readLowBattery();
                                         readAndSetIfNeedTestCharacter();
                                         sendSuccess();
                                       });
  isConnecting_.store(false);
}

// Runs the set-up in order and stops at the first refusal. Every failure gives the same code 1, so
// the code does not tell which step failed.
void ScaleConnectLogic::tryToConnectRightPeripheralWithBlock(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                                                             const ConnectBlock& block) {
  constexpr int64_t kFailed = 1;
  isConnecting_.store(true);
  if (!isConnected(peripheral)) {
    if (!connectToPeripheral(peripheral)) {
      block(false, kFailed, nullptr);
      return;
    }
    if (!discoverWithPeripheral(peripheral)) {
      KVLOG("discover service and characteristic failed.");
      block(false, kFailed, nullptr);
      return;
    }
  }
  // An existing room is reused and pointed at the current peripheral; a new one is created and
  // registered only if there is none.
  auto room = scaleRoom();
  if (!room) {
    room = BLEORScale::create();
    BLEHospital::defaultInstance()->registerOR(room);
  }
  room->setPinfo(peripheral);
  listenDataAfterConnected();

  // Filled locally and published only after the remaining steps succeed, so a failed attempt
  // leaves the earlier deviceInfo_ untouched.
  KVScaleDeviceInfo info;
  if (!getScaleBasicInfoWithDeviceInfo(peripheral, info)) {
    KVLOG("get basic info failed.");
    block(false, kFailed, nullptr);
    return;
  }
  if (!setupScaleConnectInterval(peripheral)) {
    KVLOG("setp scale connection interval failed.");
    block(false, kFailed, nullptr);
    return;
  }
  if (!setTime(peripheral)) {
    block(false, kFailed, nullptr);
    return;
  }
  // The identifier saved here is the one runFind looks up first next time, which can spare the
  // scan. Nothing is saved when nobody is signed in.
  if (hasLogin()) {
    auto record = KVScaleInfo::defaultScaleInfo();
    auto p = peripheral->peripheral();
    if (p) record->updateBindScalePeripheralUUID(p->identifier().toString());
    record->updateScaleFirmwareV(info.firmwareVersion);
  }
  {
    // Must be done before block(true), because the steps in that callback take their peripheral
    // from bindedPeripheral().
    std::lock_guard lock(mutex_);
    bindedPeripheral_ = peripheral;
    deviceInfo_ = info;
  }
  // The room gets its device information before it is marked ready. State 6 is reported before the
  // block, so it comes ahead of the history states.
  room->setDeviceInfo(info);
  room->setInitialReady(true);
  dealScaleState(ScaleStateConnected);
  block(true, 0, peripheral);
}

// ---- after the connection ----

bool ScaleConnectLogic::watchBytes(std::string_view notifyAction, std::string_view watchAction,
                                   base::Subscription& into,
                                   std::function<void(ScaleConnectLogic&, const base::Bytes&)> onBytes) {
  auto notify = scaleTask(std::string(notifyAction), bindedPeripheral());
  notify->setSDValueForKey(true, kEnableNotify);
  auto watch = scaleTask(std::string(watchAction), bindedPeripheral());
  watch->setSDValueForKey(true, kEnableNotifyWatcher);
  // The watch is chained to the notification and subscribed to before beWait starts the work, so
  // the first value finds a listener.
  notify->addNext(watch);
  base::Subscription subscription = watch->receivedata().watchSignal().subscribeNext(
      [weak = weakSelf(), onBytes = std::move(onBytes)](const BLEWatchValue& value) {
        // Values that arrive after the logic is gone, or that are not bytes, are dropped.
        auto logic = weak.lock();
        const auto* bytes = std::get_if<base::Bytes>(&value);
        if (logic && bytes) onBytes(*logic, *bytes);
      });
  {
    std::lock_guard lock(mutex_);
    into = std::move(subscription);
  }
  return notify->beWait();
}

void ScaleConnectLogic::listenDataAfterConnected() {
  const bool on = watchBytes(ScaleAction::kNotifyRealtimeData, ScaleAction::kWatchRealtimeData, realWeightDisposable_,
                             [](ScaleConnectLogic& logic, const base::Bytes& value) { logic.onLiveValue(value); });
  // A failure is only logged; the set-up goes on without treating it as a refusal.
  if (!on) KVLOG("set realtime data notify error! ");
}

void ScaleConnectLogic::onLiveValue(const base::Bytes& value) {
  // Values can still arrive after the scale has been unbound; they are ignored.
  if (!hasBindScale()) return;
  const ScaleDataModel model = ScaleDataModel::parseWeightAdvData(value);
  if (isBabyScaleMode_.load()) {
    // Baby mode drops only restart data; dirty and leave-scale readings are still delivered. The
    // normal mode below drops all three.
    if (!model.isRestartData) dealRealTimeBabyModeSignal(model);
    return;
  }
  if (model.isRestartData || model.isDirtyData || model.isLeaveScale) return;
  dealRealTimeSginal(model);
}

std::optional<uint8_t> ScaleConnectLogic::lowBatteryFlag(const base::Bytes& value) {
  if (value.size() == 1) return value[0];
  // Any other length is replaced by an empty value before parsing, so a longer one is not read by
  // its first two bytes.
  return ScaleCommand::lowBatteryLevel(value.size() == 2 ? value : base::Bytes{});
}

void ScaleConnectLogic::registerLowBatteryNotify() {
  const bool on = watchBytes(ScaleAction::kNotifyLowBattery, ScaleAction::kWatchLowBattery, lowBatteryDisposable_,
                             [](ScaleConnectLogic& logic, const base::Bytes& value) {
                               if (auto flag = lowBatteryFlag(value)) logic.dealLowBatterySignal(*flag);
                             });
  KVLOG(on ? "set scale low battery notify success." : "set scale low battery notify failed.");
}

// Asks for the flag once, so it can be delivered without waiting for a notification. Only the
// two-byte form is accepted here, while lowBatteryFlag also takes a single byte.
void ScaleConnectLogic::readLowBattery() {
  auto read = scaleTask(std::string(ScaleAction::kReadLowBattery), bindedPeripheral());
  if (!read->beWait()) return;
  const base::Bytes value = read->receivedata().data();
  if (value.size() != 2) return;
  if (auto flag = ScaleCommand::lowBatteryLevel(value)) dealLowBatterySignal(*flag);
}

// Writes only after a read that shows the switch unset; if the read fails, nothing is written.
void ScaleConnectLogic::readAndSetIfNeedTestCharacter() {
  auto read = scaleTask(std::string(ScaleAction::kReadTest), bindedPeripheral());
  if (!read->beWait()) return;
  if (ScaleCommand::testSwitchIsSet(read->receivedata().data())) return;
  (void)scaleTask(std::string(ScaleAction::kWriteTest), bindedPeripheral())->beWait();
}

// ---- deliveries ----

void ScaleConnectLogic::dealRealTimeSginal(const ScaleDataModel& model) {
  // The model is copied into the work, since the caller's reading may be gone when the main thread
  // gets to it. Only the weak delegate is captured, so delivery does not depend on this object.
  onMainThread([weak = conDelegate_, model] {
    if (auto delegate = weak.lock()) delegate->scaleConnectSendRealTimeSignal(model);
  });
}

void ScaleConnectLogic::dealRealTimeBabyModeSignal(const ScaleDataModel& model) {
  onMainThread([weak = conDelegate_, model] {
    if (auto delegate = weak.lock()) delegate->scaleConnectSendRealTimeBabyModeSignal(model);
  });
}

void ScaleConnectLogic::dealLowBatterySignal(int64_t flag) {
  onMainThread([weak = conDelegate_, flag] {
    // The flag travels as decimal text: 1 arrives as "1".
    if (auto delegate = weak.lock()) delegate->scaleConnectLogicSendLowBatterySignal(std::to_string(flag));
  });
}

// Called directly on the reporting thread, so the receiver has handled a state before the next
// step begins. A slow receiver holds up the run, and one that touches the UI must switch threads
// itself.
void ScaleConnectLogic::dealScaleState(int64_t state) {
  if (auto delegate = conDelegate_.lock()) delegate->sendScaleState(state);
}

// The receiver is copied under the lock and called outside it, so it may call setDelegate or
// bindedPeripheral from its callback without a deadlock.
void ScaleConnectLogic::toDelegate(std::function<void(ScaleConnectDelegate&)> call) {
  std::weak_ptr<ScaleConnectDelegate> target;
  {
    std::lock_guard lock(mutex_);
    target = delegate_;
  }
  onMainThread([target, call = std::move(call)] {
    if (auto delegate = target.lock()) call(*delegate);
  });
}

void ScaleConnectLogic::sendError(int64_t code) {
  // Released before the receiver hears of it, so a startConnect made from the callback is not
  // turned away as a run under way.
  isWorkingOn_.store(false);
  toDelegate([code](ScaleConnectDelegate& d) { d.ScaleConnectLogicFailWithError(code); });
}

// Success means that the link is prepared; a history transfer may still be running, and its end is
// reported by states 8 or 9.
void ScaleConnectLogic::sendSuccess() {
  isWorkingOn_.store(false);
  toDelegate([](ScaleConnectDelegate& d) { d.ScaleConnectLogicConnectedSuccess(); });
}
