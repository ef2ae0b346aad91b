/*
 * Drives the shared centre manager against a simulated central: scanning, the records it collects,
 * a pending connect, lookup by identifier and the effect of Bluetooth going off and on. An
 * advertisement is offered to the recognisers of the scan tasks in the order the tasks were added,
 * and the first to accept it fills a record. That record reaches the task's list and its watch
 * signal, or the signal alone in a duplicate scan. Tests add tasks, let time pass with runFor and
 * then read the results.
 */
#include "ble/core/BLECenterManager.h"

#include <gmock/gmock.h>

#include "BleCoreTestWorld.h"
#include "ble/core/BLECenterScanRecognitionProtocol.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using platform::runFor;
using platform::ble::AdvertisementData;
using platform::ble::ConnectBehaviour;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Accepts advertisements whose local name begins with its prefix; the
// address is the manufacturer data as text.
class PrefixRecogniser : public BLECenterScanRecognitionProtocol {
 public:
  explicit PrefixRecogniser(std::string prefix) : prefix_(std::move(prefix)) {}
  bool fillScannedPeripheralWithAdvDict(BLEPeripheralModal& record, const AdvertisementData& adv) override {
    // Counts refused offers too, so a test can tell an advertisement that was turned down from one
    // that never got here.
    ++offers;
    // rfind from position 0 can match only at the start, which makes this a prefix test. An empty
    // prefix takes every name, but an advertisement without a name is still refused.
    if (!adv.localName || adv.localName->rfind(prefix_, 0) != 0) return false;
    record.setType("pBand");
    record.setLocalName(*adv.localName);
    record.setServiceUUIDs(adv.serviceUUIDs);
    if (adv.manufacturerData)
      record.setMacAddr(std::string(adv.manufacturerData->begin(), adv.manufacturerData->end()));
    return true;
  }
  int offers = 0;

 private:
  std::string prefix_;
};

class BLECenterManagerTest : public BleCoreTest {
 protected:
  void SetUp() override {
    BleCoreTest::SetUp();
    startStack();
    manager_ = BLECenterManager::shareManager();
  }

  std::shared_ptr<BLECenterTask> scanTask(const std::shared_ptr<BLECenterScanRecognitionProtocol>& recogniser) {
    auto task = BLECenterTask::getTaskbyActionType("center.scan");
    task->setRecognitor(recogniser);
    return task;
  }
  static std::vector<std::string> names(const std::shared_ptr<BLECenterTask>& task) {
    std::vector<std::string> out;
    // A task that has no list yet reads the same as one whose list is empty.
    auto list = task->scannedPeripheral().value_or(std::vector<std::shared_ptr<BLEPeripheralModal>>{});
    for (const auto& r : list) out.push_back(r->localName());
    return out;
  }

  std::shared_ptr<BLECenterManager> manager_;
  std::shared_ptr<PrefixRecogniser> all_ = std::make_shared<PrefixRecogniser>("");
};

TEST_F(BLECenterManagerTest, CentralIsCreatedOnceOnTheBluetoothQueueWithoutPowerAlert) {
  EXPECT_EQ(manager_->cbManager(), sim_);
  EXPECT_EQ(manager_->cbManager(), manager_->cbManager());
  EXPECT_FALSE(sim_->options().showPowerAlert);
  // 5 is the number the hospital reports for a central that is powered on.
  EXPECT_EQ(BLEHospital::defaultInstance()->managerState(), 5);
}

TEST_F(BLECenterManagerTest, AcceptedRecordsCarrySignalAndServiceDataAndEndAScanForTheirAddress) {
  auto scale = makeDevice("BandB", "C80F10000002");
  scale->setRSSI(-42);
  sim_->addPeripheral(scale);
  auto task = scanTask(all_);
  // The scan ends by itself once a record with this address is accepted. That is BandB, whose
  // address comes from its manufacturer data; Band, found first, does not end it.
  task->setSDValueForKey(std::string("C80F10000002"), kScanSpecifiedMACADDR);
  std::vector<std::string> watched;
  // The handle must be kept in a variable, since dropping it would unsubscribe at once.
  auto sub = task->receivedata().watchSignal().subscribeNext([&](const BLEWatchValue& v) {
    watched.push_back(std::get<std::shared_ptr<BLEPeripheralModal>>(v)->localName());
  });
  manager_->addScanTask(task);
  runFor(1);
  EXPECT_THAT(names(task), ElementsAre("Band", "BandB"));
  EXPECT_THAT(watched, ElementsAre("Band", "BandB"));
  EXPECT_EQ(task->receivedata().status(), kBLEStatusDone);
  auto second = (*task->scannedPeripheral())[1];
  EXPECT_EQ(second->RSSI(), -42);
  EXPECT_EQ(second->serviceDataDict().at(kMainService), base::Bytes{0x01});
  EXPECT_EQ(second->identiferUUID(), platform::ble::uuidLongText(scale->identifier()));
}

