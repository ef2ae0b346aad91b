/*
 * Turns the advertisements of one bound scale into live readings by keeping a long Bluetooth scan
 * going and restarting it when it ends. startBGScanTask picks the address, subscribes to the
 * scan's records and runs the task on bgQueue; sendRealTimeData parses a record's service data and
 * passes the model to the delegate on the main thread. onScanEnded clears up and, while Bluetooth
 * is on, schedules the next start. A generation number ties an end to its start, so the end of a
 * stopped scan restarts nothing. The task, address and subscription are shared between threads
 * under mutex_.
 */
#include "scalecontrol/ScaleBGScanLogic.h"

#include "base/Format.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/profile/ScaleGatt.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "scale/ScaleAdvertisement.h"
#include "scale/ScaleDataModel.h"

namespace {

// The central state that means "unsupported": no scan can ever run.
constexpr int64_t kCentralUnsupported = 2;

// On the main thread the work runs before this returns; from another thread it is queued, so it
// must own what it uses. Callers here capture a weak delegate and a copy of the model.
void onMainThread(std::function<void()> work) {
  if (platform::isMainThread()) {
    work();
  } else {
    platform::mainQueue().async(std::move(work));
  }
}

}  // namespace

std::shared_ptr<ScaleBGScanLogic> ScaleBGScanLogic::initWithDelegate(std::weak_ptr<ScaleBGScanDelegate> delegate,
                                                                     int64_t scanSeconds) {
  auto logic = std::shared_ptr<ScaleBGScanLogic>(new ScaleBGScanLogic());
  logic->delegate_ = std::move(delegate);
  logic->scanSeconds_ = scanSeconds;
  return logic;
}

ScaleBGScanLogic::~ScaleBGScanLogic() {
  // The end callback holds a weak pointer that no longer locks by now, so a scan ended here is not
  // restarted.
  std::lock_guard lock(mutex_);
  if (scanTask_) scanTask_->receivedata().setStatus(kBLEStatusDone);
}

std::shared_ptr<platform::DispatchQueue> ScaleBGScanLogic::bgQueue() {
  return BLEQueueManager::getQueueWithName("queue.scale.bg");
}

std::weak_ptr<ScaleBGScanLogic> ScaleBGScanLogic::weakSelf() {
  return std::static_pointer_cast<ScaleBGScanLogic>(shared_from_this());
}

std::string ScaleBGScanLogic::macAddr() const {
  std::lock_guard lock(mutex_);
  return macAddr_;
}

bool ScaleBGScanLogic::fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                                        const platform::ble::AdvertisementData& advertisement) {
  return processScannedPeripheralWithAdvDict(peripheral, advertisement, macAddr());
}

bool ScaleBGScanLogic::processScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                                           const platform::ble::AdvertisementData& advertisement,
                                                           const std::string& macAddr) {
  scale::Advertisement adv;
  adv.localName = advertisement.localName.value_or("");
  for (const auto& uuid : advertisement.serviceUUIDs) adv.serviceUUIDs.push_back(uuid.toString());
  adv.manufacturerData = advertisement.manufacturerData.value_or(base::Bytes{});
  scale::ScannedScale record;
  // A stopped scan's empty address matches no advertised one.
  const bool recognised = scale::recogniseScaleAdvertisement(record, adv, macAddr);
  // The record's fields are copied even when the scale is not recognised. The type is set only on
  // a match, and it is the same constant startBGScanTask gives the scan task under
  // kPeripheralType.
  peripheral.setLocalName(record.localName);
  if (record.localName == scale::kScaleLocalName) peripheral.setServiceUUIDs(advertisement.serviceUUIDs);
  if (!record.macAddr.empty()) peripheral.setMacAddr(record.macAddr);
  if (recognised) peripheral.setType(scale::kScalePeripheralType);
  return recognised;
}

void ScaleBGScanLogic::startBGScanTask() {
  if (isWorking_.load() || !hasLogin()) return;
  const std::string mac = bindedScaleMacAddr();
  if (!hasBindScale() || !bluetoothIsOpened() || mac.empty()) {
    KVLOG("scale background scan not started: no bound scale, no MAC or Bluetooth off");
    return;
  }
  // Two threads may start at once: one wins.
  bool expected = false;
  if (!isWorking_.compare_exchange_strong(expected, true)) return;

  auto task = BLECenterTask::getTaskbyActionType("center.scan");
  task->setSDValueForKey(std::string(scale::kScalePeripheralType), kPeripheralType);
  task->setSDBoolValue(true);
  task->setWaitTime(scanSeconds_);
  // Ties the scan's end to this start. For example, a start makes it 1 and a stop makes it 2; the
  // end then arrives with 1, differs, and leaves the state alone.
  const uint64_t generation = ++generation_;
  // Subscribed before beNotify runs the task, so no early record is missed. The handler holds a
  // weak pointer, since this object keeps the subscription and a strong one would form a cycle.
  base::Subscription subscription =
      task->receivedata().watchSignal().subscribeNext([weak = weakSelf()](const BLEWatchValue& value) {
        auto logic = weak.lock();
        const auto* record = std::get_if<std::shared_ptr<BLEPeripheralModal>>(&value);
        if (!logic || !record || !*record) return;
        if (!hasBindScale()) {
          logic->isWorking_.store(false);
          return;
        }
        const auto& services = (*record)->serviceDataDict();
        auto data = services.find(ScaleGatt::kBodyCompositionService);
        if (data != services.end() && !data->second.empty()) logic->sendRealTimeData(data->second);
      });
  base::Subscription old;
  {
    // The address has to be in place before setRecognitor below, because
    // fillScannedPeripheralWithAdvDict compares advertisements with it. The old subscription is
    // moved out and ended after the lock is released, so no unsubscribing runs under mutex_.
    std::lock_guard lock(mutex_);
    scanTask_ = task;
    macAddr_ = mac;
    old = std::move(bgScanTaskDisposable_);
    bgScanTaskDisposable_ = std::move(subscription);
  }
  old.unsubscribe();
  task->setRecognitor(std::static_pointer_cast<BLECenterScanRecognitionProtocol>(
      std::static_pointer_cast<ScaleBGScanLogic>(shared_from_this())));
  bgQueue()->async([weak = weakSelf(), task, generation] {
    task->beNotify([weak, task, generation](bool finished) {
      if (auto logic = weak.lock()) logic->onScanEnded(task, generation, finished);
    });
  });
}

