/*
 * Builds the simulated surroundings the band control tests run in: a signed-in user with a
 * profile, a simulated central, one band, and a band room that logs its steps. Band tasks pass
 * through FaultyBandRoom::addTaskToQueue, which calls a hook before and after the real work;
 * spoilStep uses those hooks to make the band misbehave for one step. The stack's shared state is
 * reset at both ends of a test, and SetUp installs the central's factory before it first asks for
 * the hospital.
 */
#include "BandControlWorld.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "band/control/BandConnectLogic.h"
#include "band/control/BandLogicBase.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLECenterManager.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/core/BLETask.h"
#include "foundation/KVBaseConfigStore.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ble/Central.h"

namespace bandtest {

namespace {

// These are process-wide, so whatever one test leaves in them would reach the next.
void resetStack() {
  BLEHospital::resetForTesting();
  BLECenterManager::resetForTesting();
  BLEQueueManager::resetForTesting();
  BLEOperatingRoom::setNotifyValueReceiver(nullptr);
  KVBandInfo::resetForTesting();
  KVBindPeripheralList::resetForTesting();
  BandLogicBase::setAppIsOnBackgroundReader(nullptr);
  BandLogicBase::setBandInfoUploader(nullptr);
}

// A file that cannot be opened reads as "", so a before-and-after comparison also notices one that
// appears or vanishes.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

std::shared_ptr<FaultyBandRoom> FaultyBandRoom::make() {
  auto room = std::shared_ptr<FaultyBandRoom>(new FaultyBandRoom());
  room->myPeripheral();
  return room;
}

bool FaultyBandRoom::addTaskToQueue(const std::shared_ptr<BLETask>& task) {
  const std::string action = task->manifest().actionType();
  std::function<void(const std::string&)> before, after;
  {
    // The hooks are copied under the lock and called outside it, so a hook may itself call
    // actions() or setHooks(), and a long step does not block readers. The action is logged first,
    // so a failing step is in the list too.
    std::lock_guard lock(mutex_);
    actions_.push_back(action);
    before = before_;
    after = after_;
  }
  if (before) before(action);
  bool result = BLEORBand::addTaskToQueue(task);
  if (after) after(action);
  return result;
}

std::vector<std::string> FaultyBandRoom::actions() const {
  std::lock_guard lock(mutex_);
  return actions_;
}

// Replaces both hooks, so a test can use either its own hooks or spoilStep, not both.
void FaultyBandRoom::setHooks(std::function<void(const std::string&)> before,
                              std::function<void(const std::string&)> after) {
  std::lock_guard lock(mutex_);
  before_ = std::move(before);
  after_ = std::move(after);
}

const char* faultName(StepFault fault) {
  switch (fault) {
    case StepFault::silence:
      return "silence";
    case StepFault::shortRecord:
      return "short record";
    case StepFault::droppedLink:
      return "dropped link";
  }
  return "?";
}

void BandControlWorld::SetUp() {
  MakersCloudTest::SetUp();
  resetStack();
  login_ = signIn();
  const std::string userId = login_.appToken.userId;
  std::filesystem::create_directories(platform::Files::documentsDirectory() + "/" + userId + "/UserConfig");
  auto profile = KVUserInfo::defaultUserInfo();
  profile->updateUserNickName("Runner");
  profile->updateUserGender(1);
  profile->updateUserHeight(168.7);
  profile->updateUserWeight(58.9);
  userNumber_ = BandLogicBase::currentUserIdNumber();

  BLEORBand::installForBandTasks();
  // Rooms the band tasks make for themselves are of the logging kind too, but the tests inspect
  // room_, which is registered below.
  BLEBandTask::setRoomMaker([] { return FaultyBandRoom::make(); });
  sim_ = platform::ble::SimulatedCentral::create();
  platform::ble::Central::installFactory(sim_->factory());
  band_ = platform::ble::SimulatedBand::create();
  sim_->addPeripheral(band_);
  BLEHospital::defaultInstance();
  room_ = FaultyBandRoom::make();
  BLEHospital::defaultInstance()->registerOR(room_);
  platform::runUntilIdle();
}

void BandControlWorld::TearDown() {
  platform::runFor(5);  // work the logics left behind (statistics reads, disconnects) ends
  room_.reset();
  resetStack();
  BLEBandTask::setProfileCenterMaker(nullptr);
  BLEBandTask::setRoomMaker(nullptr);
  platform::ble::Central::installFactory(nullptr);
  MakersCloudTest::TearDown();
}

// The condition is checked before each half-second step and once more at the end, so one that
// already holds costs no time and one met in the last step still counts.
bool BandControlWorld::runUntil(const std::function<bool()>& done, double seconds) {
  for (double waited = 0; waited < seconds; waited += 0.5) {
    if (done()) return true;
    platform::runFor(0.5);
  }
  return done();
}

void BandControlWorld::bindBandInStore(bool withIdentifier) {
  auto store = KVBandInfo::defaultBandInfo();
  const std::string identifier = withIdentifier ? sim_->peripheralFor(*band_)->identifier().toString() : "";
  store->updateDeviceIDCurrentMACIDCurrentUUID("D-0001", bandAddress(), identifier);
  store->updateCurrentFirmwareV(band_->deviceRecord().firmwareVersion);
  // A failed save returns from this helper only, not from the calling test, and leaves the band's
  // user unset.
  ASSERT_TRUE(store->saveToFile());
  band_->setStoredUser(userNumber_);
}

std::string BandControlWorld::bandStoreFile() const {
  return fileText(KVBaseConfigStore::getFilePath(KVBandInfo::storeFileName()));
}

std::string BandControlWorld::registryFile() const {
  return fileText(KVBaseConfigStore::getFilePath(KVBindPeripheralList::storeFileName()));
}

void BandControlWorld::spoilStep(const std::string& action, StepFault fault) {
  // Shared because the room copies the hooks for every step; a plain bool captured by value would
  // be reset with each copy and the fault would fire again.
  auto fired = std::make_shared<bool>(false);
  auto band = band_;
  room_->setHooks(
      [action, fault, fired, band](const std::string& step) {
        if (step != action || *fired) return;
        *fired = true;
        switch (fault) {
          case StepFault::silence: {
            platform::ble::SimulatedBand::Misbehaviour silent;
            silent.silent = true;
            band->setMisbehaviour(silent);
            break;
          }
          case StepFault::shortRecord: {
            platform::ble::SimulatedBand::Misbehaviour shortRecords;
            shortRecords.shortRecords = true;
            band->setMisbehaviour(shortRecords);
            break;
          }
          case StepFault::droppedLink:
            band->dropLink();
            platform::Clock::current().sleepFor(0.5);  // the loss reaches the phone first
            break;
        }
      },
      [action, band](const std::string& step) {
        // Ends silence or short records as soon as the spoiled step returns, so later steps get
        // normal answers. A dropped link is not restored here.
        if (step == action) band->setMisbehaviour({});
      });
}

}  // namespace bandtest
