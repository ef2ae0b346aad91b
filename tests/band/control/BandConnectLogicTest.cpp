/*
 * Runs connection attempts against a simulated band and checks the codes reported to the delegate,
 * the number of scans, the steps the band room ran and what the store holds afterwards. A typical
 * test binds the band in the store, alters the band or spoils one step, then calls connect(),
 * which pumps platform time until a report arrives. Binding has to come before a change to the
 * band's user, because it writes our own number into the band. The last two tests check
 * advertisement matching and the choice among scanned peripherals without the simulated world.
 */
#include "band/control/BandConnectLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "support/BandControlWorld.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/profile/BandLEParam.h"
#include "ble/profile/BandGatt.h"
#include "ble/profile/BandStatisticsInfo.h"
#include "foundation/KVUserInfo.h"
#include "platform/Dispatch.h"
#include "platform/ble/BleTypes.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Records what the connect logic reported.
class ConnectEvents : public BandConnectDelegate {
 public:
  // Success goes into the same list as the error codes, so one comparison checks outcome, order
  // and number of reports: ElementsAre(0, 0) means two successes and nothing else.
  void BandConnectLogicConnectedDevice(BandConnectLogic&) override {
    std::lock_guard lock(mutex_);
    reports_.push_back(0);
  }
  void BandConnectLogicConnectFailWithError(BandConnectLogic&, int64_t code) override {
    std::lock_guard lock(mutex_);
    reports_.push_back(code);
  }
  // 0 for success, else the error code.
  std::vector<int64_t> reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int64_t> reports_;
};

class BandConnectLogicTest : public BandControlWorld {
 protected:
  void SetUp() override {
    // The base goes first: its stack reset sets the uploader to null, so one installed earlier
    // would be lost and uploads() would stay empty.
    BandControlWorld::SetUp();
    events_ = std::make_shared<ConnectEvents>();
    logic_ = BandConnectLogic::initWithDelegate(events_);
    BandLogicBase::setBandInfoUploader([this](bool force) {
      std::lock_guard lock(uploadsMutex_);
      uploads_.push_back(force);
    });
  }
  void TearDown() override {
    // The logic is released before the base pumps its last seconds and resets the stack. That
    // reset also removes the uploader, which captures this fixture and must not outlive it.
    logic_.reset();
    BandControlWorld::TearDown();
  }

  // Starts an attempt and waits for its report (one more pumped second shows
  // that no second report follows).
  std::vector<int64_t> connect() {
    // events_ is not cleared here, so a second call in one test would find the old report and stop
    // waiting at once. A test with two attempts has to call startConnect itself.
    logic_->startConnect();
    EXPECT_TRUE(runUntil([&] { return !events_->reports().empty(); }, 400));
    platform::runFor(1);
    EXPECT_FALSE(logic_->isWorkingOn());
    return events_->reports();
  }

  std::vector<std::string> bandWrites() const {
    std::vector<std::string> out;
    for (const auto& line : band_->received()) {
      if (line.rfind("write ", 0) == 0) out.push_back(line);
    }
    return out;
  }

  std::shared_ptr<ConnectEvents> events_;
  std::shared_ptr<BandConnectLogic> logic_;
  std::vector<bool> uploads() {
    std::lock_guard lock(uploadsMutex_);
    return uploads_;
  }

  std::mutex uploadsMutex_;  // guards uploads_, written on "queue.band"
  std::vector<bool> uploads_;
};

