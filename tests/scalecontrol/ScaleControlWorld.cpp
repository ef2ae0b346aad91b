/*
 * Builds and drives the world the scale tests run in. SetUp prepares the user's cloud and files
 * first, then puts the simulated central in place before the hospital is asked for, and pumps
 * until nothing is pending. Scale steps block, so they run on the scale queue while the calling
 * thread pumps the main one; connectScaleIntoRoom goes through onScaleQueue for that reason.
 */
#include "ScaleControlWorld.h"

#include <atomic>
#include <filesystem>

#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/scale/BLEORScale.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ble/Central.h"
#include "scalecontrol/ScaleLogicBase.h"
#include "support/Waits.h"

namespace scalecontroltest {

void StateRecorder::sendScaleState(int64_t state) {
  std::lock_guard lock(mutex_);
  // Both lists grow under one lock, so entry i of onMain_ belongs to entry i of states_.
  states_.push_back(state);
  onMain_.push_back(platform::isMainThread());
}

std::vector<int64_t> StateRecorder::states() const {
  std::lock_guard lock(mutex_);
  return states_;
}

std::vector<bool> StateRecorder::onMain() const {
  std::lock_guard lock(mutex_);
  return onMain_;
}

void ScaleControlWorld::SetUp() {
  MakersCloudTest::SetUp();
  login_ = signIn();
  std::filesystem::create_directories(platform::Files::documentsDirectory() + "/" + login_.appToken.userId +
                                      "/UserConfig");
  devices_ = devcloud::BandDataService::install(cloud);
  BLEORScale::installForScaleTasks();
  sim_ = platform::ble::SimulatedCentral::create();
  platform::ble::Central::installFactory(sim_->factory());
  scale_ = blesim::SimulatedScale::create();
  sim_->addPeripheral(scale_);
  BLEHospital::defaultInstance();
  platform::runUntilIdle();
}

void ScaleControlWorld::TearDown() {
  platform::runFor(10);  // disconnects and pauses left behind end
  MakersCloudTest::TearDown();
}

bool ScaleControlWorld::runUntil(const std::function<bool()>& done, double seconds) {
  return tarlin::test::runUntil(done, seconds, 0.25);
}

void ScaleControlWorld::onScaleQueue(const std::function<void()>& work, double seconds) {
  // Shared with the queued block, so the flag is still there if the wait times out and the work
  // ends later.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  ScaleLogicBase::scaleQueue()->async([work, finished] {
    work();
    finished->store(true);
  });
  // A timeout fails the test but returns only from this helper; the caller goes on with the value
  // it set beforehand.
  ASSERT_TRUE(runUntil([finished] { return finished->load(); }, seconds));
}

std::shared_ptr<BLEPeripheralModal> ScaleControlWorld::scaleRecord() const {
  return BLEPeripheralModal::initWithCBPeripheral(sim_->peripheralFor(*scale_));
}

std::string ScaleControlWorld::scaleIdentifier() const { return sim_->peripheralFor(*scale_)->identifier().toString(); }

void ScaleControlWorld::connectScaleIntoRoom() {
  auto record = scaleRecord();
  bool ok = false;
  // The && keeps discovery from being tried on a scale that did not connect.
  onScaleQueue(
      [&] { ok = ScaleLogicBase::connectToPeripheral(record) && ScaleLogicBase::discoverWithPeripheral(record); });
  ASSERT_TRUE(ok);
  auto room = std::dynamic_pointer_cast<BLEORScale>(BLEHospital::defaultInstance()->curORWithType("orScale"));
  ASSERT_NE(room, nullptr);
  room->setInitialReady(true);
}

}  // namespace scalecontroltest
