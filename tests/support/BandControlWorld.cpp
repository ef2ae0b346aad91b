#include "support/BandControlWorld.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "band/control/BandConnectLogic.h"
#include "band/control/BandLogicBase.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "ble/core/BLEBandTask.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/core/BLETask.h"
#include "ble/profile/BandDeviceInfo.h"
#include "ble/profile/BandGatt.h"
#include "foundation/KVBaseConfigStore.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/Files.h"
#include "platform/ble/Central.h"
#include "support/Waits.h"

namespace tarlin::test {

namespace {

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
  BLEBandTask::setRoomMaker([] { return FaultyBandRoom::make(); });
  sim_ = platform::ble::SimulatedCentral::create();
  platform::ble::Central::installFactory(sim_->factory());
  band_ = blesim::SimulatedBand::create();
  sim_->addPeripheral(band_);
  BLEHospital::defaultInstance();
  room_ = FaultyBandRoom::make();
  BLEHospital::defaultInstance()->registerOR(room_);
  platform::runUntilIdle();
  scanBaseline_ = sim_->scanStartCount();
}

void BandControlWorld::TearDown() {
  platform::runFor(5);  // work the logics left behind (statistics reads, disconnects) ends
  room_.reset();
  MakersCloudTest::TearDown();
}

bool BandControlWorld::runUntil(const std::function<bool()>& done, double seconds) {
  return tarlin::test::runUntil(done, seconds, 0.5);
}

void BandControlWorld::bindBandInStore(bool withIdentifier) {
  auto store = KVBandInfo::defaultBandInfo();
  const std::string identifier = withIdentifier ? sim_->peripheralFor(*band_)->identifier().toString() : "";
  store->updateDeviceIDCurrentMACIDCurrentUUID("D-0001", bandAddress(), identifier);
  store->updateCurrentFirmwareV(band_->deviceRecord().firmwareVersion);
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
  auto fired = std::make_shared<bool>(false);
  auto restore = std::make_shared<std::function<void()>>();
  auto band = band_;
  room_->setHooks(
      [action, fault, fired, restore, band](const std::string& step) {
        if (step != action || *fired) return;
        *fired = true;
        switch (fault) {
          case StepFault::silence: {
            blesim::SimulatedBand::Misbehaviour silent;
            silent.silent = true;
            band->setMisbehaviour(silent);
            break;
          }
          case StepFault::shortRecord: {
            if (action == "read.DeviceInfo") {
              const auto record = band->deviceRecord();
              auto shortest = record;
              shortest.length = BandDeviceInfo::kMinLength;
              band->setDeviceRecord(shortest);
              *restore = [band, record] { band->setDeviceRecord(record); };
            } else if (action == "read.macaddr") {
              const base::Bytes address = band->value(BandGatt::kAddress).value_or(base::Bytes{});
              band->setValue(BandGatt::kAddress, base::Bytes(address.begin(), address.end() - 1));
              *restore = [band, address] { band->setValue(BandGatt::kAddress, address); };
            }
            blesim::SimulatedBand::Misbehaviour shortRecords;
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
      [action, restore, band](const std::string& step) {
        if (step != action) return;
        band->setMisbehaviour({});
        if (*restore) {
          (*restore)();
          *restore = nullptr;
        }
      });
}

void BandControlWorld::connectToPhone(const platform::ble::SimulatedPeripheral& device) {
  auto link = BLECenterTask::getTaskbyActionType("center.connect");
  link->senddata().setPInfo(BLEPeripheralModal::initWithCBPeripheral(sim_->peripheralFor(device)));
  bool ok = false;
  BandLogicBase::centerQueue()->sync([&] { ok = link->beWait(); });
  ASSERT_TRUE(ok) << device.name();
}

BandControlWorld::NotTheBand BandControlWorld::connectPeripheralsThatAreNotTheBand() {
  using platform::ble::CharacteristicProperty::kRead;
  NotTheBand others;
  others.speaker = std::make_shared<platform::ble::ScriptedPeripheral>("Speaker");
  others.speaker->setServices({{BandGatt::kMainService, {{BandGatt::kDeviceInfo, kRead, {}}}}});
  others.older = blesim::SimulatedBand::create("Zentrix", {0xC8, 0x0F, 0x10, 0x01, 0x02, 0x03});
  auto record = others.older->deviceRecord();
  record.deviceId[4] = 5;  // the feature byte of model 2
  others.older->setDeviceRecord(record);
  others.older->setStoredUser(userNumber_);
  sim_->addPeripheral(others.speaker);
  sim_->addPeripheral(others.older);
  connectToPhone(*others.speaker);
  connectToPhone(*others.older);
  return others;
}

bool BandControlWorld::NotTheBand::speakerTried() const {
  for (const auto& [request, uuid] : speaker->requests()) {
    if (request == platform::ble::ScriptedPeripheral::Request::discoverServices) return true;
  }
  return false;
}

std::vector<std::string> receivedWrites(const blesim::SimulatedVendorDevice& device,
                                        const std::string& characteristic) {
  const std::string prefix = "write " + characteristic + " ";
  std::vector<std::string> out;
  for (const std::string& line : device.received()) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  }
  return out;
}

}  // namespace tarlin::test