TEST_F(BandConnectLogicTest, ReconnectsTheBoundBandByItsIdentifierAndRecordsANewFirmware) {
  bindBandInStore(true);
  // Binding has already stored the old version, so the attempt finds a difference. Changed before
  // the binding, the new version would be stored too and no upload would follow.
  auto record = band_->deviceRecord();
  record.firmwareVersion = 0x06100811;  // upgraded since the last connection
  band_->setDeviceRecord(record);
  band_->setStatistics([] {
    BandStatisticsInfo s;
    s.setRebootCount(7);
    return s;
  }());

  EXPECT_THAT(connect(), ElementsAre(0));
  auto store = KVBandInfo::defaultBandInfo();
  EXPECT_EQ(store->firmwareNumberV(), 0x06100811);
  EXPECT_EQ(store->currentPeripheralUUID(), sim_->peripheralFor(*band_)->identifier().toString());
  EXPECT_EQ(uploads(), std::vector<bool>{true}) << "a firmware change forces the band information upload";
  EXPECT_EQ(store->getyRebootCount(), "7");
  EXPECT_NEAR(band_->bandNow().timeIntervalSinceDate(platform::Clock::current().now()), 0, 1) << "clock set";
  EXPECT_NEAR(store->getNewSyncDate().timeIntervalSince1970(), band_->bandNow().timeIntervalSince1970(), 10);
  EXPECT_EQ(band_->storedUser(), userNumber());
  auto room = std::dynamic_pointer_cast<BLEORBand>(BLEHospital::defaultInstance()->curORWithType("orBand"));
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->pinfo(), logic_->bindedPeripheral());
  EXPECT_EQ(room->deviceInfo().bandType(), 3);
  EXPECT_EQ(room->deviceInfo().readMacAddr(), bandAddress());
  // The band is identified by the stored identifier: no scan.
  EXPECT_EQ(scanCount(), 0);

  // Reloaded from its file, the store holds the same.
  KVBandInfo::resetForTesting();
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->firmwareNumberV(), 0x06100811);
}

TEST_F(BandConnectLogicTest, WithoutAnIdentifierTheBandIsFoundByScanningForItsAddress) {
  bindBandInStore(false);
  EXPECT_THAT(connect(), ElementsAre(0));
  EXPECT_TRUE(uploads().empty()) << "the firmware did not change";
  EXPECT_EQ(logic_->bindedPeripheral()->macAddr(), bandAddress());
  EXPECT_EQ(scanCount(), 1) << "the scan ends as soon as the bound band is seen";
}

TEST_F(BandConnectLogicTest, ABandThePhoneHoldsConnectedIsTakenWithoutScanning) {
  bindBandInStore(false);
  auto link = BLECenterTask::getTaskbyActionType("center.connect");
  link->senddata().setPInfo(BLEPeripheralModal::initWithCBPeripheral(sim_->peripheralFor(*band_)));
  bool ok = false;
  // The link is made directly by a task on the centre queue, so it adds no entry to events_. sync
  // returns after the block has run, which makes ok readable on the next line.
  BandLogicBase::centerQueue()->sync([&] { ok = link->beWait(); });
  ASSERT_TRUE(ok);
  EXPECT_THAT(connect(), ElementsAre(0));
  EXPECT_EQ(scanCount(), 0);
  EXPECT_EQ(logic_->deviceInfo()->bandType(), 3);
}

TEST_F(BandConnectLogicTest, BluetoothOffIsReportedAtOnceOnTheCallersThread) {
  bindBandInStore(true);
  sim_->setState(platform::ble::ManagerState::poweredOff);
  // Lets the new state be delivered before the attempt starts. Nothing is pumped after
  // startConnect, so the report has to come from within that call.
  platform::runFor(1);
  logic_->startConnect();
  EXPECT_THAT(events_->reports(), ElementsAre(51));
  EXPECT_FALSE(logic_->isWorkingOn());
}

TEST_F(BandConnectLogicTest, ASecondStartDuringAnAttemptIsIgnored) {
  bindBandInStore(true);
  logic_->startConnect();
  // The first two starts together owe one report and the third start the second. The 60 further
  // seconds would expose a late report from the ignored start as a third entry.
  logic_->startConnect();
  ASSERT_TRUE(runUntil([&] { return !events_->reports().empty(); }));
  logic_->startConnect();  // a start after the report is a new attempt
  ASSERT_TRUE(runUntil([&] { return events_->reports().size() == 2; }));
  platform::runFor(60);
  EXPECT_THAT(events_->reports(), ElementsAre(0, 0));
}