TEST_F(BLECenterManagerTest, ARepeatedAdvertisementReplacesTheRecordInPlace) {
  auto other = makeDevice("Other", "C80F10000002");
  sim_->addPeripheral(other);
  auto task = scanTask(all_);
  manager_->addScanTask(task);
  runFor(1);
  // The name changes but the peripheral stays the same, so its record is replaced where it stands.
  // Appending instead would leave four entries: Band, Other, Band-2 and Band-3.
  for (const char* name : {"Band-2", "Band-3"}) {
    auto adv = band_->advertisement();
    adv.localName = name;
    band_->setAdvertisement(adv);
    runFor(1);
  }
  EXPECT_THAT(names(task), ElementsAre("Band-3", "Other"));
}

TEST_F(BLECenterManagerTest, TasksWithoutARecogniserAreSkipped) {
  auto blind = scanTask(nullptr);
  auto seeing = scanTask(all_);
  // The blind task comes first on purpose: it can accept nothing and must not hold the
  // advertisement back from the next task.
  manager_->addScanTask(blind);
  manager_->addScanTask(seeing);
  runFor(1);
  EXPECT_THAT(names(blind), IsEmpty());
  EXPECT_THAT(names(seeing), ElementsAre("Band"));
}

TEST_F(BLECenterManagerTest, TheFirstRecogniserThatAcceptsTakesTheAdvertisement) {
  auto others = std::make_shared<PrefixRecogniser>("Scale");
  auto first = scanTask(others);
  auto second = scanTask(all_);
  auto third = scanTask(all_);
  for (const auto& t : {first, second, third}) manager_->addScanTask(t);
  runFor(1);
  EXPECT_EQ(others->offers, 1);
  // second and third share one recogniser, so its count could not tell them apart; their lists
  // show that the offer stopped at second.
  EXPECT_THAT(names(second), ElementsAre("Band"));
  EXPECT_THAT(names(third), IsEmpty());
}

TEST_F(BLECenterManagerTest, DuplicateScanFeedsOnlyTheWatchSubjectAndFollowsTheTaskList) {
  band_->setAdvertisingInterval(1);
  // Its recogniser accepts none of the names used here, so this task just keeps an ordinary scan
  // wanted and lets advertisements pass on to the duplicate task.
  auto plain = scanTask(std::make_shared<PrefixRecogniser>("Nothing"));
  manager_->addScanTask(plain);
  EXPECT_FALSE(sim_->lastScanOptions().allowDuplicates);

  auto task = scanTask(all_);
  task->setSDValueForKey(true, kScanDuplicate);
  std::vector<std::shared_ptr<BLEPeripheralModal>> watched;
  auto sub = task->receivedata().watchSignal().subscribeNext(
      [&](const BLEWatchValue& v) { watched.push_back(std::get<std::shared_ptr<BLEPeripheralModal>>(v)); });
  manager_->addScanTask(task);
  // All tasks share one scan, so a single task that wants duplicates turns them on for the whole
  // scan.
  EXPECT_TRUE(sim_->lastScanOptions().allowDuplicates);
  runFor(3.5);
  // At one advertisement per second, 3.5 seconds bring four: one at the start and one after each
  // full second.
  EXPECT_EQ(watched.size(), 4u);
  // Records of a duplicate scan carry neither signal strength nor service data, and the task's
  // list stays empty.
  EXPECT_FALSE(watched[0]->RSSI().has_value());
  EXPECT_TRUE(watched[0]->serviceDataDict().empty());
  EXPECT_THAT(*task->scannedPeripheral(), IsEmpty());

  int starts = sim_->scanStartCount();
  manager_->removeScanTask(task);
  // The option changes only by starting the scan anew. One restart turns duplicates off while the
  // plain task keeps scanning.
  EXPECT_EQ(sim_->scanStartCount(), starts + 1);
  EXPECT_FALSE(sim_->lastScanOptions().allowDuplicates);
  EXPECT_TRUE(manager_->isScanning());
  manager_->removeScanTask(plain);
  EXPECT_FALSE(manager_->isScanning());
  EXPECT_FALSE(sim_->isScanning());
}

