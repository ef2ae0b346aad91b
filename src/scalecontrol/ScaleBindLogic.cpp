/*
 * Finds a nearby scale by its advertisements and binds it to the account, in two phases linked by
 * the user's confirmation. startSearchNearestScale queues runScan, which blocks on the scan task
 * while onScannedScale filters the readings: unstable ones go to the screen, the first new stable
 * one is offered and ends the scan. bindScale then connects, reads the device information, sets
 * the clock and registers with the cloud, finishing in sendSuccess or sendErrType. scanGeneration_
 * and skipBind_ decide whether the end of a scan may still report; mutex_ guards the delegate,
 * task, subscription and device information.
 */
#include "scalecontrol/ScaleBindLogic.h"

#include <nlohmann/json.hpp>

#include "banddata/network/BandNetworkTask.h"
#include "base/Format.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/profile/ScaleGatt.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "scale/ScaleAdvertisement.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/KVScaleDeviceInfoReading.h"
#include "scalecontrol/KVScaleInfo.h"

namespace {

// The last four digits only: the log needs no full device address.
std::string masked(const std::string& identifier) {
  // Four characters or fewer are hidden whole, since the tail would be the entire identifier. A
  // longer one keeps its length: "ABCDEF" becomes "**CDEF".
  if (identifier.size() <= 4) return std::string(identifier.size(), '*');
  return std::string(identifier.size() - 4, '*') + identifier.substr(identifier.size() - 4);
}

}  // namespace

// The time of the last offered reading starts at now. onScannedScale compares it for equality
// only, so a reading with any other time counts as a new weighing.
ScaleBindLogic::ScaleBindLogic() { lastScaleStableDMTime_ = platform::Clock::current().now().secondsSince1970; }

std::shared_ptr<ScaleBindLogic> ScaleBindLogic::initWithStatusDelegate(std::weak_ptr<ScaleBindStatusDelegate> status) {
  auto logic = std::shared_ptr<ScaleBindLogic>(new ScaleBindLogic());
  logic->statusDelegate_ = std::move(status);
  return logic;
}

std::weak_ptr<ScaleBindLogic> ScaleBindLogic::weakSelf() {
  return std::static_pointer_cast<ScaleBindLogic>(shared_from_this());
}

void ScaleBindLogic::setDelegate(std::weak_ptr<ScaleBindDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

KVScaleDeviceInfo ScaleBindLogic::dinfo() const {
  std::lock_guard lock(mutex_);
  return dinfo_;
}

// Copies the delegate under the lock and calls it after release, so a delegate may call
// setDelegate or stopScan from its callback without blocking on mutex_. On the main thread the
// call happens before this returns; elsewhere it is queued, still for the delegate set at the time
// of this call.
void ScaleBindLogic::onMain(std::function<void(ScaleBindDelegate&)> call) {
  std::weak_ptr<ScaleBindDelegate> target;
  {
    std::lock_guard lock(mutex_);
    target = delegate_;
  }
  auto deliver = [target, call = std::move(call)] {
    if (auto delegate = target.lock()) call(*delegate);
  };
  if (platform::isMainThread()) {
    deliver();
  } else {
    platform::mainQueue().async(std::move(deliver));
  }
}

// ---- scanning ----

bool ScaleBindLogic::fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                                      const platform::ble::AdvertisementData& advertisement) {
  peripheral.setLocalName(advertisement.localName.value_or(""));
  return processScannedPeripheralWithAdvDict(peripheral, advertisement);
}

