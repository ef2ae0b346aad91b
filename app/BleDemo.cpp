/*
 * Sets up a simulated Bluetooth central with a band and a scale, then drives both through the
 * application's own task classes. Each operation is a task looked up by its action name, given the
 * peripheral record it concerns and waited for; the first failure ends the step. For either device
 * the order is connect, discover services, discover characteristics, then read. The rooms kept by
 * BLEHospital hold the record for later tasks, and the band itself stays in a global so that later
 * steps reach it through simulatedBand().
 */
#include "BleDemo.h"

#include <cstdio>
#include <memory>
#include <string>

#include "ble/band/BLEORBand.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEScaleTask.h"
#include "ble/profile/BandBatteryInfo.h"
#include "ble/profile/BandDeviceInfo.h"
#include "ble/profile/BandStatisticsInfo.h"
#include "ble/scale/BLEORScale.h"
#include "ble/scale/BLESProfileCenter.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ble/SimulatedCentral.h"
#include "blesim/SimulatedBand.h"
#include "blesim/SimulatedScale.h"

namespace demo {

namespace {

// On the real clock the simulated links answer within a few milliseconds.
constexpr double kLatencySeconds = 0.003;

// The demo's devices live as long as the process: later steps bind and
// synchronise the same band.
std::shared_ptr<platform::ble::SimulatedCentral> gCentral;
// Null until exploreBluetooth has created the band, so users of simulatedBand() have to test for
// it.
std::shared_ptr<blesim::SimulatedBand> gBand;

// Accepts the advertisement of a band: its name and the two band services.
class DemoBandRecogniser : public BLECenterScanRecognitionProtocol {
 public:
  // The name and service UUIDs are copied into the record even when the advertisement is then
  // refused. The decision rests on the name and the manufacturer data.
  bool fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                        const platform::ble::AdvertisementData& adv) override {
    peripheral.setLocalName(adv.localName.value_or(""));
    peripheral.setServiceUUIDs(adv.serviceUUIDs);
    // An absent name compares unequal and is refused as well. Eight bytes is the least that holds
    // the two prefix bytes and a six-byte address without overlap.
    if (adv.localName != "Zentrix" || !adv.manufacturerData || adv.manufacturerData->size() < 8) return false;
    const base::Bytes& m = *adv.manufacturerData;
    if (m[0] != 0x57 || m[1] != 0x01) return false;
    // Twelve hex digits and the terminator. The address is read from the end of the data, so bytes
    // between prefix and address do not matter: 57 01 AA BB CC DD EE FF gives "AABBCCDDEEFF".
    char address[13];
    std::snprintf(address, sizeof address, "%02X%02X%02X%02X%02X%02X", m[m.size() - 6], m[m.size() - 5],
                  m[m.size() - 4], m[m.size() - 3], m[m.size() - 2], m[m.size() - 1]);
    peripheral.setMacAddr(address);
    peripheral.setType("pBand");
    return true;
  }
};

bool runTask(const std::shared_ptr<BLETask>& task, const char* what) {
  if (task->beWait()) return true;
  std::printf("  %s failed: %s\n", what, task->receivedata().msg().c_str());
  return false;
}

std::shared_ptr<BLETask> bandTask(const char* action, const std::shared_ptr<BLEPeripheralModal>& record) {
  auto task = BLEBandTask::getTaskbyActionType(action);
  task->senddata().setPInfo(record);
  return task;
}

// Hands back the same record on success and null on failure, so callers can test the result
// directly.
std::shared_ptr<BLEPeripheralModal> connect(const std::shared_ptr<BLEPeripheralModal>& record) {
  auto task = BLECenterTask::getTaskbyActionType("center.connect");
  task->senddata().setPInfo(record);
  return runTask(task, "connect") ? record : nullptr;
}

bool exploreBand(const std::shared_ptr<blesim::SimulatedBand>& band) {
  auto recogniser = std::make_shared<DemoBandRecogniser>();
  auto scan = BLECenterTask::getTaskbyActionType("center.scan");
  scan->setSDValueForKey(std::string("pBand"), kPeripheralType);
  // Narrows the scan to this one band by its address.
  scan->setSDValueForKey(band->addressText(), kScanSpecifiedMACADDR);
  scan->setWaitTime(5);
  scan->setRecognitor(recogniser);
  // The result is not looked at here; the list of scanned peripherals decides whether the band was
  // found.
  scan->beWait();
  auto found = scan->scannedPeripheral().value_or(std::vector<std::shared_ptr<BLEPeripheralModal>>{});
  auto cancel = BLECenterTask::getTaskbyActionType("center.cancelscan");
  // The scan is cancelled before the list is examined, so it is ended on the path without a band
  // too. The task is converted to the base pointer type to be stored under the key.
  cancel->setSDValueForKey(std::shared_ptr<BLETask>(scan), kBLETask);
  cancel->beWait();
  if (found.empty()) {
    std::printf("  no band found\n");
    return false;
  }
  auto record = connect(found.front());
  if (!record) return false;
  std::printf("  found and connected %s (%s)\n", record->localName().c_str(), record->macAddr().c_str());
  // The services come first, because characteristics are discovered within them.
  for (const char* action :
       {"discoverService", "bandCharacter.discover0", "bandCharacter.discoverFEE7", "bandCharacter.discoverAlert"}) {
    if (!runTask(bandTask(action, record), action)) return false;
  }
  // The cast gives null when the room is absent or of another type, and the step then fails.
  auto room = std::dynamic_pointer_cast<BLEORBand>(BLEHospital::defaultInstance()->curORWithType("orBand"));
  if (!room) return false;
  room->setPinfo(record);

  auto read = [&](const char* action) -> std::optional<base::Bytes> {
    auto task = bandTask(action, record);
    if (!runTask(task, action)) return std::nullopt;
    return task->receivedata().data();
  };
  auto info = read("read.DeviceInfo");
  auto battery = read("read.BatteryInfo");
  auto statistics = read("read.statistics");
  // Tested after all three reads have run, so one failing read does not keep the others from being
  // tried and reported.
  if (!info || !battery || !statistics) return false;
  BandDeviceInfo deviceInfo = BandDeviceInfo::initWithData(*info);
  // The address comes from the advertisement record and is filled in before the room receives the
  // device information.
  deviceInfo.setReadMacAddr(record->macAddr());
  room->setDeviceInfo(deviceInfo);
  std::printf("  device information: model %lld, firmware %s\n", static_cast<long long>(deviceInfo.bandType()),
              deviceInfo.prettyFirmwareVersion().c_str());
  auto batteryInfo = BandBatteryInfo::initWithBandBatteryData(*battery);
  std::printf("  battery: %lld%%, status %lld\n", static_cast<long long>(batteryInfo.batteryLevel()),
              static_cast<long long>(batteryInfo.batteryStatus()));
  auto stats = BandStatisticsInfo::initWithData(*statistics);
  std::printf("  statistics: %d reboots, average power %d\n", stats.rebootCount(), stats.avePowerWaste());
  return true;
}

// Reads the scale's clock through the scale room: the discovery tasks name
// the scale's record, which the room then keeps for the tasks that follow.
bool readScaleTime(const std::shared_ptr<platform::ble::SimulatedCentral>& sim,
                   const std::shared_ptr<blesim::SimulatedScale>& scale) {
  // No scan here: the record is built straight from the simulated central's peripheral for this
  // scale.
  auto record = connect(BLEPeripheralModal::initWithCBPeripheral(sim->peripheralFor(*scale)));
  if (!record) return false;
  for (const char* action : {"scaleDiscoverService", "scaleCharacter.discover0"}) {
    auto task = BLEScaleTask::getTaskbyActionType(action);
    task->senddata().setPInfo(record);
    if (!runTask(task, action)) return false;
  }
  auto room = std::dynamic_pointer_cast<BLEORScale>(BLEHospital::defaultInstance()->curORWithType("orScale"));
  if (!room) return false;
  room->setPinfo(record);
  // Unlike the discovery tasks, this one is given no record, so the room must have received it
  // through setPinfo above.
  auto read = BLEScaleTask::getTaskbyActionType(BLESProfileCenter::kReadCurrentTime);
  if (!runTask(read, BLESProfileCenter::kReadCurrentTime)) return false;
  const base::Bytes v = read->receivedata().data();
  // The line below indexes bytes 0 to 6, so a shorter reply has to stop here.
  if (v.size() < 7) {
    std::printf("  the scale's clock could not be read (%zu bytes)\n", v.size());
    return false;
  }
  // The year is little-endian: E8 07 gives 0xE8 | 0x07 << 8 = 2024. The other fields take one byte
  // each.
  std::printf("  scale clock: %04d-%02d-%02d %02d:%02d:%02d\n", v[0] | (v[1] << 8), v[2], v[3], v[4], v[5], v[6]);
  return true;
}

}  // namespace

