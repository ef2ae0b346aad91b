/*
 * Takes a BLE task in, runs it in its room and carries the peripheral's answers back to it.
 * addTask fills the profile and hands the task to addTaskToQueue; runDeviceTask makes a task
 * current before its operation starts. A discovery, read, write or notify operation sends a
 * request through myPeripheral() and polls the task's receive data, while the result setters fill
 * in the statuses it polls. currentTask_ links the two sides, so a result that comes while no task
 * is current reaches none. A wait also ends on a failed status, so these operations test for done
 * afterwards.
 */
#include "ble/core/BLEOperatingRoom.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "base/Format.h"
#include "base/SharedInstance.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheral.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/core/BLETask.h"
#include "ble/core/detail/BLEFormat.h"
#include "foundation/KVLogger.h"
#include "platform/Dispatch.h"
#include "platform/ble/Gatt.h"
#include "platform/ble/Peripheral.h"

using base::describeBytes;
using platform::ble::Uuid;

namespace {

std::mutex& receiverMutex() {  // guards receiverSlot()
  // Allocated once and never deleted, so a thread that still calls in while the program exits
  // finds a live mutex.
  static auto* m = new std::mutex;
  return *m;
}

BLEOperatingRoom::NotifyValueReceiver& receiverSlot() {
  // The hook empties the receiver through the public setter, which takes receiverMutex() itself,
  // so it must not run on a thread that holds that mutex.
  static auto* r = base::withResetHook(new BLEOperatingRoom::NotifyValueReceiver,
                                       [] { BLEOperatingRoom::setNotifyValueReceiver(nullptr); });
  return *r;
}

}  // namespace

BLEOperatingRoom::BLEOperatingRoom() = default;

BLEOperatingRoom::~BLEOperatingRoom() = default;

std::string BLEOperatingRoom::operatingRoomType() const {
  KVLOG("Must call it on sub-class!!!!");
  return "";
}

bool BLEOperatingRoom::addTaskToQueue(const std::shared_ptr<BLETask>&) { return false; }

void BLEOperatingRoom::setPinfo(std::shared_ptr<BLEPeripheralModal> pinfo) {
  std::lock_guard lock(stateMutex_);
  pinfo_ = std::move(pinfo);
}

// The answer of addTaskToQueue is dropped: YES says that the task was handed on, not that its
// operation succeeded.
bool BLEOperatingRoom::addTask(const std::shared_ptr<BLETask>& task) {
  if (!task) return false;
  std::string action = task->manifest().actionType();
  KVLOG(base::stringWithFormat(">>>>>>  || %@ | OR.%@ || add task__: %@", action, operatingRoomType(),
                               task->description()));
  auto queue = BLEQueueManager::getQueueWithName(task->manifest().roomType());
  // A refused task has to be ended here, since no room will do it. The text and waitOver are set
  // before the error is sent, so an observer of the error already finds both.
  if (!task->fillProfile()) {
    KVERR(base::stringWithFormat("<<<<<<<< %@ fill profile error!", action));
    task->receivedata().setError("fill profile error");
    task->setWaitOver(true);
    task->receivedata().sendResultError();
    return false;
  }
  // Operations block their thread while they poll, so a caller on the main thread is moved to the
  // room's queue. If there is no queue of that name, the task runs in place even there.
  if (BLEQueueManager::isOnMainThreadOrQueue() && queue) {
    // The block holds the room and the task by shared pointer, so both live until it has run.
    // shared_from_this() needs a room that is owned by a shared_ptr.
    auto self = shared_from_this();
    queue->async([self, task] { self->addTaskToQueue(task); });
    return true;
  }
  addTaskToQueue(task);
  return true;
}

bool BLEOperatingRoom::checkBTHardwareON() const { return BLEHospital::defaultInstance()->isBTHardwareON(); }

bool BLEOperatingRoom::checkBTON() const { return checkBTONFor(pinfo()); }

// Asks for the central first, so a missing record is not logged as an error while Bluetooth is
// off. A peripheral in another state than connected, such as one still connecting, answers NO
// without a log line.
bool BLEOperatingRoom::checkBTONFor(const std::shared_ptr<BLEPeripheralModal>& pinfo) const {
  if (!checkBTHardwareON()) return false;
  auto peripheral = pinfo ? pinfo->peripheral() : nullptr;
  if (!peripheral) {
    KVERR(base::stringWithFormat(
        "!!!!!!!!!!!!!!self.pinfo = %@, self.pinfo.peripheral = %@ self.pinfo.peripheral.state = %ld",
        pinfo ? pinfo->description() : std::string("(null)"), "(null)", 0L));
    return false;
  }
  return peripheral->state() == platform::ble::PeripheralState::connected;
}

