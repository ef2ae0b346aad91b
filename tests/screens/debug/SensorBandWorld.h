#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Bytes.h"
#include "ble/band/BLEBProfileCenter.h"
#include "platform/ble/BleUuid.h"
#include "platform/ble/ScriptedPeripheral.h"
#include "platform/ble/SimulatedCentral.h"
#include "platform/Dispatch.h"

namespace tarlin::test {

// A sensor notification with `index` and the given words (little-endian),
// then `trailing` filler bytes.
base::Bytes sensorNotification(uint16_t index, const std::vector<uint16_t>& words, size_t trailing = 0);

// The test band's table: the band's main service with its control point,
// plus where this band streams its samples and takes the enable switch.
inline const platform::ble::Uuid kMainService = platform::ble::Uuid::fromShort(0xFEE0);
inline const platform::ble::Uuid kControlPoint = platform::ble::Uuid::fromShort(0xFF05);
inline const platform::ble::Uuid kSensor = platform::ble::Uuid::fromShort(0xFF31);
inline const platform::ble::Uuid kSensorSwitch = platform::ble::Uuid::fromShort(0xFF32);

// The band profile with entries for the three sensor actions (which the
// shipped profile refuses) and a plain discovery of the test band's table;
// every other action goes to the band profile. An action named in refused()
// with ".on" or ".off" (its boolean argument) is refused as the shipped
// profile refuses it.
class SensorProfileCenter : public BLEBProfileCenter {
 public:
  static std::set<std::string>& refused();
  bool fillSendDataWithManifest(BLESendData* sd, BLEManifest* mf) override;
};

// The band stack over a simulated central with one scripted band of that
// table, connected and discovered, its record in the band room, and band
// tasks filled by SensorProfileCenter. Console lines of the operations are
// read without the logger's and the waiting room's own lines.
class SensorBandWorld : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Band tasks are filled by the shipped band profile from now on.
  static void useShippedProfile();
  bool onWorker(const std::function<bool()>& work);
  static std::vector<std::string> captured(const std::function<void()>& work);
  std::vector<base::Bytes> writesTo(const platform::ble::Uuid& characteristic) const;
  static base::Error refusal();

  std::shared_ptr<platform::ble::SimulatedCentral> sim;
  std::shared_ptr<platform::ble::ScriptedPeripheral> band;
  std::shared_ptr<platform::DispatchQueue> worker;

 private:
  void connect();
};

}  // namespace tarlin::test
