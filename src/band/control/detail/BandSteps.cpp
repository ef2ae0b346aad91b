/*
 * Runs the single Bluetooth operations on a band by building a named task, attaching the
 * peripheral record or other values to it, and blocking in beWait until the task ends. Records
 * come from connectedBandCandidates, knownPeripheral or scanBands; they then go through
 * connectPeripheral and discoverBandServices before the reads, an order that is left to the
 * caller. Failure is told by the return value: false, none or an empty list. No connection state
 * is kept here between calls, since what recogniseBand learns is stored on the record itself.
 */
#include "band/control/detail/BandSteps.h"

#include <algorithm>

#include "base/Format.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLECenterManager.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/profile/BandGatt.h"
#include "foundation/KVLogger.h"
#include "platform/Clock.h"
#include "platform/ble/BleTypes.h"
#include "platform/ble/Peripheral.h"

namespace band::detail {

namespace {

constexpr int64_t kConnectWaitSeconds = 15;
constexpr size_t kMinManufacturerBytes = 8;  // the company identifier and the 6-byte address
constexpr uint8_t kCompanyLow = 0x57;
constexpr uint8_t kCompanyHigh = 0x01;

// Writes the high nibble first and keeps leading zeros, so byte 0x0A gives "0A" and the text is
// exactly twice as long as the data.
std::string upperHex(const base::Bytes& data) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : data) {
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

std::shared_ptr<BLETask> task(const char* action, const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto t = BLEBandTask::getTaskbyActionType(action);
  t->senddata().setPInfo(peripheral);
  return t;
}

// Serves the log line only. A null record and a record without a platform peripheral both read
// "none", and each state other than connected and connecting falls into "disconnected".
std::string stateText(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto p = peripheral ? peripheral->peripheral() : nullptr;
  if (!p) return "none";
  switch (p->state()) {
    case platform::ble::PeripheralState::connected:
      return "connected";
    case platform::ble::PeripheralState::connecting:
      return "connecting";
    default:
      return "disconnected";
  }
}

}  // namespace

const std::vector<std::string>& bandNameList() {
  // Allocated once and not freed, so the returned reference stays valid even while other statics
  // are destroyed at exit.
  static const auto* names = new std::vector<std::string>{"Zentrix", "ZX"};
  return *names;
}

bool isBandName(const std::string& name) {
  const auto& names = bandNameList();
  // The match is exact and case-sensitive: "ZX" passes, "zx" or "ZX1" does not.
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool mayBeBand(const BLEPeripheralModal& peripheral) {
  return peripheral.name().empty() || isBandName(peripheral.name());
}

bool recogniseBand(BLEPeripheralModal& peripheral, const platform::ble::AdvertisementData& advertisement) {
  // Stored before any check, so a refused record carries the name too. A missing name becomes the
  // empty text, which is not in the list and is refused on the next line.
  peripheral.setLocalName(advertisement.localName.value_or(""));
  if (!isBandName(peripheral.localName())) return false;
  peripheral.setServiceUUIDs(advertisement.serviceUUIDs);
  const base::Bytes data = advertisement.manufacturerData.value_or(base::Bytes{});
  // The length is tested first because the two index reads and the 6-byte slice below rely on it.
  // Eight bytes also keep the address from overlapping the identifier.
  if (data.size() < kMinManufacturerBytes || data[0] != kCompanyLow || data[1] != kCompanyHigh) return false;
  // Counted from the end: 57 01 A1 B2 C3 D4 E5 F6 gives "A1B2C3D4E5F6", and in longer data the
  // bytes between identifier and address are skipped. A record refused below for its services
  // keeps this address but gets no type from here.
  peripheral.setMacAddr(upperHex(base::Bytes(data.end() - 6, data.end())));
  const auto& services = advertisement.serviceUUIDs;
  auto has = [&](const platform::ble::Uuid& u) {
    return std::find(services.begin(), services.end(), u) != services.end();
  };
  if (!has(BandGatt::kMainService) || !has(BandGatt::kAddressService)) return false;
  peripheral.setType("pBand");
  return true;
}

std::vector<std::shared_ptr<BLEPeripheralModal>> connectedBandCandidates() {
  std::vector<std::shared_ptr<BLEPeripheralModal>> out;
  for (const auto& p :
       BLECenterManager::shareManager()->retrieveConnectedPeripheralsWithServices({BandGatt::kMainService})) {
    // A peripheral that yields no record is left out, so the list holds no null entries.
    if (auto record = BLEPeripheralModal::initWithCBPeripheral(p)) out.push_back(record);
  }
  return out;
}

std::shared_ptr<BLEPeripheralModal> knownPeripheral(const std::string& identifier) {
  if (identifier.empty()) return nullptr;
  auto p = BLECenterManager::shareManager()->retrievePeripheralByIdentifier(identifier);
  return p ? BLEPeripheralModal::initWithCBPeripheral(p) : nullptr;
}

std::vector<std::shared_ptr<BLEPeripheralModal>> scanBands(
    const std::shared_ptr<BLECenterScanRecognitionProtocol>& recogniser, const std::string& address, int64_t seconds) {
  auto scan = BLECenterTask::getTaskbyActionType("center.scan");
  if (!address.empty()) scan->setSDValueForKey(address, kScanSpecifiedMACADDR);
  scan->setSDValueForKey(std::string("pBand"), kPeripheralType);
  scan->setWaitTime(seconds);
  scan->setRecognitor(recogniser);
  (void)scan->beWait();  // an empty scan fails; its empty list says the same
  // Detached once the wait is over, so the finished task no longer refers to the caller's
  // recogniser.
  scan->setRecognitor(nullptr);
  auto cancel = BLECenterTask::getTaskbyActionType("center.cancelscan");
  // The cast stores the scan under the base task type instead of its own more specific type.
  cancel->setSDValueForKey(std::static_pointer_cast<BLETask>(scan), kBLETask);
  // The outcome of the cancel is only logged; the records found are returned either way.
  if (cancel->beWait()) {
    KVLOG("remove scan task ok!!!");
  } else {
    KVERR("cancel scan task failed.");
  }
  return scan->scannedPeripheral().value_or(std::vector<std::shared_ptr<BLEPeripheralModal>>{});
}

bool connectPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral, double pauseSeconds,
                       const std::string& retryLog) {
  if (!peripheral) return false;
  KVLOG(base::stringWithFormat("will connect, peripheral state = %@", stateText(peripheral)));
  auto p = peripheral->peripheral();
  // Returns before a task is built, so an existing connection costs neither a wait nor the pause.
  if (p && p->state() == platform::ble::PeripheralState::connected) return true;
  auto connect = BLECenterTask::getTaskbyActionType("center.connect");
  connect->senddata().setPInfo(peripheral);
  connect->setWaitTime(kConnectWaitSeconds);
  if (connect->beWait()) return true;
  KVLOG(retryLog);
  // Blocks the calling queue. With a pause of 2 s, two waits that both time out add up to about 15
  // + 2 + 15 = 32 s.
  platform::Clock::current().sleepFor(pauseSeconds);
  if (connect->beWait()) return true;
  KVLOG("base connect failed.");
  return false;
}

bool disconnectPeripheral(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto p = peripheral ? peripheral->peripheral() : nullptr;
  // Nothing to disconnect counts as success, which covers a null record too. A peripheral still
  // connecting is not disconnected yet, so it goes through the task.
  if (!p || p->state() == platform::ble::PeripheralState::disconnected) return true;
  auto disconnect = BLECenterTask::getTaskbyActionType("center.disconnect");
  disconnect->senddata().setPInfo(peripheral);
  return disconnect->beWait();
}

bool discoverBandServices(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  // The four discoveries run one after another, and a failure of either required one returns
  // before the later ones are started.
  if (!task("discoverService", peripheral)->beWait()) return false;
  if (!task("bandCharacter.discover0", peripheral)->beWait()) return false;
  if (!task("bandCharacter.discoverFEE7", peripheral)->beWait()) KVERR("FEE7 discovery failed!!");
  if (!task("bandCharacter.discoverAlert", peripheral)->beWait()) KVERR("alert Discover failed.");
  return true;
}

std::optional<BandDeviceInfo> readDeviceInfo(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto read = task("read.DeviceInfo", peripheral);
  if (!read->beWait()) return std::nullopt;
  BandDeviceInfo info;
  // A record too short to parse is a failed read: nothing of the band is known.
  if (!info.setupWithData(read->receivedata().data()).ok()) return std::nullopt;
  return info;
}

std::optional<std::string> readMacAddr(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto read = task("read.macaddr", peripheral);
  if (!read->beWait()) return std::nullopt;
  const base::Bytes data = read->receivedata().data();
  // A wrong length is an engaged optional holding an empty text, so callers must test the text as
  // well as the optional.
  return data.size() == 6 ? upperHex(data) : std::string();
}

std::optional<base::Bytes> readUserRecord(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
  auto read = task("read.userInfo", peripheral);
  if (!read->beWait()) return std::nullopt;
  return read->receivedata().data();
}

std::string maskedId(const std::string& identifier) {
  // Short identifiers are masked whole, because their last 4 characters would be all of them and
  // the subtraction below would wrap around for fewer than 4. "A1B2C3" becomes "**B2C3".
  if (identifier.size() <= 4) return std::string(identifier.size(), '*');
  return std::string(identifier.size() - 4, '*') + identifier.substr(identifier.size() - 4);
}

}  // namespace band::detail
