/*
 * Runs one shared platform central and answers its callbacks. Scan tasks enter a list and change
 * the central's scan under scanMutex_; a connectable advertisement is then offered to the listed
 * tasks until one recogniser accepts it. For a connect or disconnect the caller first files its
 * task with setCurrentTask, then issues the request, and the matching callback takes the task out
 * and sets its status. Callbacks tell the registry first, through a weak link, and settle the task
 * afterwards. Where both are needed, scanMutex_ is taken before tasksMutex_.
 */
#include "ble/core/BLECenterManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/core/detail/BLEFormat.h"
#include "foundation/KVLogger.h"
#include "foundation/LogMask.h"
#include "platform/Clock.h"

using platform::ble::Peripheral;
using platform::ble::PeripheralState;

namespace {

// The platform's identifier text: 32 hexadecimal digits in groups 8-4-4-4-12.
bool isUuidText(const std::string& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Compares both ways, so a dash outside the four places fails just as a missing one does: 8
    // digits put the first at index 8, 4 more the next at 13, then 18 and 23.
    if (dash != (text[i] == '-')) return false;
  }
  return platform::ble::Uuid::parse(text).has_value();
}

}  // namespace

// The slot is never deleted, so code running at process exit can still reach it. The factory calls
// new itself because the constructor is private.
base::SharedInstance<BLECenterManager>& BLECenterManager::instanceSlot() {
  static auto* slot = new base::SharedInstance<BLECenterManager>(
      [] { return std::shared_ptr<BLECenterManager>(new BLECenterManager()); });
  return *slot;
}

std::shared_ptr<BLECenterManager> BLECenterManager::shareManager() { return instanceSlot().get(); }

void BLECenterManager::resetForTesting() { instanceSlot().reset(); }

// The lock covers the creation too, so two first callers can't make two centrals. weak_from_this()
// needs an object already owned by a shared_ptr, so this step can't move into the constructor.
std::shared_ptr<platform::ble::Central> BLECenterManager::cbManager() {
  std::lock_guard lock(centralMutex_);
  if (!cbManager_) {
    platform::ble::CentralOptions options;
    options.showPowerAlert = false;
    cbManager_ =
        platform::ble::Central::create(weak_from_this(), BLEQueueManager::getQueueWithName("queue.ble"), options);
  }
  return cbManager_;
}