// The room's own record wins even when the current task names another one. Both members are read
// under one lock, which is released before the log line.
std::shared_ptr<BLEPeripheralModal> BLEOperatingRoom::pinfo() const {
  {
    std::lock_guard lock(stateMutex_);
    if (pinfo_) return pinfo_;
    if (currentTask_) {
      if (auto record = currentTask_->senddata().pInfo()) return record;
    }
  }
  KVLOG("[DEBUG] need setup pinfo to current operating room.");
  return nullptr;
}

// The stored flag counts only while the link is up: with the flag YES and the peripheral
// disconnected, the answer is NO.
bool BLEOperatingRoom::isInitialReady() const { return checkBTON() && initialReady_.load(); }

void BLEOperatingRoom::setInitialReady(bool ready) { initialReady_.store(ready); }

std::shared_ptr<BLETask> BLEOperatingRoom::currentTask() const {
  std::lock_guard lock(stateMutex_);
  return currentTask_;
}

void BLEOperatingRoom::setCurrentTask(std::shared_ptr<BLETask> task) {
  std::lock_guard lock(stateMutex_);
  currentTask_ = std::move(task);
}

// Creation happens under stateMutex_, so two first callers get the same delegate. The mutex is not
// recursive: setOproom must not call back into pinfo(), currentTask() or another member that takes
// it.
std::shared_ptr<BLEPeripheral> BLEOperatingRoom::myPeripheral() {
  std::lock_guard lock(stateMutex_);
  if (!myPeripheral_) {
    myPeripheral_ = std::make_shared<BLEPeripheral>();
    myPeripheral_->setOproom(weak_from_this());
  }
  return myPeripheral_;
}

// Null clears the delegate, and the next myPeripheral() makes a new one. The room is set before
// the delegate is stored, so nobody gets it from myPeripheral() without its room.
void BLEOperatingRoom::setMyPeripheral(std::shared_ptr<BLEPeripheral> peripheral) {
  if (peripheral) peripheral->setOproom(weak_from_this());
  std::lock_guard lock(stateMutex_);
  myPeripheral_ = std::move(peripheral);
}

void BLEOperatingRoom::setNotifyValueReceiver(NotifyValueReceiver receiver) {
  std::lock_guard lock(receiverMutex());
  receiverSlot() = std::move(receiver);
}

// Hands out a copy, so the receiver can be called without the mutex. A receiver replaced meanwhile
// may therefore still be called once by a thread that took its copy earlier.
BLEOperatingRoom::NotifyValueReceiver BLEOperatingRoom::notifyValueReceiver() {
  std::lock_guard lock(receiverMutex());
  return receiverSlot();
}

std::string BLEOperatingRoom::roomClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // The name is copied into the string before the demangler's buffer, which the caller owns, is
  // freed. If demangling fails the mangled name serves instead, and free accepts the null pointer.
  std::string name = (status == 0 && readable) ? readable : mangled;
  std::free(readable);
  return name;
}

std::string BLEOperatingRoom::describeValue(const Uuid& characteristic, const base::Bytes& value) {
  return ble::detail::describeValue(characteristic, value);
}

void BLEOperatingRoom::failTask(const std::shared_ptr<BLETask>& task, const std::string& text) {
  task->receivedata().setError(text);
  task->receivedata().sendResultError();
}

// The record is read before the last line moves it away. setPinfo is called with its class name to
// bypass virtual dispatch: an override that uses this helper would otherwise call itself without
// end.
void BLEOperatingRoom::setDevicePinfo(std::shared_ptr<BLEPeripheralModal> pinfo) {
  myPeripheral()->setDevice(pinfo ? pinfo->peripheral() : nullptr);
  BLEOperatingRoom::setPinfo(std::move(pinfo));
}

// Goes by the task's own record, where checkBTON() prefers the room's, and does not ask for the
// central's state.
bool BLEOperatingRoom::linkIsUp(const std::shared_ptr<BLETask>& task) {
  auto record = task->senddata().pInfo();
  auto peripheral = record ? record->peripheral() : nullptr;
  return peripheral && peripheral->state() == platform::ble::PeripheralState::connected;
}

