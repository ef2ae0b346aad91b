/*
 * Builds the simulated Bluetooth stack that the core tests run on. The fixture installs makers for
 * the band profile and room and a central with one scripted device, then offers helpers that start
 * the stack, connect, discover and wait. For a band task, the profile turns the action string into
 * a GATT fill, and the room turns the same string into an operation and performs it. The registry
 * is a shared instance, so setup has to come before its first use and teardown has to reset it.
 */
#include "BleCoreTestWorld.h"

#include "base/SharedInstance.h"
#include "ble/core/BLEManifest.h"
#include "ble/core/BLEPeripheral.h"
#include "ble/core/BLESendData.h"
#include "ble/profile/GattFill.h"
#include "platform/ble/Gatt.h"

namespace tarlin::test {

using namespace platform::ble;

// The label is taken on entry, in a block of its own, so that the mutex is released before the
// task runs and runLabels can be called meanwhile.
bool TestDeviceRoom::addTaskToQueue(const std::shared_ptr<BLETask>& task) {
  {
    std::lock_guard lock(mutex_);
    labels_.push_back(platform::DispatchQueue::currentLabel());
  }
  return runDeviceTask(task, [&] {
    auto operation = bandOperationForAction(task->manifest().actionType());
    if (operation) {
      performOperation(task, *operation);
    } else {
      // Without this the task would end with its status still at started and no message to explain
      // it.
      failTask(task, "unknown action");
    }
  });
}

void TestDeviceRoom::setPinfo(std::shared_ptr<BLEPeripheralModal> pinfo) {
  // The device is read from pinfo before the next line moves it away. A null record clears the
  // device.
  myPeripheral()->setDevice(pinfo ? pinfo->peripheral() : nullptr);
  BLEOperatingRoom::setPinfo(std::move(pinfo));
}

std::vector<std::string> TestDeviceRoom::runLabels() const {
  std::lock_guard lock(mutex_);
  return labels_;
}

bool TestProfileCenter::fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) {
  // Returning false refuses the task, which then fails with "fill profile error". Actions that
  // match no branch below end the same way.
  if (!sd || !mf) return false;
  const std::string action = mf->actionType();
  GattFill fill;
  // Set once for all actions; the branches add only what differs.
  fill.service = kMainService;
  if (action == "discoverService") {
    fill.operation = GattOperation::discoverServices;
    fill.uuids = {kMainService};
  } else if (action == "bandCharacter.discover0") {
    fill.operation = GattOperation::discoverCharacteristics;
  } else if (action == "read.info" || action == "read.data") {
    fill.operation = GattOperation::read;
    fill.characteristic = action == "read.info" ? kInfo : kData;
  } else if (action == "write.control" || action == "write.packets") {
    fill.operation = GattOperation::write;
    fill.characteristic = action == "write.control" ? kControl : kPackets;
    // The payload comes from the task, so the bytes given to setSDDataValue are the ones that
    // appear in the band's write log.
    fill.data = sd->dataValue();
  } else if (action == "notify.Notify") {
    fill.operation = GattOperation::notify;
    fill.characteristic = kChannel;
  } else if (action == "notify.SyncData") {
    fill.operation = GattOperation::notify;
    fill.characteristic = kData;
    fill.notifyValueType = kNotifyValueTypeData;
  } else if (action == "wait.Notify") {
    // The notify type must be set to "auth" before the task is sent, otherwise the wait is refused
    // here.
    if (mf->anotifyType() != "auth") return false;
    fill.operation = GattOperation::wait;
    fill.characteristic = kChannel;
    fill.notifyCompareType = kNotifyCompareValue;
    fill.codes = BandNotifyCodes{5, 6};
  } else if (action == "wait.available") {
    fill.operation = GattOperation::wait;
    fill.characteristic = kData;
    fill.notifyCompareType = kNotifyCheckAvailable;
  } else if (action == "watch.SyncData" || action == "watch.channel") {
    fill.operation = GattOperation::watch;
    // A watch names its characteristic by text instead of by Uuid. The two strings differ in
    // letter case, so both spellings are exercised.
    fill.watchCharacterStr = action == "watch.SyncData" ? "0xFF07" : "0xff03";
  } else if (action == "longwrite.fwData") {
    // A long write uses two characteristics: kControl, which answers writes, and kPackets for the
    // data, which takes writes without response only.
    fill.operation = GattOperation::longWrite;
    fill.characteristic = kControl;
    fill.dataCharacteristic = kPackets;
  } else {
    return false;
  }
  // The result is passed on, so a fill that cannot be applied refuses the task as well.
  return applyFill(fill, *sd, *mf);
}