std::shared_ptr<Peripheral> BLECenterManager::retrievePeripheralByIdentifier(const std::string& identifier) {
  // Malformed text stops here, before Uuid::of sees it and before a central is created for it.
  if (!isUuidText(identifier)) return nullptr;
  auto found = cbManager()->retrievePeripheralsWithIdentifiers({platform::ble::Uuid::of(identifier)});
  return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<Peripheral>> BLECenterManager::retrieveConnectedPeripheralsWithServices(
    const std::vector<platform::ble::Uuid>& services) {
  return cbManager()->retrieveConnectedPeripheralsWithServices(services);
}

void BLECenterManager::doEmptyTaskToUpdateState() {
  auto central = cbManager();
  {
    std::lock_guard scan(scanMutex_);
    if (scanning_.load()) return;  // a scan is on: the central is up already
    // This scan leaves scanning_ false; the check after the sleep relies on that to tell it from a
    // task's scan, which sets the flag.
    central->scanForPeripheralsWithServicesOptions({}, {});
  }
  // Sleeps without scanMutex_, so addScanTask and removeScanTask aren't held up.
  platform::Clock::current().sleepFor(0.001);
  std::lock_guard scan(scanMutex_);
  // A scan task that came meanwhile keeps the scan it started.
  if (!scanning_.load()) central->stopScan();
}

void BLECenterManager::addScanTask(const std::shared_ptr<BLECenterTask>& task) {
  if (!task) return;
  std::lock_guard scan(scanMutex_);
  {
    std::lock_guard lock(tasksMutex_);
    // Listed before the scan starts, since startScanDevices reads the list for its options. The
    // inner lock must end first: scanningTasks() takes tasksMutex_ again, and std::mutex isn't
    // recursive.
    scanningTasks_.push_back(task);
  }
  startScanDevices();
}

bool BLECenterManager::removeScanTask(const std::shared_ptr<BLETask>& task) {
  // The list and the central's scan change together: a task added between
  // them would otherwise be left with the scan stopped under it.
  std::lock_guard scan(scanMutex_);
  bool remain;
  {
    std::lock_guard lock(tasksMutex_);
    // A task that was added twice goes in one call. A null task matches nothing, yet the scan
    // below is still restarted or stopped.
    std::erase_if(scanningTasks_, [&](const auto& t) { return task && t == task; });
    remain = !scanningTasks_.empty();
  }
  if (remain) {
    // Restarted so that the options fit the tasks left: once the one task that asked for
    // duplicates goes, the new scan no longer allows them.
    startScanDevices();
  } else {
    stopScanDevices();
  }
  return true;
}

void BLECenterManager::startScanDevices() {
  if (scanning_.load()) stopScanDevices();
  platform::ble::ScanOptions options;
  // One central scan serves all listed tasks, so a single request for duplicates turns them on for
  // the others as well.
  for (const auto& task : scanningTasks())
    if (task->senddata().boolForKey(kScanDuplicate).value_or(false)) options.allowDuplicates = true;
  cbManager()->scanForPeripheralsWithServicesOptions({}, options);
  scanning_.store(true);
}

void BLECenterManager::stopScanDevices() {
  cbManager()->stopScan();
  scanning_.store(false);
}

void BLECenterManager::connectDevice(const std::shared_ptr<Peripheral>& peripheral) {
  if (!peripheral) return;
  switch (peripheral->state()) {
    case PeripheralState::connecting:
      KVLOG("connect device, but already connecting....??");
      return;
    case PeripheralState::connected:
      KVLOG("connect device, but already connected???");
      return;
    default:
      // The outcome arrives later in the connect or fail-to-connect callback.
      cbManager()->connectPeripheral(peripheral);
  }
}

void BLECenterManager::disconnectDevice(const std::shared_ptr<Peripheral>& peripheral) {
  if (!peripheral) return;
  switch (peripheral->state()) {
    // A connection still being set up is cancelled as well; doOPConnect uses this to end an
    // attempt that ran out of time.
    case PeripheralState::connecting:
    case PeripheralState::connected:
      cbManager()->cancelPeripheralConnection(peripheral);
      return;
    case PeripheralState::disconnected:
      KVLOG("disconnect device, but already disconnected.???");
      return;
    default:
      return;
  }
}

void BLECenterManager::setCurrentTask(const std::shared_ptr<BLETask>& task) {
  if (!task) return;
  auto record = task->senddata().pInfo();
  auto peripheral = record ? record->peripheral() : nullptr;
  if (!peripheral) return;  // no event can ever name it
  std::lock_guard lock(tasksMutex_);
  // The raw pointer serves as a key and isn't dereferenced. A second task for the same peripheral
  // takes the entry over, and events no longer complete the first.
  currentTasks_[peripheral.get()] = task;
}

std::shared_ptr<BLETask> BLECenterManager::currentTaskForPeripheral(
    const std::shared_ptr<Peripheral>& peripheral) const {
  std::lock_guard lock(tasksMutex_);
  // A null peripheral finds nothing, as setCurrentTask stores no null key.
  auto it = currentTasks_.find(peripheral.get());
  return it == currentTasks_.end() ? nullptr : it->second;
}

void BLECenterManager::clearCurrentTask(const std::shared_ptr<BLETask>& task) {
  std::lock_guard lock(tasksMutex_);
  // Compares the task, not the peripheral, so a newer task filed for the same device stays.
  std::erase_if(currentTasks_, [&](const auto& entry) { return entry.second == task; });
}

// Takes the entry out under the lock, so a filed task gets one status from here even if a
// disconnection follows the connect. The status is set after unlocking, so code reacting to it may
// call setCurrentTask or clearCurrentTask without a deadlock.
void BLECenterManager::completeCurrentTask(const std::shared_ptr<Peripheral>& peripheral, int64_t status) {
  std::shared_ptr<BLETask> task;
  {
    std::lock_guard lock(tasksMutex_);
    auto it = currentTasks_.find(peripheral.get());
    if (it == currentTasks_.end()) return;
    task = std::move(it->second);
    currentTasks_.erase(it);
  }
  task->receivedata().setStatus(status);
}

// Answers a copy, so callers can loop without the lock; a task removed meanwhile may still be met
// in it.
std::vector<std::shared_ptr<BLECenterTask>> BLECenterManager::scanningTasks() const {
  std::lock_guard lock(tasksMutex_);
  return scanningTasks_;
}

std::shared_ptr<BLEHospital> BLECenterManager::myHospital() const {
  std::lock_guard lock(hospitalMutex_);
  return myHospital_.lock();
}

void BLECenterManager::setMyHospital(std::weak_ptr<BLEHospital> hospital) {
  std::lock_guard lock(hospitalMutex_);
  myHospital_ = std::move(hospital);
}

// ---- the central's callbacks, on "queue.ble" ----

void BLECenterManager::centralManagerDidUpdateState(platform::ble::Central& central) {
  if (auto hospital = myHospital()) hospital->changeState(central);
  if (central.state() == platform::ble::ManagerState::poweredOn) {
    // The platform ended every scan when the power went; scans still wanted
    // start again now.
    if (!scanningTasks().empty()) startScanDevices();
  } else {
    // The task list is kept, so the next poweredOn can restart the scan, and with the flag down it
    // does so without a stop first.
    scanning_.store(false);
  }
}

void BLECenterManager::centralManagerDidConnectPeripheral(platform::ble::Central&,
                                                          const std::shared_ptr<Peripheral>& peripheral) {
  if (peripheral) {
    KVLOG(base::stringWithFormat("NB CentralManager: connect %@", peripheral->name()));
  } else {
    KVLOG("NB centralManager: connected ,but peripheral is nil ???");
  }
  // Without a peripheral the registry passes the event to every room, but there is no key by which
  // to complete a task.
  if (auto hospital = myHospital()) hospital->changeConnectState(peripheral, BLEConnectEventConnected);
  if (peripheral) completeCurrentTask(peripheral, kBLEStatusDone);
}

void BLECenterManager::centralManagerDidDisconnectPeripheralError(platform::ble::Central&,
                                                                  const std::shared_ptr<Peripheral>& peripheral,
                                                                  const std::optional<base::Error>& error) {
  if (peripheral) {
    // The Bluetooth identifier stays out of the log, which travels with feedback.
    KVERR(base::stringWithFormat("NB centralManager: dis-connect %@; error:%@",
                                 foundation::maskedIdentity(platform::ble::uuidLongText(peripheral->identifier())),
                                 ble::detail::errorDescription(error)));
  } else {
    KVLOG("NB centralManager: dis-connected ,but peripheral is nil ???");
  }
  if (auto hospital = myHospital()) hospital->changeConnectState(peripheral, BLEConnectEventDisconnected);
  // Ends a pending disconnect too: such a task gets the failed status here, and doOPDisConnect
  // doesn't read that status but checks the record afterwards.
  if (peripheral) completeCurrentTask(peripheral, kBLEStatusFailed);
}

void BLECenterManager::centralManagerDidFailToConnectPeripheralError(platform::ble::Central&,
                                                                     const std::shared_ptr<Peripheral>& peripheral,
                                                                     const std::optional<base::Error>& error) {
  if (peripheral) {
    KVERR(base::stringWithFormat("NB centralManager: fail-connect %@; error:%@",
                                 foundation::maskedIdentity(platform::ble::uuidLongText(peripheral->identifier())),
                                 ble::detail::errorDescription(error)));
  } else {
    KVLOG("NB centralManager: fail-connected ,but peripheral is nil ???");
  }
  if (auto hospital = myHospital()) hospital->changeConnectState(peripheral, BLEConnectEventConnectFailed);
  if (peripheral) completeCurrentTask(peripheral, kBLEStatusFailed);
}

void BLECenterManager::centralManagerDidDiscoverPeripheralAdvertisementDataRSSI(
    platform::ble::Central&, const std::shared_ptr<Peripheral>& peripheral,
    const platform::ble::AdvertisementData& advertisement, int rssi) {
  // An advertisement that doesn't say whether it is connectable counts as not connectable.
  if (!advertisement.isConnectable.value_or(false)) {
    if (!advertisement.empty()) KVLOG("this adv data is not connectable !");
    return;
  }
  auto record = BLEPeripheralModal::initWithCBPeripheral(peripheral);
  std::shared_ptr<BLECenterTask> taker;
  // Tasks are asked in the order they were added and the first to accept keeps the advertisement:
  // if two want the same device, the later one isn't asked. A task whose recogniser is gone is
  // passed over.
  for (const auto& task : scanningTasks()) {
    auto recogniser = task->recognitor();
    if (!recogniser) continue;
    if (recogniser->fillScannedPeripheralWithAdvDict(*record, advertisement)) {
      taker = task;
      break;
    }
  }
  if (!taker) return;
  BLESendData& options = taker->senddata();
  // With duplicates asked for, an accepted report goes straight to the subscribers; nothing enters
  // the accepted list and no address match ends the task.
  if (options.boolForKey(kScanDuplicate).value_or(false)) {
    taker->receivedata().watchSignal().sendNext(record);
    return;
  }
  record->setRSSI(rssi);
  record->setServiceDataDict(advertisement.serviceData);
  // A device heard three times keeps one entry, the latest record in the place of the first.
  if (!taker->replaceIfExsitScanPeripheral(record)) taker->appendScanPeripheral(record);
  taker->receivedata().watchSignal().sendNext(record);
  auto wanted = options.stringForKey(kScanSpecifiedMACADDR);
  // Comes last, so the wanted record is already in the list when doOPScan collects it after its
  // wait.
  if (wanted && !wanted->empty() && *wanted == record->macAddr()) taker->receivedata().setStatus(kBLEStatusDone);
}

void BLECenterManager::centralManagerWillRestoreState(platform::ble::Central&, const base::json& state) {
  KVLOG(base::stringWithFormat("[BLE Center M] will restore state: %@", state));
}
