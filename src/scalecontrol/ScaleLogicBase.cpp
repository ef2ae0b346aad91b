/*
 * Supplies the blocking operations and shared look-ups that the scale parts are built from. An
 * operation gets a task by its action name, gives it a peripheral, and waits in beWait, so the
 * calling thread is held until the task ends. State is kept outside these methods: the room
 * registered with BLEHospital holds the live connection, KVScaleInfo holds the bound scale, and
 * KVBindPeripheralList holds the bind history. updateScaleInfoDeviceInfo fills all three and marks
 * the room ready, and doLocalUnbind records the unbind, clears the bound scale and removes the
 * room.
 */
#include "scalecontrol/ScaleLogicBase.h"

#include <cctype>
#include <cstdlib>

#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "base/Format.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/core/BLEScaleTask.h"
#include "ble/core/BLETask.h"
#include "ble/profile/ScaleCommand.h"
#include "ble/scale/BLEORScale.h"
#include "cloud/account/KVAccountSDK.h"
#include "foundation/KVCRC.h"
#include "foundation/KVLogger.h"
#include "foundation/LogMask.h"
#include "foundation/KVUserInfo.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ble/Peripheral.h"
#include "scalecontrol/KVScaleDeviceInfoReading.h"
#include "scalecontrol/KVScaleInfo.h"
#include "scalecontrol/ScaleLEParam.h"

namespace {

constexpr int64_t kConnectWaitSeconds = 15;
constexpr double kConnectRetryPause = 2;
constexpr const char* kShortMacPrefix = "880F10";
constexpr size_t kShortMacLength = 6;

std::string stateText(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto p = peripheral ? peripheral->peripheral() : nullptr;
  if (!p) return "none";
  return std::to_string(static_cast<int>(p->state()));
}

// Tells only whether the Bluetooth link is up; hasConnected asks for more, the room's ready flag.
bool isConnected(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto p = peripheral ? peripheral->peripheral() : nullptr;
  return p && p->state() == platform::ble::PeripheralState::connected;
}

}  // namespace

ScaleLogicBase::ScaleLogicBase() = default;
ScaleLogicBase::~ScaleLogicBase() = default;

std::shared_ptr<platform::DispatchQueue> ScaleLogicBase::scaleQueue() {
  return BLEQueueManager::getQueueWithName("queue.scale");
}

bool ScaleLogicBase::hasBindScale() { return KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool(); }

// A six-character address is completed with the fixed prefix, so "ABCDEF" becomes "880F10ABCDEF".
// Any other length, including an empty address, is returned as stored.
std::string ScaleLogicBase::bindedScaleMacAddr() {
  const std::string mac = KVScaleInfo::defaultScaleInfo()->getScaleMacAddr();
  return mac.size() == kShortMacLength ? kShortMacPrefix + mac : mac;
}

bool ScaleLogicBase::hasLogin() { return KVAccountSDK::isLogin(); }

bool ScaleLogicBase::bluetoothIsOpened() { return BLEHospital::defaultInstance()->blueToothHasOpened(); }

bool ScaleLogicBase::hasConnected() {
  auto room = scaleRoom();
  return room && room->isInitialReady();
}

// Null when no room is registered under that type or when it is of another class, so callers check
// it before use.
std::shared_ptr<BLEORScale> ScaleLogicBase::scaleRoom() {
  return std::dynamic_pointer_cast<BLEORScale>(BLEHospital::defaultInstance()->curORWithType("orScale"));
}

std::shared_ptr<BLETask> ScaleLogicBase::scaleTask(const std::string& action,
                                                   const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto task = BLEScaleTask::getTaskbyActionType(action);
  std::shared_ptr<BLEPeripheralModal> target = peripheral;
  if (!target) {
    // Falls back to the room's current peripheral. With no room the target stays null, but the
    // task is still returned, and callers rely on that by using it unchecked.
    if (auto room = scaleRoom()) target = room->pinfo();
  }
  task->senddata().setPInfo(target);
  return task;
}

