#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "base/SharedInstance.h"
#include "ble/core/BLECenterManager.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/core/BLEScaleTask.h"
#include "ble/scale/BLEORScale.h"
#include "platform/Dispatch.h"
#include "platform/ble/SimulatedCentral.h"
#include "platform/ble/sim/SimulatedScale.h"

namespace blescale::testing {

// The scale room and the scale profile over a simulated central with one
// simulated scale: the stack the scale controller drives, with clean
// singletons for each test. Tasks wait on a worker queue, as they must.
class SimulatedScaleWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    BLEORScale::installForScaleTasks();
    sim_ = platform::ble::SimulatedCentral::create();
    platform::ble::Central::installFactory(sim_->factory());
    scale_ = platform::ble::SimulatedScale::create();
    sim_->addPeripheral(scale_);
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

  // A scale task for the connected scale's record.
  std::shared_ptr<BLETask> task(const std::string& action) {
    auto t = BLEScaleTask::getTaskbyActionType(action);
    t->senddata().setPInfo(record_);
    return t;
  }

  // Runs one scale task to its end; YES when it succeeded.
  bool run(const std::string& action, const std::function<void(BLETask&)>& setUp = {}) {
    last_ = task(action);
    if (setUp) setUp(*last_);
    return waitOnWorker(last_);
  }

  std::shared_ptr<BLEORScale> room() {
    return std::dynamic_pointer_cast<BLEORScale>(BLEHospital::defaultInstance()->curORWithType("orScale"));
  }

  void connect() {
    record_ = BLEPeripheralModal::initWithCBPeripheral(sim_->peripheralFor(*scale_));
    auto connect = BLECenterTask::getTaskbyActionType("center.connect");
    connect->senddata().setPInfo(record_);
    ASSERT_TRUE(waitOnWorker(connect)) << connect->receivedata().msg();
  }

  // Connects and discovers the scale's services and characteristics, as the
  // scale controller does; `upTo` stops after that many discovery steps.
  void connectScale(size_t upTo = 4) {
    ASSERT_NO_FATAL_FAILURE(connect());
    const char* steps[] = {"scaleDiscoverService", "scaleCharacter.discover0", "scaleCharacter.discover1",
                           "scaleCharacter.discover2"};
    for (size_t i = 0; i < upTo && i < 4; ++i) {
      ASSERT_TRUE(run(steps[i])) << steps[i] << ": " << last_->receivedata().msg();
    }
  }

  // Switches a characteristic's notifications on and watches them; the
  // watched values are collected.
  void notifyAndWatch(const std::string& notify, const std::string& watch) {
    ASSERT_TRUE(run(notify, [](BLETask& t) { t.setSDValueForKey(true, kEnableNotify); })) << notify;
    ASSERT_TRUE(run(watch, [this](BLETask& t) {
      t.setSDValueForKey(true, kEnableNotifyWatcher);
      t.keepSubscription(t.receivedata().watchSignal().subscribeNext([this](const BLEWatchValue& v) {
        if (const auto* bytes = std::get_if<base::Bytes>(&v)) {
          std::lock_guard lock(watchedMutex_);
          watched_.push_back(*bytes);
        }
      }));
    })) << watch;
  }

  std::vector<base::Bytes> watched() {
    std::lock_guard lock(watchedMutex_);
    return watched_;
  }

  std::shared_ptr<platform::ble::SimulatedCentral> sim_;
  std::shared_ptr<platform::ble::SimulatedScale> scale_;
  std::shared_ptr<platform::DispatchQueue> worker_;
  std::shared_ptr<BLEPeripheralModal> record_;
  std::shared_ptr<BLETask> last_;

  std::mutex watchedMutex_;  // guards watched_
  std::vector<base::Bytes> watched_;
};

}  // namespace blescale::testing
