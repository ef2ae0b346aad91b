#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "blesim/SimulatedScale.h"
#include "devcloud/BandDataService.h"
#include "platform/ble/SimulatedCentral.h"
#include "scalecontrol/ScaleLogicDelegate.h"
#include "support/MakersCloudFixture.h"

class BLEPeripheralModal;

namespace scalecontroltest {

// Every state a scale part sent, and whether each came on the main thread.
class StateRecorder : public virtual ScaleLogicDelegate {
 public:
  void sendScaleState(int64_t state) override;
  std::vector<int64_t> states() const;
  // For each state, whether it came on the main thread.
  std::vector<bool> onMain() const;

 protected:
  mutable std::mutex mutex_;  // guards the fields below

 private:
  std::vector<int64_t> states_;
  std::vector<bool> onMain_;
};

// A user signed in at the loopback cloud (with its device routes), the
// Bluetooth stack over a simulated central with one simulated scale
// ("RVBCS", F01122334455) in range and the scale room installed.
class ScaleControlWorld : public tarlin::test::MakersCloudTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Pumps the virtual clock until `done` holds or `seconds` have passed.
  bool runUntil(const std::function<bool()>& done, double seconds = 120);
  // Runs `work` on "queue.scale" and pumps the main queue until it is done.
  void onScaleQueue(const std::function<void()>& work, double seconds = 300);

  // The scale as the application knows it, and its platform identifier.
  std::shared_ptr<BLEPeripheralModal> scaleRecord() const;
  std::string scaleIdentifier() const;
  // Connects the scale, discovers it and gives it to the scale room as a
  // bound, ready scale would be.
  void connectScaleIntoRoom();

  std::shared_ptr<platform::ble::SimulatedCentral> sim_;
  std::shared_ptr<blesim::SimulatedScale> scale_;
  std::shared_ptr<devcloud::BandDataService> devices_;
  devcloud::IdLogin login_;
};

}  // namespace scalecontroltest