bool ScaleLogicBase::connectToPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  KVLOG(base::stringWithFormat("central state = %@, peripheral state = %@",
                               BLEHospital::defaultInstance()->managerState(), stateText(peripheral)));
  if (!peripheral) return false;
  // An existing link returns early, before the room is created or given this peripheral.
  if (isConnected(peripheral)) return true;
  auto room = scaleRoom();
  if (!room) {
    room = BLEORScale::create();
    BLEHospital::defaultInstance()->registerOR(room);
  }
  // Set before connecting, so tasks built without an explicit peripheral address this one.
  room->setPinfo(peripheral);
  auto connect = BLECenterTask::getTaskbyActionType("center.connect");
  connect->senddata().setPInfo(peripheral);
  // The same task and wait serve both attempts. With the 2 s pause between them, a failing
  // connection can hold the thread for about 32 s.
  connect->setWaitTime(kConnectWaitSeconds);
  if (connect->beWait()) return true;
  platform::Clock::current().sleepFor(kConnectRetryPause);
  if (connect->beWait()) return true;
  KVLOG("scale connect failed.");
  return false;
}

bool ScaleLogicBase::discoverWithPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  if (!peripheral) return false;
  // Runs in the listed order and stops at the first failure, so no later discovery starts after a
  // failed one.
  for (std::string_view action : {ScaleAction::kDiscoverService, ScaleAction::kDiscoverBodyComposition,
                                  ScaleAction::kDiscoverVendor, ScaleAction::kDiscoverDeviceInformation}) {
    if (!scaleTask(std::string(action), peripheral)->beWait()) return false;
  }
  return true;
}

bool ScaleLogicBase::setTime(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto task = scaleTask(std::string(ScaleAction::kWriteCurrentTime), peripheral);
  task->setSDDateValue(platform::Clock::current().now());
  if (task->beWait()) return true;
  KVLOG("set current time failed.");
  return false;
}

// Fills `info` step by step. On failure the bind date and the values read so far remain in it, so
// use it only when the result is true.
bool ScaleLogicBase::getScaleBasicInfoWithDeviceInfo(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                                                     KVScaleDeviceInfo& info) {
  info.bindDate = platform::Clock::current().now();
  struct Read {
    std::string_view action;
    void (*apply)(KVScaleDeviceInfo&, const base::Bytes&);
    const char* failure;
  };
  // Each row ties a read action to the function that stores its bytes and to its log text; a
  // further value needs only another row.
  const Read reads[] = {
      {ScaleAction::kReadSerialNumber, readSerialNumberWith, " order list error: read serial number."},
      {ScaleAction::kReadFirmwareVersion, readdFirmwareVersionWith, " order list error: read firmware version."},
      {ScaleAction::kReadDeviceId, readDeviceIDWith, " order list error: read device id."},
      {ScaleAction::kReadPnpId, readPnpInfoWith, " order list error: read pnp id."},
  };
  for (const Read& read : reads) {
    auto task = scaleTask(std::string(read.action), peripheral);
    if (!task->beWait()) {
      KVLOG(read.failure);
      return false;
    }
    read.apply(info, task->receivedata().data());
  }
  return true;
}

// False means the parameters could not be read or were too short. A failed write is only logged
// and still gives true. For example, 24/40 is not acceptable, so 25, 40, 0, 500 is written.
bool ScaleLogicBase::setupScaleConnectInterval(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto read = scaleTask(std::string(ScaleAction::kReadLEParam), peripheral);
  if (!read->beWait()) {
    KVLOG("read scale latency failed.");
    return false;
  }
  auto params = ScaleLEParam::defaultLEParam(read->receivedata().data());
  if (!params) {
    KVLOG("read scale latency length miss...");
    return false;
  }
  if (params->isAcceptable()) return true;
  auto write = scaleTask(std::string(ScaleAction::kWriteLEParam), peripheral);
  write->setSDArrayValue(ScaleLEParam::preferred().values());
  if (!write->beWait()) KVLOG("failed to write conInterval.");
  return true;
}

void ScaleLogicBase::doDisconnect(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  // The block owns a reference to the peripheral, so it lives until the queued disconnect has run.
  // The result is available only in the log.
  scaleQueue()->async([peripheral] { (void)disconnectAndWait(peripheral); });
}

bool ScaleLogicBase::disconnectAndWait(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto disconnect = BLECenterTask::getTaskbyActionType("center.disconnect");
  disconnect->senddata().setPInfo(peripheral);
  const bool done = disconnect->beWait();
  KVLOG(done ? "disconnect ok!" : "disconnect not ok yet !");
  return done;
}

void ScaleLogicBase::stopScanTask(const std::shared_ptr<BLETask>& task) {
  // Ends the scan by releasing whoever waits on its task; a null task is accepted.
  if (task) task->setWaitOver(true);
}

