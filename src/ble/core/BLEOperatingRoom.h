#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "base/Bytes.h"
#include "base/Error.h"
#include "base/Signal.h"
#include "ble/profile/GattFill.h"
#include "platform/Sync.h"
#include "platform/ble/BleUuid.h"

class BLETask;
class BLEPeripheral;
class BLEPeripheralModal;

// The base of the rooms that run tasks of one device kind. It takes a task in
// (profile fill, then the room's queue from the main thread or the caller's
// thread otherwise), and offers what the rooms' operations are built from:
// readiness checks, waits polling every 100 ms within the task's limit,
// notification slots per characteristic with watchers, the result setters
// the peripheral delegate calls on the central's queue, and the event
// subject of the room's peripheral. The device rooms' operations of the
// common table live here too; a device room supplies its dispatch and its
// long write.
//
// Thread safety: tasks run on their caller's thread or the room queue; the
// setters and incoming values arrive on the central's queue. A result setter
// answers the current task only, so a device room runs one task at a time:
// a task given meanwhile from another thread waits for its turn, first come
// first served. The slots and watchers are guarded by one lock; the current
// task and record by another.
class BLEOperatingRoom : public std::enable_shared_from_this<BLEOperatingRoom> {
 public:
  // A notification slot: every packet (list) or only the latest (data).
  using NotifySlot = std::variant<std::vector<base::Bytes>, base::Bytes>;
  // Told of each value that reaches a slot, before it is filed (the band
  // layer's background refresh installs it).
  using NotifyValueReceiver = std::function<void(const base::Bytes&, const platform::ble::Uuid&)>;

  virtual ~BLEOperatingRoom();
  BLEOperatingRoom(const BLEOperatingRoom&) = delete;
  BLEOperatingRoom& operator=(const BLEOperatingRoom&) = delete;

  // Provided by each room. The base logs and answers "".
  virtual std::string operatingRoomType() const;
  // Runs one task to its end; the base does nothing and answers NO.
  virtual bool addTaskToQueue(const std::shared_ptr<BLETask>& task);
  // Device rooms also point their delegate at the record's peripheral.
  virtual void setPinfo(std::shared_ptr<BLEPeripheralModal> pinfo);

  // NO when the task's profile refused it (the task then failed with "fill
  // profile error" and the room never saw it); YES otherwise, after the task
  // has run when the caller is not on the main thread.
  bool addTask(const std::shared_ptr<BLETask>& task);

  bool checkBTHardwareON() const;
  // The central is on and the room's peripheral is connected.
  bool checkBTON() const;
  // The room's record; else the current task's; else none (logged).
  std::shared_ptr<BLEPeripheralModal> pinfo() const;
  bool isInitialReady() const;
  void setInitialReady(bool ready);
  std::shared_ptr<BLETask> currentTask() const;

  bool waitCentralOp(const std::shared_ptr<BLETask>& task);
  // `waitType`: none tests `status`; "write", "read", "notify" their status;
  // "writeWithoutResponse" is done at once.
  bool waitPeripheralOpByWaitType(const std::shared_ptr<BLETask>& task, const std::optional<std::string>& waitType);
  bool checkFinishByType(const std::shared_ptr<BLETask>& task, const std::optional<std::string>& waitType);
  bool waitNotify(const std::shared_ptr<BLETask>& task);
  bool waitNotifyCheckAvailable(const std::shared_ptr<BLETask>& task);
  bool waitNotifyCompareValue(const std::shared_ptr<BLETask>& task);

  void addNotifyValueSlot(const std::shared_ptr<BLETask>& task);
  void delNotifyValueSlot(const std::shared_ptr<BLETask>& task);
  void resetNotify(const std::shared_ptr<BLETask>& task);
  bool addNotifyValueWatcher(const std::shared_ptr<BLETask>& task);
  void delNotifyValueWatcher(const std::shared_ptr<BLETask>& task);
  void addNotifyValueByUUID(const base::Bytes& value, const platform::ble::Uuid& uuid);
  std::optional<NotifySlot> notifySlot(const platform::ble::Uuid& uuid) const;
  std::shared_ptr<BLETask> notifyWatcher(const platform::ble::Uuid& uuid) const;

  // Called by BLEPeripheral on the central's queue; a result for no current
  // task is dropped.
  void setResult(const std::optional<base::Error>& error);
  void setWriteResultWithUUID(const std::optional<base::Error>& error, const platform::ble::Uuid& uuid);
  void setReadResultWithUUIDWithData(const std::optional<base::Error>& error, const platform::ble::Uuid& uuid,
                                     const base::Bytes& data);
  void setNotifyResultWithUUID(const std::optional<base::Error>& error, const platform::ble::Uuid& uuid);
  // The peripheral changed its services: disconnect it, from another queue
  // than the central's so that the disconnection event can arrive.
  void setUpdateBTServices();