void ScaleBGScanLogic::onScanEnded(const std::shared_ptr<BLECenterTask>& task, uint64_t generation, bool finished) {
  task->setRecognitor(nullptr);
  // The centre keeps a scan task until it is cancelled.
  auto cancel = BLECenterTask::getTaskbyActionType("center.cancelscan");
  cancel->setSDValueForKey(std::static_pointer_cast<BLETask>(task), kBLETask);
  (void)cancel->beWait();
  if (!finished) KVLOG(base::stringWithFormat("scale background scan ended: %@", task->receivedata().msg()));

  // A scan replaced by a newer one or stopped leaves the newer state alone.
  const bool current = generation == generation_.load();
  if (current) {
    base::Subscription old;
    {
      std::lock_guard lock(mutex_);
      old = std::move(bgScanTaskDisposable_);
      scanTask_.reset();
    }
    old.unsubscribe();
    // Without this the delayed startBGScanTask would return at its first check.
    isWorking_.store(false);
  }
  // Sent for a replaced or stopped scan too, hence before the check of current.
  dealScaleState(ScaleStateNotConnected);
  if (!current) return;

  auto hospital = BLEHospital::defaultInstance();
  if (hospital->managerState() == kCentralUnsupported) {
    KVLOG("Bluetooth is unsupported: the scale background scan stops for good.");
    return;
  }
  // Only a powered-on central scans: restarting while it is unknown,
  // resetting or unauthorised would end at once, again and again. The
  // controller starts the scan when the power comes back.
  if (!hospital->isBTHardwareON()) {
    KVLOG("Bluetooth is not on: the scale background scan waits for it.");
    return;
  }
  // The generation is compared again after the pause, because a stop or another start may have
  // come in the meantime. startBGScanTask then repeats its own checks of sign-in, binding and
  // Bluetooth.
  bgQueue()->after(kRestartDelaySeconds, [weak = weakSelf(), generation] {
    auto logic = weak.lock();
    if (logic && generation == logic->generation_.load()) logic->startBGScanTask();
  });
}

void ScaleBGScanLogic::stopBGScanTask() {
  isWorking_.store(false);
  if (!hasBindScale()) {
    KVLOG("please bind your scale first...");
    return;
  }
  if (bindedScaleMacAddr().empty()) {
    KVLOG("SCALE MAC ID ERROR!!!");
    return;
  }
  // Raised before the task is ended, so onScanEnded already sees a different number when the stop
  // wakes it and schedules no restart.
  ++generation_;
  std::shared_ptr<BLECenterTask> task;
  base::Subscription old;
  {
    std::lock_guard lock(mutex_);
    task = std::move(scanTask_);
    scanTask_.reset();
    macAddr_.clear();
    old = std::move(bgScanTaskDisposable_);
  }
  old.unsubscribe();
  if (!task) return;
  stopScanTask(task);
  task->setRecognitor(nullptr);
  // The centre room waits on the task's status, not on its wait mark.
  task->receivedata().setStatus(kBLEStatusDone);
}

void ScaleBGScanLogic::sendRealTimeData(const base::Bytes& data) {
  if (data.empty()) return;
  const ScaleDataModel model = ScaleDataModel::parseWeightAdvData(data);
  // Baby mode drops only restart frames, so dirty and leave-scale readings still reach the
  // delegate there; the normal mode drops all three kinds.
  if (isBabyScaleMode_.load()) {
    if (!model.isRestartData) dealRealTimeBabyModeSignal(model);
    return;
  }
  if (model.isRestartData || model.isDirtyData || model.isLeaveScale) return;
  dealRealTimeSginal(model);
}

void ScaleBGScanLogic::dealRealTimeSginal(const ScaleDataModel& model) {
  onMainThread([weak = delegate_, model] {
    if (auto delegate = weak.lock()) delegate->scaleBGSendRealTimeSignal(model);
  });
}

void ScaleBGScanLogic::dealRealTimeBabyModeSignal(const ScaleDataModel& model) {
  onMainThread([weak = delegate_, model] {
    if (auto delegate = weak.lock()) delegate->scaleBGSendRealTimeBabyModeSignal(model);
  });
}

// Calls the delegate on the current thread, unlike the readings. delegate_ needs no lock, as it is
// set once in initWithDelegate before the object is handed out.
void ScaleBGScanLogic::dealScaleState(int64_t state) {
  if (auto delegate = delegate_.lock()) delegate->sendScaleState(state);
}
