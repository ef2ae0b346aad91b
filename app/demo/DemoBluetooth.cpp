/*
 * Works a simulated band and a simulated scale through single Bluetooth tasks. Each task is given
 * its inputs, blocks in beWait and leaves its answer in its received data. The band is scanned
 * for, connected, discovered and read; the scale is connected directly and its clock read. Both
 * parts hand the peripheral record to their room from BLEHospital after discovery and add to one
 * text, which is told only when both succeed.
 */
#include "DemoSteps.h"

#include <cstdio>
#include <memory>
#include <string>

#include "base/Format.h"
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
#include "blesim/SimulatedBand.h"
#include "blesim/SimulatedScale.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ble/SimulatedCentral.h"

namespace demo {
namespace {

// Accepts the advertisement of a band: its name and the two band services.
class DemoBandRecogniser : public BLECenterScanRecognitionProtocol {
 public:
  // Decides whether an advertisement is a band's. The name and services are put on the record
  // first, so a refused peripheral carries them too; the decision itself rests on the name and the
  // manufacturer data.
  bool fillScannedPeripheralWithAdvDict(BLEPeripheralModal& peripheral,
                                        const platform::ble::AdvertisementData& adv) override {
    peripheral.setLocalName(adv.localName.value_or(""));
    peripheral.setServiceUUIDs(adv.serviceUUIDs);
    // The least length of 8 covers the two leading bytes tested below and the six address bytes at
    // the end without overlap. Testing for presence first keeps the size check from reading a
    // missing value.
    if (adv.localName != "Zentrix" || !adv.manufacturerData || adv.manufacturerData->size() < 8) return false;
    const base::Bytes& m = *adv.manufacturerData;
    if (m[0] != 0x57 || m[1] != 0x01) return false;
    // Twelve hex digits and the terminator. Last bytes 0A 1B 2C 3D 4E 5F become "0A1B2C3D4E5F",
    // without separators.
    char address[13];
    std::snprintf(address, sizeof address, "%02X%02X%02X%02X%02X%02X", m[m.size() - 6], m[m.size() - 5],
                  m[m.size() - 4], m[m.size() - 3], m[m.size() - 2], m[m.size() - 1]);
    peripheral.setMacAddr(address);
    peripheral.setType("pBand");
    return true;
  }
};

// Blocks until the task ends and tells a failure itself, so callers only have to return.
bool runTask(Narrator& story, const std::shared_ptr<BLETask>& task, const char* what) {
  if (task->beWait()) return true;
  story.say(base::stringWithFormat("Bluetooth: %s failed: %@", what, task->receivedata().msg()));
  return false;
}

std::shared_ptr<BLETask> bandTask(const char* action, const std::shared_ptr<BLEPeripheralModal>& record) {
  auto task = BLEBandTask::getTaskbyActionType(action);
  task->senddata().setPInfo(record);
  return task;
}

// Hands back the same record once connected, or null after the failure has been told.
std::shared_ptr<BLEPeripheralModal> connect(Narrator& story, const std::shared_ptr<BLEPeripheralModal>& record) {
  auto task = BLECenterTask::getTaskbyActionType("center.connect");
  task->senddata().setPInfo(record);
  return runTask(story, task, "connect") ? record : nullptr;
}

// Replaces the content of told, while readScaleTime appends to it, so the band has to come first.
bool exploreBand(Narrator& story, const std::shared_ptr<blesim::SimulatedBand>& band, std::string& told) {
  auto recogniser = std::make_shared<DemoBandRecogniser>();
  auto scan = BLECenterTask::getTaskbyActionType("center.scan");
  scan->setSDValueForKey(std::string("pBand"), kPeripheralType);
  scan->setSDValueForKey(band->addressText(), kScanSpecifiedMACADDR);
  scan->setWaitTime(5);
  scan->setRecognitor(recogniser);
  // The outcome is not looked at here: a scan that found nothing leaves an empty list, which is
  // handled after the scan is cancelled.
  scan->beWait();
  auto found = scan->scannedPeripheral().value_or(std::vector<std::shared_ptr<BLEPeripheralModal>>{});
  // The cancelling task is given the scan task it has to stop, and runs before any connection is
  // made.
  auto cancel = BLECenterTask::getTaskbyActionType("center.cancelscan");
  cancel->setSDValueForKey(std::shared_ptr<BLETask>(scan), kBLETask);
  cancel->beWait();
  if (found.empty()) {
    story.say("Bluetooth: no band found");
    return false;
  }
  auto record = connect(story, found.front());
  if (!record) return false;
  // Services come first, since characteristics are discovered inside them. The first failure ends
  // the exploration.
  for (const char* action :
       {"discoverService", "bandCharacter.discover0", "bandCharacter.discoverFEE7", "bandCharacter.discoverAlert"}) {
    if (!runTask(story, bandTask(action, record), action)) return false;
  }
  // The cast gives null when the room is absent or of another type.
  auto room = std::dynamic_pointer_cast<BLEORBand>(BLEHospital::defaultInstance()->curORWithType("orBand"));
  if (!room) return false;
  room->setPinfo(record);

  // No value means a failure that has been told already; an empty answer is still a value.
  auto read = [&](const char* action) -> std::optional<base::Bytes> {
    auto task = bandTask(action, record);
    if (!runTask(story, task, action)) return std::nullopt;
    return task->receivedata().data();
  };
  // The three reads are all tried before any result is checked, so one failure does not hide the
  // next.
  auto info = read("read.DeviceInfo");
  auto battery = read("read.BatteryInfo");
  auto statistics = read("read.statistics");
  if (!info || !battery || !statistics) return false;
  BandDeviceInfo deviceInfo = BandDeviceInfo::initWithData(*info);
  // The address is the one the recogniser took from the advertisement, not one parsed from the
  // answer just read.
  deviceInfo.setReadMacAddr(record->macAddr());
  room->setDeviceInfo(deviceInfo);
  auto batteryInfo = BandBatteryInfo::initWithBandBatteryData(*battery);
  auto stats = BandStatisticsInfo::initWithData(*statistics);
  told = base::stringWithFormat("Bluetooth: found %@, model %lld, firmware %@, battery %lld%%, %d reboots",
                                record->localName(), static_cast<long long>(deviceInfo.bandType()),
                                deviceInfo.prettyFirmwareVersion(), static_cast<long long>(batteryInfo.batteryLevel()),
                                stats.rebootCount());
  return true;
}

// Reads the scale's clock through the scale room: the discovery tasks name
// the scale's record, which the room then keeps for the tasks that follow.
bool readScaleTime(Narrator& story, const std::shared_ptr<platform::ble::SimulatedCentral>& sim,
                   const std::shared_ptr<blesim::SimulatedScale>& scale, std::string& told) {
  // No scan is needed here: the record is made straight from the peripheral that the simulated
  // central holds for this scale.
  auto record = connect(story, BLEPeripheralModal::initWithCBPeripheral(sim->peripheralFor(*scale)));
  if (!record) return false;
  for (const char* action : {"scaleDiscoverService", "scaleCharacter.discover0"}) {
    auto task = BLEScaleTask::getTaskbyActionType(action);
    task->senddata().setPInfo(record);
    if (!runTask(story, task, action)) return false;
  }
  auto room = std::dynamic_pointer_cast<BLEORScale>(BLEHospital::defaultInstance()->curORWithType("orScale"));
  if (!room) return false;
  room->setPinfo(record);
  // Unlike the band's reads, this task is given no record, so the room must have received it
  // beforehand.
  auto read = BLEScaleTask::getTaskbyActionType(BLESProfileCenter::kReadCurrentTime);
  if (!runTask(story, read, BLESProfileCenter::kReadCurrentTime)) return false;
  const base::Bytes v = read->receivedata().data();
  // Seven bytes are used below: two for the year and one each for month, day, hour, minute and
  // second. A shorter answer must not be indexed.
  if (v.size() < 7) {
    story.say(base::stringWithFormat("Bluetooth: the scale's clock could not be read (%d bytes)",
                                     static_cast<int>(v.size())));
    return false;
  }
  // The year has its low byte first: E8 07 gives 232 + 7 * 256 = 2024.
  told += base::stringWithFormat("; the scale's clock reads %04d-%02d-%02d %02d:%02d:%02d", v[0] | (v[1] << 8), v[2],
                                 v[3], v[4], v[5], v[6]);
  return true;
}

}  // namespace

bool exploreBluetooth(Stage& stage) {
  bool ok = false;
  // Bluetooth tasks wait, so they run on a worker queue of their own.
  auto worker = platform::DispatchQueue::create("demo.ble");
  // Synchronous, so the locals captured by reference outlive the block and ok is set when it
  // returns.
  worker->sync([&] {
    // Polls up to 100 times, 0.01 seconds apart, so about one second. If the hardware is still off
    // then, the steps run anyway.
    for (int i = 0; i < 100 && !BLEHospital::defaultInstance()->isBTHardwareON(); ++i) {
      platform::Clock::current().sleepFor(0.01);
    }
    std::string told;
    // The scale is left alone when the band part fails.
    ok = exploreBand(stage.story, stage.band, told) && readScaleTime(stage.story, stage.central, stage.scale, told);
    if (ok) stage.story.say(told);
  });
  return ok;
}

}  // namespace demo