bool ScaleBindLogic::processScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                                         const platform::ble::AdvertisementData& advertisement) {
  scale::Advertisement adv;
  adv.localName = advertisement.localName.value_or("");
  for (const auto& uuid : advertisement.serviceUUIDs) adv.serviceUUIDs.push_back(uuid.toString());
  adv.manufacturerData = advertisement.manufacturerData.value_or(base::Bytes{});
  scale::ScannedScale record;
  // No address is passed, so a scale with any MAC can match, unlike in the background scan.
  const bool recognised = scale::recogniseScaleAdvertisement(record, adv);
  peripheral.setLocalName(record.localName);
  if (record.localName == scale::kScaleLocalName) peripheral.setServiceUUIDs(advertisement.serviceUUIDs);
  if (!record.macAddr.empty()) peripheral.setMacAddr(record.macAddr);
  if (recognised) peripheral.setType(scale::kScalePeripheralType);
  KVLOG(base::stringWithFormat("Name:%@", peripheral.name()));
  KVLOG(base::stringWithFormat("localName:%@", peripheral.localName()));
  KVLOG(base::stringWithFormat("macAddr:%@", masked(peripheral.macAddr())));
  KVLOG(base::stringWithFormat("serviceUUIDs:%@", static_cast<int64_t>(peripheral.serviceUUIDs().size())));
  return recognised;
}

void ScaleBindLogic::startSearchNearestScale() {
  KVLOG("start to scan weight scale...............");
  if (!bluetoothIsOpened()) {
    onMain([](ScaleBindDelegate& d) { d.scaleBindResult(ScaleBindResultBluetoothOff); });
    return;
  }
  // The order matters: stopScan raises skipBind_, then the generation moves on, and the flag is
  // cleared last. At each moment in between, the earlier scan sees the flag or a foreign
  // generation and so reports nothing.
  stopScan();
  scanedPerperal_ = false;
  findSomeScale_ = false;
  const uint64_t generation = ++scanGeneration_;
  skipBind_ = false;
  scaleQueue()->async([weak = weakSelf(), generation] {
    if (auto logic = weak.lock()) logic->runScan(generation);
  });
}

void ScaleBindLogic::runScan(uint64_t generation) {
  // A stop or a newer start may come before the queue gets here. With two quick starts, the block
  // queued with 1 finds the generation at 2 and returns without scanning.
  if (generation != scanGeneration_.load() || skipBind_.load()) return;
  auto task = BLECenterTask::getTaskbyActionType("center.scan");
  task->setSDValueForKey(std::string(scale::kScalePeripheralType), kPeripheralType);
  task->setRecognitor(std::static_pointer_cast<BLECenterScanRecognitionProtocol>(
      std::static_pointer_cast<ScaleBindLogic>(shared_from_this())));
  base::Subscription subscription =
      task->receivedata().watchSignal().subscribeNext([weak = weakSelf(), generation](const BLEWatchValue& value) {
        auto logic = weak.lock();
        const auto* record = std::get_if<std::shared_ptr<BLEPeripheralModal>>(&value);
        if (logic && record && *record) logic->onScannedScale(generation, *record);
      });
  // Takes mutex_ itself, so it has to run outside the block below; one thread cannot lock a
  // std::mutex twice.
  cancelSubscription();
  {
    std::lock_guard lock(mutex_);
    scanTask_ = task;
    scanDisp_ = std::move(subscription);
  }
  (void)task->beWait();  // runs to its limit unless stopped; an empty scan fails
  task->setRecognitor(nullptr);
  auto cancel = BLECenterTask::getTaskbyActionType("center.cancelscan");
  cancel->setSDValueForKey(std::static_pointer_cast<BLETask>(task), kBLETask);
  (void)cancel->beWait();

  KVLOG("complete scan weight scale task...................");
  // A stopped scan (also by the offer of a stable reading) reports nothing.
  if (generation != scanGeneration_.load() || skipBind_.load()) return;
  // Reads the flag and resets it in one step: 3 when some scale gave a usable reading, 2 when none
  // did.
  const int64_t result = findSomeScale_.exchange(false) ? ScaleBindResultNoStableReading : ScaleBindResultNoScale;
  stopScan();
  onMain([result](ScaleBindDelegate& d) { d.scaleBindResult(result); });
}

