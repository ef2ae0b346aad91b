#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ble/band/BLEORBand.h"
#include "support/MakersCloudFixture.h"
#include "platform/ble/ScriptedPeripheral.h"
#include "platform/ble/SimulatedCentral.h"
#include "blesim/SimulatedBand.h"

namespace tarlin::test {

// A band room that lets a test spoil one step: `before` runs on the task's
// thread just before the band is asked, `after` once the step has ended.
class FaultyBandRoom : public BLEORBand {
 public:
  static std::shared_ptr<FaultyBandRoom> make();
  bool addTaskToQueue(const std::shared_ptr<BLETask>& task) override;

  // The actions the room ran, in order.
  std::vector<std::string> actions() const;
  void setHooks(std::function<void(const std::string&)> before, std::function<void(const std::string&)> after);

 private:
  FaultyBandRoom() = default;

  mutable std::mutex mutex_;  // guards the fields below
  std::vector<std::string> actions_;
  std::function<void(const std::string&)> before_;
  std::function<void(const std::string&)> after_;
};

// How a step goes wrong. A short record is the band's own switch (the record
// read loses its last byte); as that leaves the 20-byte device information
// readable and does not reach the address, the world first cuts the device
// information to its 16-byte minimum and answers the address with 5 bytes.
enum class StepFault { silence, shortRecord, droppedLink };
const char* faultName(StepFault fault);

// The hex values `device` received on `characteristic` ("FF04"), in order.
std::vector<std::string> receivedWrites(const blesim::SimulatedVendorDevice& device, const std::string& characteristic);

// The loopback cloud with a signed-in user, the band configuration stores
// fresh, and the band stack over a simulated central with one simulated
// band ("Zentrix", C80F10AABBCC) whose band room is a FaultyBandRoom.
class BandControlWorld : public MakersCloudTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Pumps the virtual clock until `done` holds or `seconds` have passed.
  bool runUntil(const std::function<bool()>& done, double seconds = 300);

  // The signed-in user's number, and the band address as stored.
  int32_t userNumber() const { return userNumber_; }
  std::string bandAddress() const { return band_->addressText(); }
  // Records the band as bound in the band store (its address, the platform
  // identifier when `withIdentifier`) and saved; the band holds the user.
  void bindBandInStore(bool withIdentifier);
  // The band store's file, or "" when there is none.
  std::string bandStoreFile() const;
  std::string registryFile() const;

  // Makes `action` go wrong with `fault` from now on (only its first run).
  void spoilStep(const std::string& action, StepFault fault);

  // Scans started since SetUp. The registry's start-up scan, which wakes the
  // central, counts or not depending on whether the central's first state
  // report was already in; it is left out.
  int scanCount() const { return sim_->scanStartCount() - scanBaseline_; }

  // Connects `device` through the central, as another application would have
  // left it connected to the phone.
  void connectToPhone(const platform::ble::SimulatedPeripheral& device);

  // Two peripherals connected to the phone, offering FEE0, that are not the
  // band: "Speaker", and a "Zentrix" of model 2 holding the signed-in user
  // (only its model tells it apart), in that order.
  struct NotTheBand {
    std::shared_ptr<platform::ble::ScriptedPeripheral> speaker;
    std::shared_ptr<blesim::SimulatedBand> older;
    // Whether the speaker was asked to discover its services.
    bool speakerTried() const;
  };
  NotTheBand connectPeripheralsThatAreNotTheBand();

  std::shared_ptr<platform::ble::SimulatedCentral> sim_;
  std::shared_ptr<blesim::SimulatedBand> band_;
  std::shared_ptr<FaultyBandRoom> room_;
  devcloud::IdLogin login_;

 private:
  int32_t userNumber_ = 0;
  int scanBaseline_ = 0;
};

}  // namespace tarlin::test