bool exploreBluetooth() {
  std::printf("Bluetooth: the simulated band and scale\n");
  auto sim = gCentral = platform::ble::SimulatedCentral::create();
  sim->setLatency(kLatencySeconds);
  auto band = gBand = blesim::SimulatedBand::create();
  band->setAdvertisingInterval(0.01);
  auto scale = blesim::SimulatedScale::create();
  sim->addPeripheral(band);
  sim->addPeripheral(scale);
  // The factory and both rooms are installed before the hospital is first asked for, so that it
  // finds them in place.
  platform::ble::Central::installFactory(sim->factory());
  BLEORBand::installForBandTasks();
  BLEORScale::installForScaleTasks();
  BLEHospital::defaultInstance();

  bool ok = false;
  auto worker = platform::DispatchQueue::create("demo.ble");
  // sync returns only when the block has finished, which lets it write ok and use the other locals
  // by reference.
  worker->sync([&] {
    // Waits at most 100 * 0.01 s, about one second, for the radio to report itself on, then goes
    // ahead either way.
    for (int i = 0; i < 100 && !BLEHospital::defaultInstance()->isBTHardwareON(); ++i) {
      platform::Clock::current().sleepFor(0.01);
    }
    // The scale is not tried when the band part fails.
    ok = exploreBand(band) && readScaleTime(sim, scale);
  });
  return ok;
}

std::shared_ptr<blesim::SimulatedBand> simulatedBand() { return gBand; }

}  // namespace demo