  // The central's state numbers and BLEConnectEvent numbers for the room's
  // peripheral, sent on the central's queue.
  const base::Subject<int64_t>& msgSignal() const { return msgSignal_; }

  // The delegate of the room's platform peripheral (device rooms), created
  // on first use with this room as its room.
  std::shared_ptr<BLEPeripheral> myPeripheral();
  void setMyPeripheral(std::shared_ptr<BLEPeripheral> peripheral);

  // The device rooms' dispatch by action string.
  static std::optional<GattOperation> bandOperationForAction(std::string_view action);
  static std::optional<GattOperation> scaleOperationForAction(std::string_view action);

  static void setNotifyValueReceiver(NotifyValueReceiver receiver);

 protected:
  BLEOperatingRoom();

  // A device room's run of one task, once the room is free: current task,
  // start, clean slots when asked, the delegate on the task's peripheral,
  // `operation`, then the end (no current task, the room free again, result
  // completed, waitOver YES). A task started from within the running one on
  // its own thread (a result observer) runs at once, nested. Answers YES.
  bool runDeviceTask(const std::shared_ptr<BLETask>& task, const std::function<void()>& operation);
  void performOperation(const std::shared_ptr<BLETask>& task, GattOperation operation);

  virtual void doOPService(const std::shared_ptr<BLETask>& task);
  virtual void doOPCharacteristic(const std::shared_ptr<BLETask>& task);
  virtual void doOPEnableNotify(const std::shared_ptr<BLETask>& task);
  virtual void doOPRead(const std::shared_ptr<BLETask>& task);
  // Without response (done at once) when the characteristic allows it, else
  // with response, waiting for the confirmation.
  virtual void doOPWrite(const std::shared_ptr<BLETask>& task);
  virtual void doOPWait(const std::shared_ptr<BLETask>& task);
  virtual void doOpAddWatcher(const std::shared_ptr<BLETask>& task);
  // Device specific; the base fails the task as a failed write.
  virtual void doOpLongWrite(const std::shared_ptr<BLETask>& task);

  bool checkBTONFor(const std::shared_ptr<BLEPeripheralModal>& pinfo) const;
  // setError with the text and an error on the result subject.
  static void failTask(const std::shared_ptr<BLETask>& task, const std::string& text);
  // A device room's record: the delegate is pointed at its peripheral first.
  void setDevicePinfo(std::shared_ptr<BLEPeripheralModal> pinfo);
  // The task's record is connected (a long write asks before each packet).
  static bool linkIsUp(const std::shared_ptr<BLETask>& task);
  static void sendProgress(const std::shared_ptr<BLETask>& task, double value);
  // A long write's end: progress 100, done, result completed.
  static void finishTransfer(const std::shared_ptr<BLETask>& task);
  // A characteristic's value for a log or console line, with the bytes that
  // identify the device masked.
  static std::string describeValue(const platform::ble::Uuid& characteristic, const base::Bytes& value);
  // The room's class name, for the wait logs.
  std::string roomClassName() const;

 protected:
  void setCurrentTask(std::shared_ptr<BLETask> task);

 private:
  // The watched characteristic of a watch task: "kWatchCharacterStr" without
  // a leading "0x", upper-cased, read as a UUID.
  static std::optional<platform::ble::Uuid> watchedUuid(const std::shared_ptr<BLETask>& task);
  static NotifyValueReceiver notifyValueReceiver();
  std::optional<platform::ble::Uuid> taskCharacteristicUuid(const std::shared_ptr<BLETask>& task) const;

  std::atomic<bool> initialReady_{false};

  // The device room's turn: one task holds it from start to end.
  platform::Semaphore turn_{1};
  std::atomic<std::thread::id> turnHolder_{};

  mutable std::mutex stateMutex_;  // guards pinfo_, currentTask_, myPeripheral_
  std::shared_ptr<BLEPeripheralModal> pinfo_;
  std::shared_ptr<BLETask> currentTask_;
  std::shared_ptr<BLEPeripheral> myPeripheral_;

  mutable std::mutex slotsMutex_;  // guards notifyDict_ and notifyWatcher_
  std::map<platform::ble::Uuid, NotifySlot> notifyDict_;
  std::map<platform::ble::Uuid, std::shared_ptr<BLETask>> notifyWatcher_;

  base::Subject<int64_t> msgSignal_;
};