TEST_F(BLECenterManagerTest, AdvertisementsThatAreNotConnectableOrEmptyAreDropped) {
  AdvertisementData notConnectable = band_->advertisement();
  // The field is missing here rather than false; a missing one counts as not connectable.
  notConnectable.isConnectable.reset();
  band_->setAdvertisement(notConnectable);
  auto empty = makeDevice("Empty", "");
  empty->setAdvertisement({});
  sim_->addPeripheral(empty);
  auto task = scanTask(all_);
  manager_->addScanTask(task);
  runFor(2);
  // No offers at all shows that both advertisements were dropped before a recogniser was asked.
  EXPECT_EQ(all_->offers, 0);
  EXPECT_THAT(names(task), IsEmpty());
}

TEST_F(BLECenterManagerTest, ScanStartsAgainWhenBluetoothComesBack) {
  auto task = scanTask(all_);
  manager_->addScanTask(task);
  runFor(1);
  // Powering off stops the scan but must not forget the task: it is not added again below, and its
  // list keeps Band from before.
  sim_->setState(platform::ble::ManagerState::poweredOff);
  runFor(1);
  EXPECT_FALSE(manager_->isScanning());
  EXPECT_FALSE(sim_->isScanning());

  auto other = makeDevice("Late", "C80F10000003");
  sim_->addPeripheral(other);
  sim_->setState(platform::ble::ManagerState::poweredOn);
  runFor(1);
  EXPECT_TRUE(manager_->isScanning());
  EXPECT_TRUE(sim_->isScanning());
  EXPECT_THAT(names(task), ElementsAre("Band", "Late"));
}

TEST_F(BLECenterManagerTest, APendingConnectEndsOnlyWithAnEventOfItsOwnPeripheral) {
  auto other = makeDevice("Other", "C80F10000002");
  sim_->addPeripheral(other);
  auto otherHandle = sim_->peripheralFor(*other);
  // Connected through the central itself, so that dropping this link later raises an event that
  // has nothing to do with the pending task.
  sim_->connectPeripheral(otherHandle);
  runFor(1);

  // The band gives no answer, which leaves the attempt open for as long as the test needs.
  band_->setConnectBehaviour(ConnectBehaviour::ignore);
  auto connect = BLECenterTask::getTaskbyActionType("center.connect");
  connect->senddata().setPInfo(recordOf(*band_));
  // The task is marked as started and made current before the connect goes out, so that an event
  // of the band finds it waiting.
  connect->receivedata().setStart();
  manager_->setCurrentTask(connect);
  manager_->connectDevice(sim_->peripheralFor(*band_));
  other->dropLink();
  runFor(1);
  EXPECT_EQ(connect->receivedata().status(), kBLEStatusStarted);
  EXPECT_EQ(manager_->currentTaskForPeripheral(sim_->peripheralFor(*band_)), connect);

  band_->setConnectBehaviour(ConnectBehaviour::accept);
  manager_->disconnectDevice(sim_->peripheralFor(*band_));  // cancels the attempt
  runFor(1);
  // Cancelling counts as the end of the attempt: the task fails and is no longer found under its
  // peripheral.
  EXPECT_EQ(connect->receivedata().status(), kBLEStatusFailed);
  EXPECT_EQ(manager_->currentTaskForPeripheral(sim_->peripheralFor(*band_)), nullptr);
}

TEST_F(BLECenterManagerTest, RetrievesOnlyByAFullIdentifierText) {
  EXPECT_EQ(manager_->retrievePeripheralByIdentifier(platform::ble::uuidLongText(band_->identifier())),
            sim_->peripheralFor(*band_));
  // The last two come close: all the digits without hyphens, and the right shape with a Z that is
  // no hexadecimal digit.
  for (const char* bad :
       {"", "FEE0", "not-a-uuid", "5E1A0000000040008000000000000001", "5E1A0000-0000-4000-8000-00000000000Z"})
    EXPECT_EQ(manager_->retrievePeripheralByIdentifier(bad), nullptr) << bad;
}

// The start-up's brief scan must not stop a scan a task is waiting on.
TEST_F(BLECenterManagerTest, TheStateUpdateScanLeavesARunningScanOn) {
  auto task = scanTask(all_);
  manager_->addScanTask(task);
  manager_->doEmptyTaskToUpdateState();
  EXPECT_TRUE(sim_->isScanning());
  manager_->removeScanTask(task);
  EXPECT_FALSE(sim_->isScanning());
  // With no task waiting, the brief scan must leave nothing running behind it.
  manager_->doEmptyTaskToUpdateState();
  EXPECT_FALSE(sim_->isScanning());
}

}  // namespace
}  // namespace tarlin::test