TEST_F(BandConnectLogicTest, ABandHoldingAnotherUserIsLeftUntouched) {
  bindBandInStore(true);
  const std::string before = bandStoreFile();
  // Must follow the binding, which gives the band our own number.
  band_->setStoredUser(userNumber() + 1);
  EXPECT_THAT(connect(), ElementsAre(53));
  EXPECT_THAT(bandWrites(), ::testing::IsEmpty()) << "nothing is written to another user's band";
  EXPECT_EQ(band_->storedUser(), userNumber() + 1);
  EXPECT_EQ(bandStoreFile(), before);
}

TEST_F(BandConnectLogicTest, ABandWithoutAUserRecordNeedsAFirmwareUpgrade) {
  bindBandInStore(true);
  band_->setStoredUser(std::nullopt);
  EXPECT_THAT(connect(), ElementsAre(55));
}

TEST_F(BandConnectLogicTest, ABandThatRefusesTheUserAndIsNotTappedEndsWith54AfterBothWaits) {
  bindBandInStore(true);
  // The band confirms by tap unless this is switched off; the next test leaves it on and reaches 0
  // by the same route.
  band_->setConfirmsPairByTap(false);
  // The band answers the check with our user, then no longer knows it.
  room_->setHooks({}, [this](const std::string& step) {
    // Runs after the read has returned, so the check still sees our number and passes, and the
    // user record written later meets another number and is refused. Changing the user before the
    // attempt would end it with 53 instead.
    if (step == "read.userInfo") band_->setStoredUser(userNumber() + 1);
  });
  logic_->startConnect();
  ASSERT_TRUE(runUntil([&] { return !events_->reports().empty(); }, 400));
  EXPECT_THAT(events_->reports(), ElementsAre(54));
  EXPECT_THAT(room_->actions(), Contains("wait.Notify").Times(2)) << "the tap wait follows the refusal";
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->firmwareNumberV(), band_->deviceRecord().firmwareVersion);
}

TEST_F(BandConnectLogicTest, ABandThatIsTappedAfterRefusingTheUserConnects) {
  bindBandInStore(true);
  room_->setHooks({}, [this](const std::string& step) {
    if (step == "read.userInfo") band_->setStoredUser(userNumber() + 1);
  });
  EXPECT_THAT(connect(), ElementsAre(0));
  EXPECT_EQ(band_->storedUser(), userNumber()) << "the tap stored the user";
}

TEST_F(BandConnectLogicTest, ABandThatAcceptsTheUserIsNotAskedForATap) {
  bindBandInStore(true);
  EXPECT_THAT(connect(), ElementsAre(0));
  // The one wait is for the answer to the user record; a second would be the wait for a tap, as in
  // the refusal tests.
  EXPECT_THAT(room_->actions(), Contains("wait.Notify").Times(1));
}

TEST_F(BandConnectLogicTest, ANotBoundBandThatIsNotSeenGives52AfterOneScan) {
  bindBandInStore(false);
  band_->setAdvertising(false);
  VirtualStopwatch watch;
  EXPECT_THAT(connect(), ElementsAre(52));
  EXPECT_EQ(scanCount(), 1) << "an empty first scan ends the policy";
  EXPECT_LT(watch.elapsed(), 35);
}

TEST_F(BandConnectLogicTest, OnlyAnotherBandOfTheFamilyInSightGives52) {
  bindBandInStore(false);
  band_->setAdvertising(false);
  // ZX is a name of the family, so the address alone rules this band out.
  auto other = blesim::SimulatedBand::create("ZX", {0xC8, 0x0F, 0x10, 0x01, 0x02, 0x03});
  sim_->addPeripheral(other);
  EXPECT_THAT(connect(), ElementsAre(52));
  EXPECT_EQ(scanCount(), 1);
  EXPECT_FALSE(other->isConnected());
}

TEST_F(BandConnectLogicTest, AKnownBandThatCannotBeReachedIsLookedForOnAir) {
  bindBandInStore(true);
  // The stored identifier is tried first and refused, then one scan finds the band and the
  // connection is refused again. The code is 53 rather than 52 because the band was seen.
  band_->setConnectBehaviour(platform::ble::ConnectBehaviour::refuse);
  EXPECT_THAT(connect(), ElementsAre(53)) << "found by the scan, still not connectable";
  EXPECT_EQ(scanCount(), 1);
}

