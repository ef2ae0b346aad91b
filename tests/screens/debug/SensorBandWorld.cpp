/*
 * Builds a connected band for sensor tests out of a simulated central, one scripted peripheral and
 * the band stack itself. Set-up installs the task hooks, the profile maker and the central's
 * factory, then connects and discovers on a worker queue and puts the peripheral's record in the
 * band room. Later tasks pass through the profile centre, which turns an action name into a GATT
 * operation on the test table. The set of refused actions is shared by the whole process and is
 * cleared before and after a test.
 */
#include "SensorBandWorld.h"

#include "base/SharedInstance.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEManifest.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLESendData.h"
#include "ble/profile/GattFill.h"
#include "platform/Console.h"
#include "platform/ble/Central.h"

namespace tarlin::test {

using platform::ble::ScriptedPeripheral;
using platform::ble::Uuid;

// Index 1 with the words 3, 0x0FFD and 5 gives the bytes 01 00 03 00 FD 0F 05 00, low byte first;
// any filler bytes follow the last word.
base::Bytes sensorNotification(uint16_t index, const std::vector<uint16_t>& words, size_t trailing) {
  base::Bytes out = {static_cast<uint8_t>(index & 0xFF), static_cast<uint8_t>(index >> 8)};
  for (uint16_t w : words) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  out.insert(out.end(), trailing, 0xEE);
  return out;
}

std::set<std::string>& SensorProfileCenter::refused() {
  // One static set serves all instances, because the maker creates profile centres that a test has
  // no pointer to.
  static std::set<std::string> actions;
  return actions;
}

bool SensorProfileCenter::fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) {
  const std::string action = mf->actionType();
  // Refusal is decided before anything is written, so a refused task's data stays untouched. The
  // entry "notify.sensor.off" refuses switching off while switching on still works.
  if (refused().count(action + (sd->boolValue() ? ".on" : ".off"))) return false;
  // A record set by the caller wins; otherwise the band room's is used. With no room the field
  // stays unset.
  if (!sd->pInfo()) {
    if (auto room = getCurrentBandRoom()) sd->setPInfo(room->pinfo());
  }
  GattFill fill;
  fill.service = kMainService;
  if (action == "discoverService") {
    fill.operation = GattOperation::discoverServices;
    fill.service.reset();
    fill.uuids = {kMainService};
  } else if (action == "bandCharacter.discover0") {
    fill.operation = GattOperation::discoverCharacteristics;
  } else if (action == "notify.sensor") {
    fill.operation = GattOperation::notify;
    fill.characteristic = kSensor;
    fill.notifyValueType = kNotifyValueTypeData;
    sd->setValueForKey(sd->boolValue(), kEnableNotify);
  } else if (action == "watch.sensor") {
    fill.operation = GattOperation::watch;
    fill.service.reset();
    // The watch names its characteristic as text and without a service, so this string has to
    // agree with the short form of kSensor.
    fill.watchCharacterStr = "0xFF31";
  } else if (action == "write.enableSensor") {
    fill.operation = GattOperation::write;
    fill.characteristic = kSensorSwitch;
    fill.data = {static_cast<uint8_t>(sd->boolValue() ? 1 : 0)};
  } else {
    return BLEBProfileCenter::fillSendDataWithManifest(sd, mf);
  }
  return applyFill(fill, *sd, *mf);
}

void SensorBandWorld::SetUp() {
  SensorProfileCenter::refused().clear();
  BLEORBand::installForBandTasks();
  BLEBandTask::setProfileCenterMaker([] { return std::make_unique<SensorProfileCenter>(); });
  sim = platform::ble::SimulatedCentral::create();
  platform::ble::Central::installFactory(sim->factory());
  band = std::make_shared<ScriptedPeripheral>("Zentrix");
  platform::ble::AdvertisementData adv;
  adv.localName = "Zentrix";
  adv.serviceUUIDs = {kMainService};
  adv.isConnectable = true;
  band->setAdvertisement(adv);
  using namespace platform::ble::CharacteristicProperty;
  band->setServices(
      {{kMainService, {{kControlPoint, kWrite, {}}, {kSensor, kNotify, {}}, {kSensorSwitch, kWrite, {}}}}});
  sim->addPeripheral(band);
  worker = platform::DispatchQueue::create("test.worker");
  // The hospital is first asked for once the factory and the band are in place, and pending work
  // is drained before connecting.
  BLEHospital::defaultInstance();
  platform::runUntilIdle();
  connect();
}

// The stack goes before the simulator and the worker it runs on.
void SensorBandWorld::TearDown() {
  base::resetSharedInstances();
  SensorProfileCenter::refused().clear();
  worker.reset();
}

void SensorBandWorld::useShippedProfile() {
  // Affects tasks that ask for a profile from here on; the connection was already made with the
  // sensor profile. The next SetUp puts that profile back.
  BLEBandTask::setProfileCenterMaker([] { return std::make_unique<BLEBProfileCenter>(); });
}

void SensorBandWorld::connect() {
  auto record = BLEPeripheralModal::initWithCBPeripheral(sim->peripheralFor(*band));
  auto connect = BLECenterTask::getTaskbyActionType("center.connect");
  connect->senddata().setPInfo(record);
  ASSERT_TRUE(onWorker([&] { return connect->beWait(); }));
  // Services are discovered before characteristics, as GATT requires. The record is passed
  // explicitly because the room receives it only at the end.
  for (const char* action : {"discoverService", "bandCharacter.discover0"}) {
    auto task = BLEBandTask::getTaskbyActionType(action);
    task->senddata().setPInfo(record);
    ASSERT_TRUE(onWorker([&] { return task->beWait(); })) << action;
  }
  auto room = BLEBProfileCenter::getCurrentBandRoom();
  ASSERT_NE(room, nullptr);
  room->setPinfo(record);
}

bool SensorBandWorld::onWorker(const std::function<bool()>& work) {
  bool result = false;
  // The block writes to a local by reference, which relies on sync() returning after the block has
  // finished.
  worker->sync([&] { result = work(); });
  return result;
}

std::vector<std::string> SensorBandWorld::captured(const std::function<void()>& work) {
  auto console = platform::Console::capture();
  work();
  std::vector<std::string> out;
  for (const auto& line : console.lines()) {
    // The operations' own texts: not the logger's ("[LOG] ...") nor the
    // waiting room's ("<><> ...") lines.
    if (!line.empty() && line[0] != '[' && line[0] != '<') out.push_back(line);
  }
  return out;
}

std::vector<base::Bytes> SensorBandWorld::writesTo(const Uuid& characteristic) const {
  std::vector<base::Bytes> out;
  for (const auto& w : band->writes()) {
    if (w.characteristic == characteristic) out.push_back(w.value);
  }
  return out;
}

base::Error SensorBandWorld::refusal() {
  return platform::ble::bleError(platform::ble::BleErrc::unlikelyError, "refused");
}

}  // namespace tarlin::test
