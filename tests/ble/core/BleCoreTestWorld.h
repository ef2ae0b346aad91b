#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLECenterManager.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEOperatingRoom.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLEProfileCenter.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/core/BLEScaleTask.h"
#include "platform/Dispatch.h"
#include "platform/ble/ScriptedPeripheral.h"
#include "platform/ble/SimulatedCentral.h"

namespace tarlin::test {

using platform::ble::Uuid;

// The GATT table of the test devices: a band-like main service.
inline const Uuid kMainService = Uuid::fromShort(0xFEE0);
inline const Uuid kInfo = Uuid::fromShort(0xFF01);     // read
inline const Uuid kChannel = Uuid::fromShort(0xFF03);  // notify: result codes
inline const Uuid kControl = Uuid::fromShort(0xFF05);  // write with response
inline const Uuid kData = Uuid::fromShort(0xFF07);     // notify: data stream
inline const Uuid kPackets = Uuid::fromShort(0xFF08);  // write without response only

// A device room speaking the band room's dispatch over the base room's
// operations (the band room proper belongs to the band layer).
class TestDeviceRoom : public BLEOperatingRoom {
 public:
  static std::shared_ptr<TestDeviceRoom> create() { return std::shared_ptr<TestDeviceRoom>(new TestDeviceRoom()); }
  std::string operatingRoomType() const override { return "orBand"; }
  bool addTaskToQueue(const std::shared_ptr<BLETask>& task) override;
  void setPinfo(std::shared_ptr<BLEPeripheralModal> pinfo) override;
  // The threads the room ran its tasks on.
  std::vector<std::string> runLabels() const;

 private:
  TestDeviceRoom() = default;
  mutable std::mutex mutex_;  // guards labels_
  std::vector<std::string> labels_;
};

// Fills the test actions: "discoverService", "bandCharacter.discover0",
// "read.info", "read.data" (FF07), "write.control", "write.packets", "notify.Notify" (FF03,
// list), "notify.SyncData" (FF07, data), "wait.Notify" (FF03, codes by the
// notify type "auth" 5/6), "wait.available" (FF07), "watch.SyncData",
// "watch.channel" (watches "0xff03"), "longwrite.fwData".
class TestProfileCenter : public BLEProfileCenter {
 public:
  bool fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) override;
};

// A fresh Bluetooth stack for each test: a simulated central (installed as
// the platform's) with one scripted band-like device, clean singletons, the
// test room and profile for band tasks.
class BleCoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the registry and lets the central's first state report arrive.
  void startStack();
  // Runs `work` on a worker queue (tasks may wait there) and returns after it.
  void onWorker(const std::function<void()>& work);
  bool waitOnWorker(const std::shared_ptr<BLETask>& task);

  std::shared_ptr<platform::ble::ScriptedPeripheral> makeDevice(const std::string& name, const std::string& macAddr);
  std::shared_ptr<BLEPeripheralModal> recordOf(const platform::ble::SimulatedPeripheral& device);
  // Connects the device through a centre task and discovers its table with
  // band tasks in the test room; the room gets the record.
  std::shared_ptr<BLEPeripheralModal> connectAndDiscover(const platform::ble::SimulatedPeripheral& device);
  std::shared_ptr<BLETask> bandTask(const std::string& action, const std::shared_ptr<BLEPeripheralModal>& record);
  std::shared_ptr<TestDeviceRoom> room();

  std::shared_ptr<platform::ble::SimulatedCentral> sim_;
  std::shared_ptr<platform::ble::ScriptedPeripheral> band_;
  std::shared_ptr<platform::DispatchQueue> worker_;
};

}  // namespace tarlin::test