// One fault in one step, and the code the attempt must end with. endsAt is needed when the attempt
// survives the spoiled step and fails at a later one.
struct StepFaultCase {
  const char* action;
  StepFault fault;
  int64_t code;
  const char* endsAt = nullptr;  // the last step run, when not the spoiled one
};

void PrintTo(const StepFaultCase& c, std::ostream* os) { *os << c.action << " " << faultName(c.fault); }

class BandConnectStepFaultTest : public BandConnectLogicTest, public ::testing::WithParamInterface<StepFaultCase> {};

TEST_P(BandConnectStepFaultTest, EndsWithTheStepsCodeAndLeavesTheStoreAsItWas) {
  const StepFaultCase& c = GetParam();
  bindBandInStore(true);
  const std::string before = bandStoreFile();
  spoilStep(c.action, c.fault);
  EXPECT_THAT(connect(), ElementsAre(c.code)) << c.action << " " << faultName(c.fault);
  ASSERT_FALSE(room_->actions().empty());
  // The room logs a step before running it, so a step that fails is still the last entry. With a
  // short read.macaddr record the attempt goes on, and the last entry is write.userInfo.
  EXPECT_EQ(room_->actions().back(), c.endsAt ? c.endsAt : c.action) << faultName(c.fault);
  EXPECT_EQ(bandStoreFile(), before);
  EXPECT_TRUE(uploads().empty());
}

// The listed faults up to and including write.userInfo give 53. Losing the link during the wait
// that follows gives 54, the code also reported when no tap comes.
INSTANTIATE_TEST_SUITE_P(Steps, BandConnectStepFaultTest,
                         ::testing::Values(StepFaultCase{"discoverService", StepFault::silence, 53},
                                           StepFaultCase{"bandCharacter.discover0", StepFault::droppedLink, 53},
                                           StepFaultCase{"read.DeviceInfo", StepFault::silence, 53},
                                           StepFaultCase{"read.DeviceInfo", StepFault::droppedLink, 53},
                                           StepFaultCase{"read.DeviceInfo", StepFault::shortRecord, 53},
                                           StepFaultCase{"read.macaddr", StepFault::silence, 53},
                                           // Read as no address: the record's check byte then misses the band's mask.
                                           StepFaultCase{"read.macaddr", StepFault::shortRecord, 53, "write.userInfo"},
                                           StepFaultCase{"read.userInfo", StepFault::silence, 53},
                                           StepFaultCase{"read.userInfo", StepFault::droppedLink, 53},
                                           StepFaultCase{"notify.Notify", StepFault::silence, 53},
                                           StepFaultCase{"notify.Notify", StepFault::droppedLink, 53},
                                           StepFaultCase{"write.userInfo", StepFault::silence, 53},
                                           StepFaultCase{"write.userInfo", StepFault::droppedLink, 53},
                                           StepFaultCase{"wait.Notify", StepFault::droppedLink, 54}));

TEST_F(BandConnectLogicTest, AShortUserRecordStillCarriesItsChecksum) {
  bindBandInStore(true);
  // A short device record ends the attempt with 53, but what is left of the user record is enough
  // for the check, so the attempt goes on to success.
  spoilStep("read.userInfo", StepFault::shortRecord);
  EXPECT_THAT(connect(), ElementsAre(0));
}

TEST_F(BandConnectLogicTest, AShortClockRecordIsNotStored) {
  bindBandInStore(true);
  spoilStep("read.getTime", StepFault::shortRecord);
  EXPECT_THAT(connect(), ElementsAre(0));
  EXPECT_FALSE(bandStoreFile().empty());
  // The binding sets no sync date, so a freshly built KVBandInfo supplies the value to expect.
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getNewSyncDate(), KVBandInfo().getNewSyncDate());
}

