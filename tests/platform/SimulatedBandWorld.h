#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/Bytes.h"
#include "base/SharedInstance.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLECenterManager.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/core/BLEScaleTask.h"
#include "ble/profile/BandDeviceInfo.h"
#include "platform/Dispatch.h"
#include "platform/ble/SimulatedCentral.h"
#include "platform/ble/sim/SimulatedBand.h"

namespace blesim::testing {

// The band room and the band profile over a simulated central with one
// simulated band: the stack the band controller drives, with clean
// singletons for each test. Tasks wait on a worker queue, as they must.
class SimulatedBandWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    BLEORBand::installForBandTasks();
    sim_ = platform::ble::SimulatedCentral::create();
    platform::ble::Central::installFactory(sim_->factory());
    band_ = platform::ble::SimulatedBand::create();
    sim_->addPeripheral(band_);
    worker_ = platform::DispatchQueue::create("test.worker");
    BLEHospital::defaultInstance();
    platform::runUntilIdle();
  }

  // The stack goes before the simulator and the worker it runs on.
  void TearDown() override {
    base::resetSharedInstances();
    worker_.reset();
  }

  bool waitOnWorker(const std::shared_ptr<BLETask>& task) {
    bool result = false;
    worker_->sync([&] { result = task->beWait(); });
    return result;
  }

  std::shared_ptr<BLETask> task(const std::string& action) {
    auto t = BLEBandTask::getTaskbyActionType(action);
    t->senddata().setPInfo(record_);
    return t;
  }

  // Runs one band task to its end; YES when it succeeded.
  bool run(const std::string& action, const std::function<void(BLETask&)>& setUp = {}) {
    last_ = task(action);
    if (setUp) setUp(*last_);
    return waitOnWorker(last_);
  }

  std::shared_ptr<BLEORBand> room() {
    return std::dynamic_pointer_cast<BLEORBand>(BLEHospital::defaultInstance()->curORWithType("orBand"));
  }

  // Connects, discovers the band's table and reads its device information
  // and address into the room, as the band controller does.
  void connectBand() {
    record_ = BLEPeripheralModal::initWithCBPeripheral(sim_->peripheralFor(*band_));
    auto connect = BLECenterTask::getTaskbyActionType("center.connect");
    connect->senddata().setPInfo(record_);
    ASSERT_TRUE(waitOnWorker(connect)) << connect->receivedata().msg();
    for (const char* action :
         {"discoverService", "bandCharacter.discover0", "bandCharacter.discoverFEE7", "bandCharacter.discoverAlert"}) {
      ASSERT_TRUE(run(action)) << action << ": " << last_->receivedata().msg();
    }
    room()->setPinfo(record_);
    ASSERT_TRUE(run("read.DeviceInfo"));
    BandDeviceInfo info = BandDeviceInfo::initWithData(last_->receivedata().data());
    ASSERT_TRUE(run("read.macaddr"));
    info.setReadMacAddr(band_->addressText());
    room()->setDeviceInfo(info);
  }

  std::shared_ptr<platform::ble::SimulatedCentral> sim_;
  std::shared_ptr<platform::ble::SimulatedBand> band_;
  std::shared_ptr<platform::DispatchQueue> worker_;
  std::shared_ptr<BLEPeripheralModal> record_;
  std::shared_ptr<BLETask> last_;
};

}  // namespace blesim::testing
