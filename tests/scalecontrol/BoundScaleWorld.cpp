/*
 * Provides the recorders and the bound-scale fixture for tests of the background scan and connect
 * parts. Callbacks append to vectors under a mutex and the getters return copies, so a test can
 * inspect a result while more callbacks arrive.
 */
#include "BoundScaleWorld.h"

#include "platform/Dispatch.h"
#include "scalecontrol/KVScaleInfo.h"

namespace scalecontroltest {

void PartRecorder::scaleConnectLogicSendLowBatterySignal(const std::string& flag) {
  std::lock_guard lock(mutex_);
  battery_.push_back(flag);
}

void PartRecorder::add(const ScaleDataModel& model, bool babyMode) {
  std::lock_guard lock(mutex_);
  // The thread is noted during the callback itself, since it could not be told later from the
  // stored reading.
  readings_.push_back({model, babyMode, platform::isMainThread()});
}

std::vector<PartRecorder::Reading> PartRecorder::readings() const {
  std::lock_guard lock(mutex_);
  return readings_;
}

std::vector<std::string> PartRecorder::batteryFlags() const {
  std::lock_guard lock(mutex_);
  return battery_;
}

void ConnectOutcome::ScaleConnectLogicFailWithError(int64_t code) {
  std::lock_guard lock(mutex_);
  outcomes_.push_back(code);
}

void ConnectOutcome::ScaleConnectLogicConnectedSuccess() {
  std::lock_guard lock(mutex_);
  // Success shares the list with failure codes, stored as 0, which keeps the outcomes in order of
  // arrival.
  outcomes_.push_back(0);
}

std::vector<int64_t> ConnectOutcome::outcomes() const {
  std::lock_guard lock(mutex_);
  return outcomes_;
}

void BoundScaleWorld::SetUp() {
  ScaleControlWorld::SetUp();
  bind(kMac, scaleIdentifier());
}

void BoundScaleWorld::bind(const std::string& mac, const std::string& identifier) {
  KVScaleInfo::defaultScaleInfo()->updateScaleHasBindIfBindWithMacAddrDeviceIDPeripheralUUIDFirmwareV(
      true, mac, "F011220000334455", identifier, "V1.2.3");
}

std::shared_ptr<blesim::SimulatedScale> BoundScaleWorld::addScale(std::array<uint8_t, 6> address) {
  auto other = blesim::SimulatedScale::create("RVBCS", address);
  sim_->addPeripheral(other);
  // Lets the work queued by the new peripheral run before the test goes on.
  platform::runUntilIdle();
  return other;
}

}  // namespace scalecontroltest
