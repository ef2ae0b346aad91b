#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "ble/band/BLEORBand.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLETask.h"
#include "ble/scale/BLEORScale.h"
#include "blesim/SimulatedBand.h"
#include "blesim/SimulatedScale.h"
#include "platform/Dispatch.h"
#include "platform/ble/SimulatedCentral.h"

namespace tarlin::test {

// The Bluetooth stack the band and scale controllers drive, over a simulated
// central with one simulated band and one simulated scale in range: the band
// room and the scale room serve their tasks, the singletons are clean for
// each test. Tasks wait on a worker queue, as they must. task() and run()
// make tasks of the device connected last (the band before any).
class SimulatedDevicesWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void resetStack();

  bool waitOnWorker(const std::shared_ptr<BLETask>& task);
  // A task of the current device's kind for its record.
  std::shared_ptr<BLETask> task(const std::string& action);
  // Runs one task to its end; YES when it succeeded. The task stays in last_.
  bool run(const std::string& action, const std::function<void(BLETask&)>& setUp = {});

  std::shared_ptr<BLEORBand> bandRoom();
  std::shared_ptr<BLEORScale> scaleRoom();

  // Connects, discovers the band's table and reads its device information
  // and address into the band room, as the band controller does.
  void connectBand();
  // Connects the scale and runs the first `upTo` of its discovery steps
  // (services, then its three characteristic groups), as the scale
  // controller does.
  void connectScale(size_t upTo = 4);

  // Switches a characteristic's notifications on and watches them; the
  // watched values are collected.
  void notifyAndWatch(const std::string& notify, const std::string& watch);
  std::vector<base::Bytes> watched();

  std::shared_ptr<platform::ble::SimulatedCentral> sim_;
  std::shared_ptr<blesim::SimulatedBand> band_;
  std::shared_ptr<blesim::SimulatedScale> scale_;
  std::shared_ptr<platform::DispatchQueue> worker_;
  std::shared_ptr<BLEPeripheralModal> record_;
  std::shared_ptr<BLETask> last_;

 private:
  void connect(const platform::ble::SimulatedPeripheral& device);

  bool scaleConnected_ = false;
  std::mutex watchedMutex_;  // guards watched_
  std::vector<base::Bytes> watched_;
};

}  // namespace tarlin::test