// The makers and the central's factory are in place before startStack creates the registry. The
// stack is not started here, so a derived fixture or a test can still change the band first.
void BleCoreTest::SetUp() {
  BLEBandTask::setProfileCenterMaker([] { return std::make_unique<TestProfileCenter>(); });
  BLEBandTask::setRoomMaker([] { return TestDeviceRoom::create(); });
  sim_ = SimulatedCentral::create();
  Central::installFactory(sim_->factory());
  band_ = makeDevice("Band", "C80F10AABBCC");
  sim_->addPeripheral(band_);
  worker_ = platform::DispatchQueue::create("test.worker");
}

// The stack goes before the simulator and the worker it runs on.
void BleCoreTest::TearDown() {
  base::resetSharedInstances();
  worker_.reset();
}

void BleCoreTest::startStack() {
  BLEHospital::defaultInstance();
  platform::runUntilIdle();
}

void BleCoreTest::onWorker(const std::function<void()>& work) { worker_->sync(work); }

bool BleCoreTest::waitOnWorker(const std::shared_ptr<BLETask>& task) {
  bool result = false;
  // The wait happens on the worker because beWait refuses the main thread. sync returns only after
  // the work is done, so capturing result by reference is sound.
  worker_->sync([&] { result = task->beWait(); });
  return result;
}

std::shared_ptr<ScriptedPeripheral> BleCoreTest::makeDevice(const std::string& name, const std::string& macAddr) {
  auto device = std::make_shared<ScriptedPeripheral>(name);
  AdvertisementData adv;
  adv.localName = name;
  // The address goes in as its text, one byte per character, so "C80F10AABBCC" becomes 12 bytes
  // rather than 6.
  adv.manufacturerData = base::Bytes(macAddr.begin(), macAddr.end());
  adv.serviceUUIDs = {kMainService};
  adv.serviceData[kMainService] = {0x01};
  adv.isConnectable = true;
  device->setAdvertisement(adv);
  using namespace CharacteristicProperty;
  // Each row gives a characteristic, its properties and its initial value; a read of kInfo, for
  // example, returns 0x10 0x20.
  device->setServices({{kMainService,
                        {{kInfo, kRead, {0x10, 0x20}},
                         {kChannel, kNotify, {}},
                         {kControl, kWrite | kRead, {}},
                         {kData, kNotify | kRead, {0xD0}},
                         {kPackets, kWriteWithoutResponse, {}}}}});
  return device;
}

std::shared_ptr<BLEPeripheralModal> BleCoreTest::recordOf(const SimulatedPeripheral& device) {
  return BLEPeripheralModal::initWithCBPeripheral(sim_->peripheralFor(device));
}

std::shared_ptr<BLEPeripheralModal> BleCoreTest::connectAndDiscover(const SimulatedPeripheral& device) {
  auto record = recordOf(device);
  auto connect = BLECenterTask::getTaskbyActionType("center.connect");
  connect->senddata().setPInfo(record);
  // EXPECT is used because GoogleTest's fatal assertions need a function that returns void. On
  // failure the helper carries on and still returns the record.
  EXPECT_TRUE(waitOnWorker(connect)) << connect->receivedata().msg();
  auto discover = bandTask("discoverService", record);
  // Characteristics are discovered by service, so this task is chained behind the service
  // discovery and does not run if that fails.
  discover->addNext(bandTask("bandCharacter.discover0", record));
  EXPECT_TRUE(waitOnWorker(discover));
  room()->setPinfo(record);
  return record;
}

std::shared_ptr<BLETask> BleCoreTest::bandTask(const std::string& action,
                                               const std::shared_ptr<BLEPeripheralModal>& record) {
  auto task = BLEBandTask::getTaskbyActionType(action);
  task->senddata().setPInfo(record);
  return task;
}

std::shared_ptr<TestDeviceRoom> BleCoreTest::room() {
  auto hospital = BLEHospital::defaultInstance();
  // The cast gives null both when no band room is registered and when it is of another class. In
  // either case a new room is registered, so later calls get that same room and its labels.
  auto existing = std::dynamic_pointer_cast<TestDeviceRoom>(hospital->curORWithType("orBand"));
  if (existing) return existing;
  auto created = TestDeviceRoom::create();
  hospital->registerOR(created);
  return created;
}

}  // namespace tarlin::test