void BLEOperatingRoom::sendProgress(const std::shared_ptr<BLETask>& task, double value) {
  if (auto progress = task->receivedata().progressSignal()) progress->sendNext(value);
}

// The status is done before completion is sent, so an observer of the result finds it set.
void BLEOperatingRoom::finishTransfer(const std::shared_ptr<BLETask>& task) {
  sendProgress(task, 100.0);
  task->receivedata().setStatus(kBLEStatusDone);
  task->receivedata().resultSignal().sendCompleted();
}

// An empty optional never equals a UUID, so the setters that compare with this answer leave a task
// without a characteristic alone.
std::optional<Uuid> BLEOperatingRoom::taskCharacteristicUuid(const std::shared_ptr<BLETask>& task) const {
  auto c = task->senddata().characteristic();
  if (!c) return std::nullopt;
  return c->uuid();
}

// ---- result setters, on the central's queue ----

void BLEOperatingRoom::setResult(const std::optional<base::Error>& error) {
  // There is no UUID to match here: the result goes to whichever task is current, so the operation
  // that asked must still be the running one.
  if (auto task = currentTask()) task->receivedata().setStatus(error ? kBLEStatusFailed : kBLEStatusDone);
}

// Touches wstatus only, the status a "write" wait polls. A confirmation for another characteristic
// is ignored, for example a late one for an earlier task that has already timed out.
void BLEOperatingRoom::setWriteResultWithUUID(const std::optional<base::Error>& error, const Uuid& uuid) {
  auto task = currentTask();
  if (task && taskCharacteristicUuid(task) == uuid)
    task->receivedata().setWstatus(error ? kBLEStatusFailed : kBLEStatusDone);
}

// A good value can go two ways: into the current task if that task names this characteristic, and
// on to the notification slots whatever task is running.
void BLEOperatingRoom::setReadResultWithUUIDWithData(const std::optional<base::Error>& error, const Uuid& uuid,
                                                     const base::Bytes& data) {
  auto task = currentTask();
  if (task && taskCharacteristicUuid(task) == uuid) {
    if (error) {
      task->receivedata().setRstatus(kBLEStatusFailed);
    } else {
      task->receivedata().setData(data);  // before the status the waiter polls
      task->receivedata().setRstatus(kBLEStatusDone);
    }
  }
  // A failed update carries the old value: filing it would repeat a packet.
  if (!error) addNotifyValueByUUID(data, uuid);
}

void BLEOperatingRoom::setNotifyResultWithUUID(const std::optional<base::Error>& error, const Uuid& uuid) {
  auto task = currentTask();
  if (task && taskCharacteristicUuid(task) == uuid)
    task->receivedata().setNstatus(error ? kBLEStatusFailed : kBLEStatusDone);
}

void BLEOperatingRoom::setUpdateBTServices() {
  KVLOG("The Band services changed changed, we disconnect it first..");
  // Taken now and captured by value, because the current task that pinfo() may fall back on can be
  // another one by the time the block runs.
  auto record = pinfo();
  // Not on the central's queue: the disconnection event must be able to
  // arrive there while the task waits for it.
  platform::globalAsync([record] {
    auto task = BLECenterTask::getTaskbyActionType("center.disconnect");
    task->senddata().setPInfo(record);
    task->beWait();
  });
}

// ---- dispatch and the device rooms' operations ----

std::optional<GattOperation> BLEOperatingRoom::bandOperationForAction(std::string_view action) {
  // substr from 0 accepts an action shorter than the prefix and gives all of it, so "re" tested
  // against "read." is simply no match.
  auto begins = [&](std::string_view prefix) { return action.substr(0, prefix.size()) == prefix; };
  if (action == "discoverService") return GattOperation::discoverServices;
  if (begins("bandCharacter.")) return GattOperation::discoverCharacteristics;
  // The band's table knows this one long write only. "longwrite.other" ends as none, since
  // "write." has to match at the start, whereas the scale's table takes it as a long write.
  if (action == "longwrite.fwData") return GattOperation::longWrite;
  if (begins("wait.")) return GattOperation::wait;
  if (begins("watch.")) return GattOperation::watch;
  if (begins("notify.")) return GattOperation::notify;
  if (begins("read.")) return GattOperation::read;
  if (begins("write.")) return GattOperation::write;
  return std::nullopt;
}