TEST_F(BandConnectLogicTest, AShortStatisticsRecordKeepsTheStoredRestartCount) {
  bindBandInStore(true);
  // Read before the attempt, so it is the value a rejected record has to leave in place. A
  // complete record would store "7", as the first test shows.
  const std::string before = KVBandInfo::defaultBandInfo()->getyRebootCount();
  band_->setStatistics([] {
    BandStatisticsInfo s;
    s.setRebootCount(7);
    return s;
  }());
  spoilStep("read.statistics", StepFault::shortRecord);
  EXPECT_THAT(connect(), ElementsAre(0)) << "the statistics never fail the attempt";
  platform::runFor(5);  // the read is posted to the band's queue
  EXPECT_THAT(room_->actions(), Contains("read.statistics"));
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getyRebootCount(), before);
  KVBandInfo::resetForTesting();
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->getyRebootCount(), before) << "nor in the saved file";
}

// The statistics read joins the band room's work from the band's own queue,
// never from a thread of the global pool beside it.
TEST_F(BandConnectLogicTest, TheStatisticsAreReadFromTheBandsQueue) {
  bindBandInStore(true);
  std::mutex mutex;  // guards queues
  std::vector<std::string> queues;
  room_->setHooks(
      [&](const std::string& step) {
        if (step != "read.statistics") return;
        std::lock_guard lock(mutex);
        // The hook runs on the thread that hands the step to the room, so the current label names
        // the queue that asked for the read.
        queues.push_back(platform::DispatchQueue::currentLabel());
      },
      nullptr);
  EXPECT_THAT(connect(), ElementsAre(0));
  platform::runFor(5);
  std::lock_guard lock(mutex);
  EXPECT_EQ(queues, std::vector<std::string>{"kv.ble.queue.band"});
}

TEST_F(BandConnectLogicTest, TheUserRecordAsksForAClearAndNoPairing) {
  bindBandInStore(true);
  EXPECT_THAT(connect(), ElementsAre(0));
  const auto records = receivedWrites(*band_, "FF04");
  ASSERT_EQ(records.size(), 1u);
  // Records are hex text: 40 digits are 20 bytes and byte n starts at digit 2n, so byte 8 is at 16
  // and byte 11 at 22.
  ASSERT_EQ(records[0].size(), 40u);
  EXPECT_EQ(records[0].substr(16, 2), "00") << "byte 8 is 0 to clear";
  EXPECT_EQ(records[0].substr(22, 2), "00") << "byte 11 (model 3) is 0: no pairing";
}

TEST_F(BandConnectLogicTest, ConnectedPeripheralsOfAnotherNameOrModelAreSkippedAndLeftConnected) {
  bindBandInStore(false);
  const NotTheBand others = connectPeripheralsThatAreNotTheBand();
  EXPECT_THAT(connect(), ElementsAre(0));
  EXPECT_EQ(logic_->bindedPeripheral()->peripheral(), sim_->peripheralFor(*band_));
  EXPECT_EQ(scanCount(), 1) << "no candidate was the band: the scan found it";
  EXPECT_FALSE(others.speakerTried()) << "a foreign name is not tried";
  // The older band's name passes, so it is read from before its model rules it out. The empty FF04
  // list below shows that it was dropped before a user record was written.
  EXPECT_THAT(others.older->received(), Contains(::testing::StartsWith("read FF01"))) << "the other model was tried";
  EXPECT_THAT(receivedWrites(*others.older, "FF04"), ::testing::IsEmpty());
  EXPECT_TRUE(others.speaker->isConnected());
  EXPECT_TRUE(others.older->isConnected()) << "a rejected candidate may belong to another application";
}

TEST_F(BandConnectLogicTest, SignedOutTheAttemptSucceedsWithoutTouchingTheStore) {
  bindBandInStore(true);
  auto record = band_->deviceRecord();
  // The same upgrade as in the first test, where it updates the store and forces an upload; here
  // the missing login is what prevents both.
  record.firmwareVersion = 0x06100811;
  band_->setDeviceRecord(record);
  const std::optional<int64_t> before = KVBandInfo::defaultBandInfo()->firmwareNumberV();
  handler()->appTokenItem()->setAppTokenTTL(-1);  // expired: signed out
  ASSERT_FALSE(BandLogicBase::hasLogin());
  EXPECT_THAT(connect(), ElementsAre(0));
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->firmwareNumberV(), before);
  EXPECT_TRUE(uploads().empty());
}