void ScaleLogicBase::updateScaleInfoDeviceInfo(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                                               const KVScaleDeviceInfo& info) {
  const std::string mac = scaleMACAddr(info);
  // Checked before anything is changed, so an unusable address leaves the room, the record and the
  // registry as they were.
  if (mac.empty()) {
    KVLOG("mac addr is not in right format, failed.");
    return;
  }
  auto room = scaleRoom();
  if (!room) {
    room = BLEORScale::create();
    BLEHospital::defaultInstance()->registerOR(room);
  }
  room->setPinfo(peripheral);
  room->setDeviceInfo(info);
  // Set last: whoever sees hasConnected turn true must already find the peripheral and device
  // information in the room.
  room->setInitialReady(true);

  auto record = KVScaleInfo::defaultScaleInfo();
  record->updateBindScaleDate(info.bindDate);
  const auto p = peripheral ? peripheral->peripheral() : nullptr;
  // Without a platform peripheral the stored identifier is empty.
  record->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(
      true, mac, info.deviceId, p ? p->identifier().toString() : std::string(), info.firmwareVersion);

  KVBindPeripheralRecord entry;
  entry.source = kDeviceSource;
  entry.type = kDeviceType;
  entry.deviceID = info.deviceId;
  entry.deviceMacAddr = mac;
  entry.bindedDate = info.bindDate.value_or(base::Date{}).secondsSince1970;
  entry.updateDate = platform::Clock::current().now().secondsSince1970;
  // With no sync so far the entry keeps its default value.
  if (auto synced = record->getLastSyncDate()) entry.lastSyncDate = synced->secondsSince1970;
  entry.bindedStatus = KVBindPeripheralRecord::kStatusBound;
  auto registry = KVBindPeripheralList::defaultPeripheralList();
  registry->addPeripheralRecord(entry);
  // Saved now: a bind the cloud holds must not vanish from the registry
  // when the process ends before the next save.
  (void)registry->saveToFile();
}

bool ScaleLogicBase::doLocalUnbind() {
  auto record = KVScaleInfo::defaultScaleInfo();
  KVBindPeripheralRecord entry;
  entry.source = kDeviceSource;
  entry.type = kDeviceType;
  // The entry is filled from the bound-scale record, so this has to happen before the record is
  // cleared below.
  entry.deviceID = record->getScaleDeviceID();
  entry.deviceMacAddr = record->getScaleMacAddr();
  if (auto bound = record->getBindScaleDate()) entry.bindedDate = bound->secondsSince1970;
  entry.updateDate = platform::Clock::current().now().secondsSince1970;
  if (auto synced = record->getLastSyncDate()) entry.lastSyncDate = synced->secondsSince1970;
  entry.bindedStatus = KVBindPeripheralRecord::kStatusUnbound;
  auto registry = KVBindPeripheralList::defaultPeripheralList();
  registry->addPeripheralRecord(entry);
  (void)registry->saveToFile();

  // An empty firmware string erases the stored version, whereas the nullopt passed by
  // ScaleInfoBoundScaleReceiver leaves it alone.
  record->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(false, "", "", "", "");
  // From here scaleRoom finds no scale room and hasConnected is false until a new one is
  // registered and marked ready.
  if (auto room = scaleRoom()) BLEHospital::defaultInstance()->unRegisterOR(room);
  return true;
}

std::string ScaleLogicBase::getCurrentUserIDCRC8() {
  const std::string userId = KVUserInfo::defaultUserInfo()->getUserId();
  // Keeps the low 32 bits of the decimal id: 4294967297 becomes 1. An id that does not start with
  // a number gives 0.
  const auto number = static_cast<uint32_t>(std::strtoull(userId.c_str(), nullptr, 10) & 0xFFFFFFFFu);
  // Lowest byte first, whatever the host's byte order: id 258 gives 02 01 00 00.
  const uint8_t bytes[4] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                            static_cast<uint8_t>(number >> 16), static_cast<uint8_t>(number >> 24)};
  std::string crc = base::stringWithFormat("%02X", KVCRC8(bytes, 4));
  // Makes the two hex digits lowercase. The cast to unsigned char is needed because tolower is
  // undefined for negative values.
  for (char& c : crc) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  KVLOG(base::stringWithFormat("current user id = %@ ==> crc = %@", foundation::maskedIdentity(userId), crc));
  return crc;
}