std::optional<GattOperation> BLEOperatingRoom::scaleOperationForAction(std::string_view action) {
  auto begins = [&](std::string_view prefix) { return action.substr(0, prefix.size()) == prefix; };
  if (action == "scaleDiscoverService") return GattOperation::discoverServices;
  if (begins("scaleCharacter.")) return GattOperation::discoverCharacteristics;
  if (begins("read.")) return GattOperation::read;
  if (begins("write.")) return GattOperation::write;
  if (begins("notify.")) return GattOperation::notify;
  if (begins("watch.")) return GattOperation::watch;
  if (begins("wait.")) return GattOperation::wait;
  if (begins("longwrite.")) return GattOperation::longWrite;
  return std::nullopt;
}

// Example: task A runs on thread 1 and one of its observers starts B there. turnHolder_ is thread
// 1, so B skips the semaphore, outer becomes A, and A is current again when B ends. Task C from
// thread 2 finds a foreign id and blocks until A is over. Without the id test B would wait for a
// turn that its own thread holds.
bool BLEOperatingRoom::runDeviceTask(const std::shared_ptr<BLETask>& task, const std::function<void()>& operation) {
  const auto thisThread = std::this_thread::get_id();
  const bool nested = turnHolder_.load() == thisThread;
  if (!nested) {
    if (auto running = currentTask()) {
      KVLOG(base::stringWithFormat("[%@] %@ waits for %@", roomClassName(), task->manifest().actionType(),
                                   running->manifest().actionType()));
    }
    turn_.wait();
    // Stored only once the turn is won. A thread finds its own id here only if it stored it
    // itself, so the test for nesting needs no lock.
    turnHolder_.store(thisThread);
  }
  std::shared_ptr<BLETask> outer;  // the task a nested run interrupts
  {
    std::lock_guard lock(stateMutex_);
    // From here on the result setters write to this task, so the swap must come before the
    // operation sends its request; an answer could otherwise land in the wrong task or in none.
    outer = std::exchange(currentTask_, task);
  }
  task->receivedata().setStart();
  // Must come before the operation: a wait would otherwise judge by packets left from an earlier
  // task.
  if (task->orderList().cleanNotifyArray()) resetNotify(task);
  auto record = task->senddata().pInfo();
  myPeripheral()->setDevice(record ? record->peripheral() : nullptr);
  operation();
  // The current task is put back and the holder cleared before the signal. After it the next
  // thread may already have stored its own task and id, which these lines would then wipe.
  setCurrentTask(outer);
  if (!nested) {
    turnHolder_.store(std::thread::id());
    turn_.signal();
  }
  // Sent after the turn is given back, so an observer of an outermost run that starts another
  // device task here queues for a turn like any other caller.
  task->receivedata().resultSignal().sendCompleted();
  task->setWaitOver(true);
  return true;
}

// The operations are virtual, so a room can replace one of them and keep this table.
void BLEOperatingRoom::performOperation(const std::shared_ptr<BLETask>& task, GattOperation operation) {
  switch (operation) {
    case GattOperation::discoverServices:
      return doOPService(task);
    case GattOperation::discoverCharacteristics:
      return doOPCharacteristic(task);
    case GattOperation::read:
      return doOPRead(task);
    case GattOperation::write:
      return doOPWrite(task);
    case GattOperation::notify:
      return doOPEnableNotify(task);
    case GattOperation::wait:
      return doOPWait(task);
    case GattOperation::watch:
      return doOpAddWatcher(task);
    case GattOperation::longWrite:
      return doOpLongWrite(task);
  }
}

namespace {
std::string actionError(const char* format, const std::shared_ptr<BLETask>& task) {
  return base::stringWithFormat(format, task->manifest().actionType());
}
}  // namespace

void BLEOperatingRoom::doOPService(const std::shared_ptr<BLETask>& task) {
  myPeripheral()->discoverServices(task->senddata().uuidsForKey(kUUIDs).value_or(std::vector<Uuid>{}));
  // The wait also answers YES for a failed status, hence the second test. Discovery reports
  // through the general status, so no wait type is given.
  bool ok = waitPeripheralOpByWaitType(task, std::nullopt) && task->receivedata().status() == kBLEStatusDone;
  if (!ok) failTask(task, actionError("read %@ error", task));
}

void BLEOperatingRoom::doOPCharacteristic(const std::shared_ptr<BLETask>& task) {
  myPeripheral()->discoverCharacteristicsForService(task->senddata().uuidsForKey(kUUIDs).value_or(std::vector<Uuid>{}),
                                                    task->senddata().service());
  bool ok = waitPeripheralOpByWaitType(task, std::nullopt) && task->receivedata().status() == kBLEStatusDone;
  if (!ok) failTask(task, actionError("read %@ error", task));
}

