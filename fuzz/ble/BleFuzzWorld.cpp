/*
 * Builds a simulated Bluetooth stack around one scripted device and runs tasks against it. The
 * constructor installs the clock, the rooms and the central, then connects the device and runs the
 * discovery actions through the same task and run calls the fuzz targets use later. One device
 * record links these steps: it is put on each task and finally handed to the room.
 */
#include "BleFuzzWorld.h"

#include "ble/band/BLEORBand.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEScaleTask.h"
#include "ble/profile/ScaleGatt.h"
#include "ble/scale/BLEORScale.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/ble/Central.h"
#include "platform/ble/SimulatedCentral.h"

namespace fuzzing {

// Three services here go with the three scaleCharacter.discover actions the scale targets pass.
// Values start empty, so a target sets one on the device before reading it.
std::vector<platform::ble::SimulatedService> scaleServices() {
  using namespace platform::ble::CharacteristicProperty;
  return {
      {ScaleGatt::kBodyCompositionService,
       {{ScaleGatt::kFeature, kRead, {}},
        {ScaleGatt::kHistory, kWrite | kNotify, {}},
        {ScaleGatt::kCurrentTime, kRead | kWrite, {}},
        {ScaleGatt::kMeasurement, kIndicate | kNotify, {}}}},
      {ScaleGatt::kDeviceInformationService,
       {{ScaleGatt::kSerialNumber, kRead, {}},
        {ScaleGatt::kSoftwareRevision, kRead, {}},
        {ScaleGatt::kSystemId, kRead, {}},
        {ScaleGatt::kPnpId, kRead, {}}}},
      {ScaleGatt::kVendorService,
       {{ScaleGatt::kFirmwareData, kWriteWithoutResponse, {}},
        {ScaleGatt::kFirmwareControl, kWrite | kNotify, {}},
        {ScaleGatt::kConnectionParameters, kRead | kWrite | kNotify, {}},
        {ScaleGatt::kTestSwitch, kRead | kWrite, {}},
        {ScaleGatt::kLowBattery, kRead | kNotify, {}}}},
  };
}

BleFuzzWorld::BleFuzzWorld(std::vector<platform::ble::SimulatedService> services,
                           const std::vector<std::string>& discovery, bool scale,
                           std::shared_ptr<platform::ble::ScriptedPeripheral> device)
    : scale_(scale) {
  platform::Clock::install(std::make_shared<platform::VirtualClock>(base::Date{1797500000}));
  BLEORBand::installForBandTasks();
  BLEORScale::installForScaleTasks();
  central_ = platform::ble::SimulatedCentral::create();
  platform::ble::Central::installFactory(central_->factory());
  // A device passed in keeps its own name, which is also what gets advertised; the scale flag
  // names only the default one.
  device_ = device ? std::move(device) : std::make_shared<platform::ble::ScriptedPeripheral>(scale ? "Scale" : "Band");
  platform::ble::AdvertisementData advertisement;
  advertisement.localName = device_->name();
  advertisement.isConnectable = true;
  device_->setAdvertisement(advertisement);
  device_->setServices(std::move(services));
  central_->addPeripheral(device_);
  worker_ = platform::DispatchQueue::create("fuzz.worker");
  BLEHospital::defaultInstance();
  platform::runUntilIdle();

  // The record comes before any task, because each task carries it. The connect task is built
  // directly, since task() makes only scale or band tasks.
  record_ = BLEPeripheralModal::initWithCBPeripheral(central_->peripheralFor(*device_));
  auto connect = BLECenterTask::getTaskbyActionType("center.connect");
  connect->senddata().setPInfo(record_);
  check(run(connect));
  // Discovery needs the connection made above, and runs in the order given; the first action that
  // fails ends the set-up.
  for (const std::string& action : discovery) check(run(task(action)));
  room()->setPinfo(record_);
}

std::shared_ptr<BLEOperatingRoom> BleFuzzWorld::room() const {
  return BLEHospital::defaultInstance()->curORWithType(scale_ ? "orScale" : "orBand");
}

std::shared_ptr<BLETask> BleFuzzWorld::task(const std::string& action) const {
  std::shared_ptr<BLETask> t;
  if (scale_) {
    t = BLEScaleTask::getTaskbyActionType(action);
  } else {
    t = BLEBandTask::getTaskbyActionType(action);
  }
  t->senddata().setPInfo(record_);
  return t;
}

bool BleFuzzWorld::run(const std::shared_ptr<BLETask>& task) {
  bool result = false;
  // The lambda writes to a local by reference, which holds only because sync returns after the
  // work has run.
  worker_->sync([&] { result = task->beWait(); });
  return result;
}

void BleFuzzWorld::onWorker(const std::function<void()>& work) { worker_->sync(work); }

// Call this between a device's notify and reading the room's slots or the watched values.
void BleFuzzWorld::settle() { platform::runFor(1); }

}  // namespace fuzzing