TEST(BandConnectRecogniser, AcceptsOnlyBandsOfTheFamily) {
  using platform::ble::AdvertisementData;
  // Two leading bytes, then the six that become "C80F10AABBCC". The address is taken from the end,
  // so the ten-byte record below yields its last six bytes.
  const base::Bytes good = {0x57, 0x01, 0xC8, 0x0F, 0x10, 0xAA, 0xBB, 0xCC};
  const std::vector<platform::ble::Uuid> both = {BandGatt::kMainService, BandGatt::kAddressService};
  // The address is checked for rejected cases too. In the last one it is filled although a service
  // is missing, so acceptance shows in the return value and type(), not in a non-empty address.
  struct Case {
    const char* what;
    std::optional<std::string> name;
    std::optional<base::Bytes> data;
    std::vector<platform::ble::Uuid> services;
    bool accepted;
    std::string address;
  };
  const Case cases[] = {
      {"a band", "Zentrix", good, both, true, "C80F10AABBCC"},
      {"the short name", "ZX", good, both, true, "C80F10AABBCC"},
      {"a longer record keeps its last 6 bytes", "ZX", base::Bytes{0x57, 0x01, 9, 9, 1, 2, 3, 4, 5, 6}, both, true,
       "010203040506"},
      {"another name", "Zentrix2", good, both, false, ""},
      {"no name", std::nullopt, good, both, false, ""},
      {"another company", "Zentrix", base::Bytes{0x58, 0x01, 0xC8, 0x0F, 0x10, 0xAA, 0xBB, 0xCC}, both, false, ""},
      {"5 address bytes", "Zentrix", base::Bytes{0x57, 0x01, 0xC8, 0x0F, 0x10, 0xAA, 0xBB}, both, false, ""},
      {"no manufacturer data", "Zentrix", std::nullopt, both, false, ""},
      {"FEE0 without FEE7", "Zentrix", good, {BandGatt::kMainService}, false, "C80F10AABBCC"},
  };
  auto logic = BandConnectLogic::initWithDelegate({});
  for (const Case& c : cases) {
    BLEPeripheralModal record;
    AdvertisementData adv;
    adv.localName = c.name;
    adv.manufacturerData = c.data;
    adv.serviceUUIDs = c.services;
    EXPECT_EQ(logic->fillScannedPeripheralWithAdvDict(record, adv), c.accepted) << c.what;
    EXPECT_EQ(record.macAddr(), c.address) << c.what;
    EXPECT_EQ(record.type(), c.accepted ? "pBand" : "") << c.what;
  }
}

TEST(BandConnectChoice, TheBoundAddressDecidesNotTheSignal) {
  auto band = [](const std::string& name, const std::string& mac, int64_t rssi) {
    auto r = std::make_shared<BLEPeripheralModal>();
    r->setName(name);
    r->setMacAddr(mac);
    r->setRSSI(rssi);
    return r;
  };
  // Signal strength would pick wrongly here: ours is the weakest at -90 and has no name, strong is
  // a family band with another address, and foreign has the right address and the best signal but
  // a name outside the family.
  auto strong = band("Zentrix", "111111111111", -30);
  auto ours = band("", "C80F10AABBCC", -90);
  auto foreign = band("Speaker", "C80F10AABBCC", -20);
  bool other = false;
  EXPECT_EQ(BandConnectLogic::getMaxRSSIPeripheralsHasZenTrix({foreign, strong, ours}, "C80F10AABBCC", &other), ours);
  EXPECT_TRUE(other);
  // Cleared so that the check after the next call shows that call left the flag alone, not what
  // the first call set.
  other = false;
  EXPECT_EQ(BandConnectLogic::getMaxRSSIPeripheralsHasZenTrix({foreign}, "C80F10AABBCC", &other), nullptr);
  EXPECT_FALSE(other) << "a peripheral outside the family is no other band";
  EXPECT_EQ(BandConnectLogic::getMaxRSSIPeripheralsHasZenTrix({band("ZX", "", -40)}, "", &other), nullptr)
      << "an empty address matches nothing";
}

}  // namespace
}  // namespace tarlin::test