void ScaleBindLogic::onScannedScale(uint64_t generation, const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  if (generation != scanGeneration_.load() || skipBind_.load() || scanedPerperal_.load()) return;
  if (!bluetoothIsOpened()) {
    // One result per scan: the scan ends here.
    stopScan();
    onMain([](ScaleBindDelegate& d) { d.scaleBindResult(ScaleBindResultBluetoothOff); });
    return;
  }
  const auto& services = peripheral->serviceDataDict();
  auto data = services.find(ScaleGatt::kBodyCompositionService);
  if (data == services.end()) return;
  const ScaleDataModel model = ScaleDataModel::parseWeightAdvData(data->second);
  // These readings do not count as finding a scale: a scan that meets nothing else ends with
  // result 2.
  if (model.isLeaveScale || model.isRestartData || model.isOverWeight) return;
  // Set ahead of the stable and repeat checks, so a scan with only unstable readings or an already
  // offered weighing ends with 3.
  findSomeScale_ = true;
  KVLOG(base::stringWithFormat("AdvertimentData = %.2f", static_cast<double>(model.weight)));
  if (!model.isStableData) {
    onMain([model](ScaleBindDelegate& d) { d.scaleBindSendScaleData(model); });
    return;
  }
  KVLOG(base::stringWithFormat("<><><><><><><><>Scaning for Bind ok, model:%@", model.description()));
  // The same weighing is offered once: after a failed bind the person weighs again.
  if (model.time == lastScaleStableDMTime_.load()) return;
  lastScaleStableDMTime_ = model.time;
  scanedPerperal_ = true;
  // The offer stops the scan: its end, which follows at once, reports nothing.
  skipBind_ = true;
  cancelSubscription();
  onMain([peripheral, model](ScaleBindDelegate& d) { d.scaleBindReadyWithModel(peripheral, model); });
  std::shared_ptr<BLECenterTask> task;
  {
    std::lock_guard lock(mutex_);
    // Copied, not moved: the queued stopScan still needs scanTask_ to detach the recognitor.
    task = scanTask_;
  }
  stopScanTask(task);
  scaleQueue()->async([weak = weakSelf()] {
    if (auto logic = weak.lock()) logic->stopScan();
  });
}

void ScaleBindLogic::cancelSubscription() {
  base::Subscription old;
  {
    std::lock_guard lock(mutex_);
    old = std::move(scanDisp_);
  }
  old.unsubscribe();
}

void ScaleBindLogic::stopScan() {
  // Set before the task is stopped, because stopping wakes runScan, which then checks this flag
  // and must find it true to stay silent.
  skipBind_ = true;
  std::shared_ptr<BLECenterTask> task;
  {
    std::lock_guard lock(mutex_);
    task = std::move(scanTask_);
    scanTask_.reset();
  }
  if (task) {
    stopScanTask(task);
    task->setRecognitor(nullptr);
  }
  cancelSubscription();
}

// ---- binding ----

void ScaleBindLogic::bindScale(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  cancelSubscription();
  // Sent on the calling thread before the work is queued, so the controller hears 1 ahead of the 2
  // or 3 that ends the bind.
  dealScaleState(ScaleStateBindStarted);
  scaleQueue()->async([weak = weakSelf(), peripheral] {
    auto logic = weak.lock();
    if (!logic) return;
    logic->tryToConnectRightPeripheralWithBlock(
        peripheral, [weak, peripheral](bool success, int64_t code, std::shared_ptr<BLEPeripheralModal>) {
          // Uses the captured peripheral, not the block's argument, which is null when connecting
          // or reading failed; afterConnectStep needs it to disconnect.
          if (auto again = weak.lock()) again->afterConnectStep(peripheral, success, code);
        });
  });
}