// The slot is added or removed only once nstatus says done, so a refused or timed out switch
// leaves notifyDict_ as it was. A task without kEnableNotify switches off.
void BLEOperatingRoom::doOPEnableNotify(const std::shared_ptr<BLETask>& task) {
  bool enable = task->senddata().boolForKey(kEnableNotify).value_or(false);
  myPeripheral()->setNotifyValueForCharacteristic(enable, task->senddata().characteristic());
  if (!waitPeripheralOpByWaitType(task, "notify") || task->receivedata().nstatus() != kBLEStatusDone) {
    failTask(task, actionError("read %@ error", task));
    return;
  }
  // The wait polled nstatus; the general status is set separately, for whoever looks at that one
  // alone.
  task->receivedata().setStatus(kBLEStatusDone);
  if (enable) {
    addNotifyValueSlot(task);
  } else {
    delNotifyValueSlot(task);
  }
}

// Once rstatus is done the value is already in the task, because the read setter stores the data
// first.
void BLEOperatingRoom::doOPRead(const std::shared_ptr<BLETask>& task) {
  myPeripheral()->readValueForCharacteristic(task->senddata().characteristic());
  if (!waitPeripheralOpByWaitType(task, "read") || task->receivedata().rstatus() != kBLEStatusDone) {
    failTask(task, actionError("read %@ error", task));
    return;
  }
  task->receivedata().setStatus(kBLEStatusDone);
  const auto& characteristic = task->senddata().characteristic();
  KVLOG(base::stringWithFormat(
      "read data:%@", characteristic ? ble::detail::describeValue(characteristic->uuid(), task->receivedata().data())
                                     : describeBytes(task->receivedata().data())));
}

void BLEOperatingRoom::doOPWrite(const std::shared_ptr<BLETask>& task) {
  auto characteristic = task->senddata().characteristic();
  // The platform never confirms a write without response: waiting for one
  // would only time out, so such a write is done once it is handed over.
  bool withoutResponse =
      characteristic && characteristic->hasProperty(platform::ble::CharacteristicProperty::kWriteWithoutResponse);
  myPeripheral()->writeValueForCharacteristicType(
      task->senddata().dataValue(), characteristic,
      withoutResponse ? platform::ble::WriteType::withoutResponse : platform::ble::WriteType::withResponse);
  // With "writeWithoutResponse" the first test of the wait sets wstatus to done itself, so no
  // sleep passes; the link must still be up for the wait to answer YES.
  std::string waitType = withoutResponse ? "writeWithoutResponse" : "write";
  if (!waitPeripheralOpByWaitType(task, waitType) || task->receivedata().wstatus() != kBLEStatusDone) {
    failTask(task, actionError("write %@ error", task));
    return;
  }
  task->receivedata().setStatus(kBLEStatusDone);
}

// Sends nothing to the peripheral: the outcome is read from the slot that an earlier notify task
// made and incoming values fill.
void BLEOperatingRoom::doOPWait(const std::shared_ptr<BLETask>& task) {
  std::string type = task->manifest().anotifyType();
  if (waitNotify(task)) {
    KVLOG(base::stringWithFormat("wait ok:%@", type));
    task->receivedata().setStatus(kBLEStatusDone);
    return;
  }
  KVERR(base::stringWithFormat("WaitTaskError:%@", type));
  task->receivedata().setStatus(kBLEStatusFailed);
  task->receivedata().sendResultError();
}

// Removing counts as done even if there was no watcher. Adding needs a slot for the
// characteristic, so its notifications must have been switched on before.
void BLEOperatingRoom::doOpAddWatcher(const std::shared_ptr<BLETask>& task) {
  if (!task->senddata().boolForKey(kEnableNotifyWatcher).value_or(false)) {
    delNotifyValueWatcher(task);
    task->receivedata().setStatus(kBLEStatusDone);
    return;
  }
  if (addNotifyValueWatcher(task)) {
    task->receivedata().setStatus(kBLEStatusDone);
    return;
  }
  task->receivedata().setStatus(kBLEStatusFailed);
  task->receivedata().sendResultError();
}

// No byte is sent here, so a room whose table yields longWrite needs its own override for such
// tasks to succeed.
void BLEOperatingRoom::doOpLongWrite(const std::shared_ptr<BLETask>& task) {
  failTask(task, actionError("write %@ error", task));
}
