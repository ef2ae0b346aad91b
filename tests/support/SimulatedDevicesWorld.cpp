/*
 * Puts the Bluetooth task stack on top of a simulated central with one band and one scale. Tests
 * connect a device, then run tasks by action name; each task is given the connected record and
 * waited for on a worker queue. The flag for the connected kind decides which task family a name
 * is looked up in, so connecting must come before running. The last task is kept so that its reply
 * can be read.
 */
#include "support/SimulatedDevicesWorld.h"

#include <variant>

#include "ble/core/BLEBandTask.h"
#include "ble/core/BLECenterManager.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/core/BLEScaleTask.h"
#include "ble/profile/BandDeviceInfo.h"

namespace tarlin::test {

void SimulatedDevicesWorld::SetUp() {
  resetStack();
  BLEORBand::installForBandTasks();
  BLEORScale::installForScaleTasks();
  sim_ = platform::ble::SimulatedCentral::create();
  // Installed before the hospital is first created, so that centrals made from here on come from
  // the simulation.
  platform::ble::Central::installFactory(sim_->factory());
  band_ = blesim::SimulatedBand::create();
  sim_->addPeripheral(band_);
  scale_ = blesim::SimulatedScale::create();
  sim_->addPeripheral(scale_);
  worker_ = platform::DispatchQueue::create("test.worker");
  BLEHospital::defaultInstance();
  platform::runUntilIdle();
}

void SimulatedDevicesWorld::TearDown() {
  // The stack is dropped while the simulation's factory is still installed.
  resetStack();
  BLEBandTask::setProfileCenterMaker(nullptr);
  BLEBandTask::setRoomMaker(nullptr);
  BLEScaleTask::setProfileCenterMaker(nullptr);
  BLEScaleTask::setRoomMaker(nullptr);
  platform::ble::Central::installFactory(nullptr);
  worker_.reset();
}

// Runs at both ends of a test, so shared state neither enters nor leaves it.
void SimulatedDevicesWorld::resetStack() {
  BLEHospital::resetForTesting();
  BLECenterManager::resetForTesting();
  BLEQueueManager::resetForTesting();
  BLEOperatingRoom::setNotifyValueReceiver(nullptr);
}

// Blocks the caller until the worker has finished, which is why capturing the local result by
// reference works.
bool SimulatedDevicesWorld::waitOnWorker(const std::shared_ptr<BLETask>& task) {
  bool result = false;
  worker_->sync([&] { result = task->beWait(); });
  return result;
}

std::shared_ptr<BLETask> SimulatedDevicesWorld::task(const std::string& action) {
  std::shared_ptr<BLETask> t;
  if (scaleConnected_) {
    t = BLEScaleTask::getTaskbyActionType(action);
  } else {
    t = BLEBandTask::getTaskbyActionType(action);
  }
  t->senddata().setPInfo(record_);
  return t;
}

// The optional callback adjusts the task before it starts.
bool SimulatedDevicesWorld::run(const std::string& action, const std::function<void(BLETask&)>& setUp) {
  last_ = task(action);
  if (setUp) setUp(*last_);
  return waitOnWorker(last_);
}

// Null when the current room is missing or of another kind.
std::shared_ptr<BLEORBand> SimulatedDevicesWorld::bandRoom() {
  return std::dynamic_pointer_cast<BLEORBand>(BLEHospital::defaultInstance()->curORWithType("orBand"));
}

std::shared_ptr<BLEORScale> SimulatedDevicesWorld::scaleRoom() {
  return std::dynamic_pointer_cast<BLEORScale>(BLEHospital::defaultInstance()->curORWithType("orScale"));
}

void SimulatedDevicesWorld::connect(const platform::ble::SimulatedPeripheral& device) {
  record_ = BLEPeripheralModal::initWithCBPeripheral(sim_->peripheralFor(device));
  auto connect = BLECenterTask::getTaskbyActionType("center.connect");
  connect->senddata().setPInfo(record_);
  // A fatal assertion leaves only this method, hence the ASSERT_NO_FATAL_FAILURE around the calls
  // to it.
  ASSERT_TRUE(waitOnWorker(connect)) << connect->receivedata().msg();
}

void SimulatedDevicesWorld::connectBand() {
  // Set first, because run() chooses the task family by it.
  scaleConnected_ = false;
  ASSERT_NO_FATAL_FAILURE(connect(*band_));
  for (const char* action :
       {"discoverService", "bandCharacter.discover0", "bandCharacter.discoverFEE7", "bandCharacter.discoverAlert"}) {
    ASSERT_TRUE(run(action)) << action << ": " << last_->receivedata().msg();
  }
  bandRoom()->setPinfo(record_);
  ASSERT_TRUE(run("read.DeviceInfo"));
  // Must be read before the next run replaces the last task.
  BandDeviceInfo info = BandDeviceInfo::initWithData(last_->receivedata().data());
  ASSERT_TRUE(run("read.macaddr"));
  // The address comes from the simulated band itself, not from the reply just read.
  info.setReadMacAddr(band_->addressText());
  bandRoom()->setDeviceInfo(info);
}

void SimulatedDevicesWorld::connectScale(size_t upTo) {
  scaleConnected_ = true;
  ASSERT_NO_FATAL_FAILURE(connect(*scale_));
  const char* steps[] = {"scaleDiscoverService", "scaleCharacter.discover0", "scaleCharacter.discover1",
                         "scaleCharacter.discover2"};
  // With upTo 2 only the first two steps run; 0 just connects, and values above 4 act as 4.
  for (size_t i = 0; i < upTo && i < 4; ++i) {
    ASSERT_TRUE(run(steps[i])) << steps[i] << ": " << last_->receivedata().msg();
  }
}

void SimulatedDevicesWorld::notifyAndWatch(const std::string& notify, const std::string& watch) {
  ASSERT_TRUE(run(notify, [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); })) << notify;
  ASSERT_TRUE(run(watch, [this](BLETask& t) {
    t.setSDValueForKey(true, kEnableNotifyWatcher);
    // Subscribes before the task starts, so values sent during it are caught too.
    t.keepSubscription(t.receivedata().watchSignal().subscribeNext([this](const BLEWatchValue& v) {
      // Values of other kinds are ignored.
      if (const auto* bytes = std::get_if<base::Bytes>(&v)) {
        std::lock_guard lock(watchedMutex_);
        watched_.push_back(*bytes);
      }
    }));
  })) << watch;
}

std::vector<base::Bytes> SimulatedDevicesWorld::watched() {
  std::lock_guard lock(watchedMutex_);
  return watched_;
}

}  // namespace tarlin::test