void ScaleBindLogic::tryToConnectRightPeripheralWithBlock(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                                                          ConnectBlock block) {
  if (!connectToPeripheral(peripheral)) {
    block(false, ScaleBindResultConnectFailed, nullptr);
    return;
  }
  scaleQueue()->async([weak = weakSelf(), peripheral, block = std::move(block)] {
    auto logic = weak.lock();
    if (!logic) return;
    if (!discoverWithPeripheral(peripheral)) {
      KVLOG("discover service and characteristic failed.");
      block(false, ScaleBindResultConnectFailed, nullptr);
      return;
    }
    KVScaleDeviceInfo info;
    const bool read = getScaleBasicInfoWithDeviceInfo(peripheral, info);
    {
      // Kept before the checks and before block runs, since a successful block leads to
      // registerWithCloud, which reads it back through dinfo().
      std::lock_guard lock(logic->mutex_);
      logic->dinfo_ = info;
    }
    // A system id of another length leaves no device id: nothing to register with the cloud.
    if (!read || scaleMACAddr(info).empty()) {
      KVLOG("get basic info failed.");
      block(false, ScaleBindResultConnectFailed, nullptr);
      return;
    }
    if (bluetoothIsOpened()) {
      block(true, ScaleBindResultBound, peripheral);
    } else {
      block(false, ScaleBindResultBluetoothOff, peripheral);
    }
  });
}

void ScaleBindLogic::afterConnectStep(const std::shared_ptr<BLEPeripheralModal>& peripheral, bool success,
                                      int64_t code) {
  // Checked ahead of success: when Bluetooth goes off midway, the connection step may report 1,
  // and the screen is to hear 4 instead.
  if (!bluetoothIsOpened()) {
    // State 2 as well: the controller waits for the end of every bind it saw start.
    sendErrType(ScaleBindResultBluetoothOff);
    doDisconnect(peripheral);
    return;
  }
  if (!success) {
    sendErrType(code);
    doDisconnect(peripheral);
    return;
  }
  (void)setTime(peripheral);
  // Reached whether or not the clock was set: the result of setTime is discarded.
  registerWithCloud(peripheral);
}

void ScaleBindLogic::registerWithCloud(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  const KVScaleDeviceInfo info = dinfo();
  auto request = std::make_shared<BandNetworkTask>();
  // The callback captures request, which keeps the task alive as long as the callback exists.
  // Information without a bind date is registered with the current time.
  request->updateBindBandInfoWithMacAdrBandDeviceIDDeviceTypeDeviceSourceDeviceFwVerBandUserIDCRCBindDateCompeletion(
      scaleMACAddr(info), info.deviceId, kDeviceType, kDeviceSource, info.firmwareVersion, getCurrentUserIDCRC8(),
      info.bindDate.value_or(platform::Clock::current().now()),
      [weak = weakSelf(), peripheral, request](bool ok, const std::optional<std::string>&, const base::json&, int64_t) {
        auto logic = weak.lock();
        if (!logic) return;
        if (!ok) {
          logic->sendErrType(ScaleBindResultServerFailed);
          doDisconnect(peripheral);
          return;
        }
        const KVScaleDeviceInfo bound = logic->dinfo();
        // Comes after the cloud has accepted, so a refused bind records nothing locally, and
        // before sendSuccess, so the recording has been done by the time state 3 goes out.
        updateScaleInfoDeviceInfo(peripheral, bound);
        KVLOG(base::stringWithFormat("bind success, device info is ..... %@", bound.description()));
        doDisconnect(peripheral);
        logic->sendSuccess();
      });
}

void ScaleBindLogic::dealScaleState(int64_t state) {
  if (auto status = statusDelegate_.lock()) status->sendScaleState(state);
}

void ScaleBindLogic::sendSuccess() {
  dealScaleState(ScaleStateBound);
  KVScaleInfo::defaultScaleInfo()->updateLastSyncDate(platform::Clock::current().now());
  onMain([](ScaleBindDelegate& d) { d.scaleBindResult(ScaleBindResultBound); });
}

// The controller gets just state 2, first and on this thread; the reason code goes to the screen
// on the main thread.
void ScaleBindLogic::sendErrType(int64_t result) {
  dealScaleState(ScaleStateBindFailed);
  onMain([result](ScaleBindDelegate& d) { d.scaleBindResult(result); });
}
