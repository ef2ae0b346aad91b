/*
 * Runs the band bind from the scan to the saved records against a simulated band and the
 * development cloud, and checks the exact order of reports the delegate hears. A test first sets
 * the band's stored user, the cloud's answer or a spoiled step, then starts the bind and compares
 * the events. The stored user picks the route: the signed-in user's band needs no tap, while a
 * fresh band or another user's does. Failed binds must leave the store and registry files as they
 * were. The last test checks the choice by signal strength alone.
 */
#include "band/control/BandBindLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "support/BandControlWorld.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "ble/core/BLECenterTask.h"
#include "ble/core/BLEHospital.h"
#include "ble/core/BLEPeripheralModal.h"
#include "devcloud/BandDataService.h"
#include "devcloud/Envelope.h"
#include "foundation/KVAppCommonInfo.h"
#include "platform/Dispatch.h"
#include "support/CallRecorder.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the search screen hears, as texts in order: "searched:<n>", "knock",
// "waiting", "success", "error:<code>", and whether each came on the main thread.
class BindEvents : public BandBindDelegate {
 public:
  void BandBindLogicSearchedDevices(BandBindLogic&,
                                    const std::vector<std::shared_ptr<BLEPeripheralModal>>& d) override {
    add("searched:" + std::to_string(d.size()));
  }
  void BandBindLogicNeedKnock(BandBindLogic&, const std::shared_ptr<BLEPeripheralModal>&) override { add("knock"); }
  void BandBindLogicWaitingServerForBind(BandBindLogic&) override { add("waiting"); }
  void BandBindLogicBindedSuccessWith(BandBindLogic&, const std::shared_ptr<BLEPeripheralModal>&) override {
    add("success");
  }
  void BandBindLogicBindFailWithError(BandBindLogic&, BandBindErrorType error) override {
    add("error:" + std::to_string(static_cast<int64_t>(error)));
  }

  std::vector<std::string> events() const { return events_.calls(); }
  // This looks through the whole history, so it stays true after the first end. A test that starts
  // a second run with the same listener has to wait for a number of events instead.
  bool ended() const {
    const std::vector<std::string> all = events_.calls();
    return std::any_of(all.begin(), all.end(),
                       [](const std::string& e) { return e == "success" || e.rfind("error:", 0) == 0; });
  }
  bool allOnMain() const { return allOnMain_; }

 private:
  // The flag can only go from true to false, so a single report off the main thread is remembered
  // however many correct ones follow.
  void add(std::string e) {
    allOnMain_ = allOnMain_ && platform::isMainThread();
    events_.add(std::move(e));
  }
  tarlin::test::CallRecorder events_;
  bool allOnMain_ = true;
};

class BandBindLogicTest : public BandControlWorld {
 protected:
  void SetUp() override {
    BandControlWorld::SetUp();
    service_ = devcloud::BandDataService::install(cloud);
    events_ = std::make_shared<BindEvents>();
    logic_ = BandBindLogic::initWithDelegate(events_);
    BandBindLogic::Services services;
    // The hook only keeps the peripheral it is given, so that a test can compare it with the bound
    // one.
    services.initBandOperRoom = [this](const std::shared_ptr<BLEPeripheralModal>& p) { handedOver_ = p; };
    BandBindLogic::setServices(services);
  }
  void TearDown() override {
    // The services belong to the class, not to one object, and the hook holds a pointer to this
    // fixture. They are replaced before the fixture goes away.
    BandBindLogic::setServices({});
    logic_.reset();
    BandControlWorld::TearDown();
  }

  // Starts a bind, waits for its end and returns everything the listener has heard. Use it once
  // per listener: after an earlier end the wait would be over at once, and the earlier events are
  // returned too.
  std::vector<std::string> bind() {
    logic_->startBindNearestBand();
    EXPECT_TRUE(runUntil([&] { return events_->ended(); }, 400));
    platform::runFor(60);  // nothing else follows
    EXPECT_FALSE(logic_->isWorkingOn());
    EXPECT_TRUE(events_->allOnMain());
    return events_->events();
  }

  // Empty until the bind has read the band's device information, so a test that uses it as a key
  // checks first that it is filled.
  std::string deviceId() const {
    auto info = logic_->deviceInfo();
    return info ? info->deviceID() : "";
  }

  // Nothing of the band reached the band store or the registry.
  void expectNothingSaved(const std::string& store, const std::string& registry) {
    // The arguments are the files' contents, which the caller has to take before starting the
    // bind; taken afterwards, they would compare the files with themselves.
    EXPECT_EQ(bandStoreFile(), store);
    EXPECT_EQ(registryFile(), registry);
    EXPECT_FALSE(KVBandInfo::defaultBandInfo()->hasBindedBand());
    EXPECT_FALSE(KVBindPeripheralList::defaultPeripheralList()->bandPeriphralRecord().has_value());
  }

  std::shared_ptr<devcloud::BandDataService> service_;
  std::shared_ptr<BindEvents> events_;
  std::shared_ptr<BandBindLogic> logic_;
  std::shared_ptr<BLEPeripheralModal> handedOver_;
};

TEST_F(BandBindLogicTest, BindsAFreshBandAfterATapAndRecordsItEverywhere) {
  band_->setStoredUser(std::nullopt);
  VirtualStopwatch watch;
  EXPECT_THAT(bind(), ElementsAre("searched:1", "knock", "waiting", "success"));
  const std::string id = deviceId();
  ASSERT_FALSE(id.empty());

  auto binding = service_->binding(id);
  ASSERT_TRUE(binding.has_value()) << "registered with the cloud";
  EXPECT_EQ(binding->userId, login_.appToken.userId);
  // The address sent to the cloud may be written with colons, while the simulated band gives it
  // without, so they are stripped before comparing.
  std::string sentMac = binding->mac;
  sentMac.erase(std::remove(sentMac.begin(), sentMac.end(), ':'), sentMac.end());
  EXPECT_EQ(sentMac, bandAddress());

  auto store = KVBandInfo::defaultBandInfo();
  EXPECT_EQ(store->currentPeripheralDeviceID(), id);
  EXPECT_EQ(store->currentPeripheralMACID(), bandAddress());
  // The UUID is the phone's identifier for the peripheral, so it is taken from the simulator's
  // phone side and not from the band's own record.
  EXPECT_EQ(store->currentPeripheralUUID(), sim_->peripheralFor(*band_)->identifier().toString());
  EXPECT_EQ(store->firmwareNumberV(), band_->deviceRecord().firmwareVersion);
  EXPECT_TRUE(store->isNendWriteBandGoal());
  EXPECT_TRUE(store->isNendWriteBandAlarmClock());
  EXPECT_TRUE(store->isNendWriteBandWearPosition());
  auto record = KVBindPeripheralList::defaultPeripheralList()->bandPeriphralRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->deviceID, id);
  EXPECT_EQ(record->deviceMacAddr, bandAddress());
  EXPECT_EQ(record->lastSyncDate, record->bindedDate);
  EXPECT_EQ(store->lastSyncDate(), base::Date{*record->bindedDate}) << "a new band starts at the bind date";

  // Saved to their files, not only in memory.
  KVBandInfo::resetForTesting();
  KVBindPeripheralList::resetForTesting();
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->currentPeripheralMACID(), bandAddress());
  EXPECT_TRUE(KVBindPeripheralList::defaultPeripheralList()->bandPeriphralRecord().has_value());

  EXPECT_EQ(band_->storedUser(), userNumber());
  EXPECT_EQ(handedOver_, logic_->bindedPeripheral()) << "the controller takes the bound band";
  EXPECT_TRUE(BLEHospital::defaultInstance()->curORWithType("orBand")->isInitialReady());
}

TEST_F(BandBindLogicTest, TheUsersOwnBandNeedsNoTapAndGoesOnFromItsLastSynchronisation) {
  band_->setStoredUser(userNumber());
  // The band was unbound before, after a synchronisation at this time.
  const double lastSync = kStartDate.timeIntervalSince1970() - 86400 * 3;
  KVBindPeripheralRecord unbound;
  unbound.source = 6;
  unbound.type = 0;
  unbound.deviceID = "";  // filled below, once the id is known
  unbound.bindedStatus = KVBindPeripheralRecord::kStatusUnbound;
  unbound.lastSyncDate = lastSync;
  // The device id the band reports is that of its device record.
  BandDeviceInfo probe = BandDeviceInfo::initWithData(BandDeviceInfo::encode(band_->deviceRecord()).value());
  unbound.deviceID = probe.deviceID();
  KVBindPeripheralList::defaultPeripheralList()->addPeripheralRecord(unbound);

  EXPECT_THAT(bind(), ElementsAre("searched:1", "waiting", "success"));
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->lastSyncDate(), base::Date{lastSync});
  auto record = KVBindPeripheralList::defaultPeripheralList()->bandPeriphralRecord();
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->lastSyncDate, lastSync);
  EXPECT_EQ(logic_->rightPeripheralUserIDCRC(), BandLogicBase::getCurrentUserIDCRC8());
  // Kept its data: the user record went out without the clear flag.
  auto writes = band_->received();
  // Any write to FF04 satisfies this; the bytes of the record are compared in
  // OnlyTheUsersOwnBandKeepsItsData.
  EXPECT_TRUE(
      std::any_of(writes.begin(), writes.end(), [](const std::string& l) { return l.rfind("write FF04", 0) == 0; }));
}

TEST_F(BandBindLogicTest, TheUsersOwnBandWithoutAnUnboundRecordStartsAtTheBindDate) {
  band_->setStoredUser(userNumber());
  EXPECT_THAT(bind(), ElementsAre("searched:1", "waiting", "success"));
  auto record = KVBindPeripheralList::defaultPeripheralList()->bandPeriphralRecord();
  ASSERT_TRUE(record.has_value());
  // The record is already at least 60 s old here, because bind() runs on for that long after the
  // end. The tolerance of 120 s covers this and the bind's own steps.
  EXPECT_NEAR(*record->lastSyncDate, platform::Clock::current().now().timeIntervalSince1970(), 120);
}

TEST_F(BandBindLogicTest, ABandBoundToAnotherAccountIsRefusedByTheCloud) {
  // An offset of 7 makes the stored user differ from the signed-in one, which sends the bind to
  // ask the cloud about the band's owner.
  band_->setStoredUser(userNumber() + 7);
  // Encoding the simulated record and decoding it again yields the same device id that the bind
  // will read, so the cloud can be prepared under that id beforehand.
  BandDeviceInfo probe = BandDeviceInfo::initWithData(BandDeviceInfo::encode(band_->deviceRecord()).value());
  devcloud::BandDataService::Binding other;
  other.userId = "someone-else";
  service_->setBinding(probe.deviceID(), other);
  const std::string store = bandStoreFile(), registry = registryFile();
  // No "knock" appears: the cloud's refusal ends the bind before the user is asked to tap.
  EXPECT_THAT(bind(), ElementsAre("searched:1", "error:5"));
  expectNothingSaved(store, registry);
  EXPECT_EQ(band_->storedUser(), userNumber() + 7) << "nothing was written to the band";
  EXPECT_FALSE(band_->isConnected()) << "the band room was removed";
}

TEST_F(BandBindLogicTest, AnotherUsersBandThatIsNotTappedEndsWith4) {
  band_->setStoredUser(userNumber() + 7);
  // The band stays silent when asked to pair, so the wait for the tap runs out and the bind ends
  // with 4.
  band_->setConfirmsPairByTap(false);
  const std::string store = bandStoreFile(), registry = registryFile();
  EXPECT_THAT(bind(), ElementsAre("searched:1", "knock", "error:4"));
  expectNothingSaved(store, registry);
}

// Here the cloud holds no binding for the band, so the query lets the bind go on, and the tap then
// allows the old user to be overwritten.
TEST_F(BandBindLogicTest, AnotherUsersBandIsClearedOnceTapped) {
  band_->setStoredUser(userNumber() + 7);
  EXPECT_THAT(bind(), ElementsAre("searched:1", "knock", "waiting", "success"));
  EXPECT_EQ(band_->storedUser(), userNumber());
}

TEST_F(BandBindLogicTest, AFailedRegistrationSavesNothingAndDisconnects) {
  band_->setStoredUser(std::nullopt);  // no query: straight to the registration
  BandDeviceInfo probe = BandDeviceInfo::initWithData(BandDeviceInfo::encode(band_->deviceRecord()).value());
  devcloud::BandDataService::Binding other;
  other.userId = "someone-else";
  service_->setBinding(probe.deviceID(), other);
  const std::string store = bandStoreFile(), registry = registryFile();
  // The cloud holds the same foreign binding as in the refusal test, but a band without a stored
  // user is not asked about. The conflict therefore shows only at the registration, after the tap,
  // and ends with 6 instead of 5.
  EXPECT_THAT(bind(), ElementsAre("searched:1", "knock", "waiting", "error:6"));
  expectNothingSaved(store, registry);
  EXPECT_FALSE(band_->isConnected());
}

TEST_F(BandBindLogicTest, BluetoothOffAndNoBand) {
  band_->setAdvertising(false);
  EXPECT_THAT(bind(), ElementsAre("searched:0", "error:2"));
  EXPECT_EQ(scanCount(), 1) << "an empty first scan is not repeated";

  sim_->setState(platform::ble::ManagerState::poweredOff);
  // Gives the state change time to reach the bind logic before the next start.
  platform::runFor(1);
  logic_->startBindNearestBand();
  platform::runUntilIdle();
  // The listener is the same as in the first run, so its two events come first. With Bluetooth off
  // the bind ends without a scan, which is why the scan count stays at 1.
  EXPECT_THAT(events_->events(), ElementsAre("searched:0", "error:2", "error:1"));
  EXPECT_EQ(scanCount(), 1);
}

TEST_F(BandBindLogicTest, AFailuresDebugTextIsShownOnlyWhileTheBindDebugSwitchIsOn) {
  std::vector<std::string> alerts;
  bool alertsOnMain = true;
  BandBindLogic::Services services;
  services.showDebugAlert = [&](const std::string& message) {
    alertsOnMain = alertsOnMain && platform::isMainThread();
    alerts.push_back(message);
  };
  // This replaces the fixture's whole set of services, so the hook that takes the bound band is
  // gone in this test; no run here gets as far as a bound band.
  BandBindLogic::setServices(services);
  band_->setAdvertising(false);

  EXPECT_THAT(bind(), ElementsAre("searched:0", "error:2"));
  EXPECT_THAT(alerts, IsEmpty()) << "the switch is off";

  KVAppCommonInfo::defaultAppCommonInfo()->setAppDebugBindInfo(true);
  logic_->startBindNearestBand();
  // The first run already left an end in the list, so the wait counts instead: two events from
  // each run make four.
  EXPECT_TRUE(runUntil([&] { return events_->events().size() == 4; }, 400));
  platform::runUntilIdle();
  EXPECT_THAT(alerts, ElementsAre("[DEBUG ALERT] message: empty scan"));
  EXPECT_TRUE(alertsOnMain);

  sim_->setState(platform::ble::ManagerState::poweredOff);
  platform::runFor(1);
  logic_->startBindNearestBand();
  platform::runUntilIdle();
  EXPECT_EQ(events_->events().back(), "error:1");
  EXPECT_EQ(alerts.size(), 1u) << "Bluetooth off has no debug text";
  KVAppCommonInfo::defaultAppCommonInfo()->setAppDebugBindInfo(false);
}

// An empty delegate silences the run; the delegate set later hears its end.
TEST_F(BandBindLogicTest, ReportsGoToTheDelegateInPlaceWhenTheyArrive) {
  band_->setAdvertising(false);
  logic_->startBindNearestBand();
  // The delegate is removed before the queued work has run, so the first listener must stay empty.
  // The one set later is in place before the cancel and hears its report.
  logic_->setDelegate({});
  platform::runFor(1);
  auto later = std::make_shared<BindEvents>();
  logic_->setDelegate(later);
  logic_->cancelBind();
  EXPECT_TRUE(runUntil([&] { return later->ended(); }, 400));
  EXPECT_TRUE(events_->events().empty());
  ASSERT_FALSE(later->events().empty());
  EXPECT_EQ(later->events().back(), "error:8");
}

TEST_F(BandBindLogicTest, ACancelDuringTheScanIsReportedExactlyOnce) {
  band_->setAdvertising(false);
  logic_->startBindNearestBand();
  platform::runFor(5);  // inside the 20 s scan
  logic_->cancelBind();
  // Long enough for the interrupted scan to run out as well, so a second report from it would show
  // up in the list.
  platform::runFor(120);
  EXPECT_THAT(events_->events(), ElementsAre("error:8"));
  EXPECT_FALSE(logic_->isWorkingOn());
  EXPECT_EQ(scanCount(), 1) << "no further scan";

  // A new start is not haunted by the old cancel.
  band_->setAdvertising(true);
  band_->setStoredUser(userNumber());
  logic_->startBindNearestBand();
  // The old "error:8" is still in the list and would satisfy a wait for the end. Four events are
  // that one plus the three of the new bind.
  ASSERT_TRUE(runUntil([&] { return events_->events().size() >= 4; }, 300));
  EXPECT_THAT(events_->events(), ElementsAre("error:8", "searched:1", "waiting", "success"));
}

size_t queriesSent(const devcloud::DevCloud& cloud) {
  size_t n = 0;
  // The comparison adds 1 or 0. The method matters because the registration is a POST to the same
  // path and must not be counted.
  for (const auto& r : cloud.requests()) n += r.method == "GET" && r.path == "/v1/device/bind.json";
  return n;
}

TEST_F(BandBindLogicTest, TheCloudsAnswerToTheQueryDecides) {
  struct Case {
    const char* what;
    devcloud::Reply reply;
    const char* error;
  };
  // Negative statuses mean that the band is refused as someone else's and end with 5. A status of
  // 0, an answer without a usable status and a failed request end with 6.
  const Case cases[] = {
      {"bound to another account", devcloud::envelopeReply(1, "ok", {{"status", -2}}), "error:5"},
      {"status -1", devcloud::envelopeReply(1, "ok", {{"status", -1}}), "error:5"},
      {"status 0", devcloud::envelopeReply(1, "ok", {{"status", 0}}), "error:6"},
      {"no status", devcloud::envelopeReply(1, "ok", {{"state", 1}}), "error:6"},
      {"a null status", devcloud::envelopeReply(1, "ok", {{"status", nullptr}}), "error:6"},
      {"not a dictionary", devcloud::envelopeReply(1, "ok", base::json::array({1})), "error:6"},
      {"a failed request", devcloud::envelopeReply(2, "bad parameter", nullptr), "error:6"},
      {"a server error", devcloud::Reply::json(500, {{"oops", 1}}), "error:6"},
  };
  // A user other than the signed-in one is what makes the bind send the query, so each answer in
  // the table is really used.
  band_->setStoredUser(userNumber() + 7);
  const std::string store = bandStoreFile(), registry = registryFile();
  for (const Case& c : cases) {
    // The reply is copied into the handler, and setting the handler again for the same method and
    // path gives each case its own answer.
    cloud.setHandler("GET", "/v1/device/bind.json", [reply = c.reply](const devcloud::Request&) { return reply; });
    logic_->startBindNearestBand();
    ASSERT_TRUE(runUntil([&] { return events_->ended(); }, 400)) << c.what;
    platform::runFor(5);
    EXPECT_EQ(events_->events().back(), c.error) << c.what;
    expectNothingSaved(store, registry);
    EXPECT_EQ(band_->storedUser(), userNumber() + 7) << c.what << ": nothing written to the band";
    // A fresh listener and logic start the next case without the old end in the list; otherwise
    // its wait would finish at once.
    events_ = std::make_shared<BindEvents>();
    logic_ = BandBindLogic::initWithDelegate(events_);
  }
}

TEST_F(BandBindLogicTest, ABandLostWhileTheCloudAnswersIsConnectedAgainWithoutASecondQuery) {
  band_->setStoredUser(userNumber());
  auto band = band_;
  cloud.setHandler("GET", "/v1/device/bind.json", [this, band](const devcloud::Request& request) {
    // The link drops before the answer is given, so the bind gets a good answer for a band that is
    // no longer connected. The normal reply follows, which leaves the lost link as the only
    // disturbance.
    band->dropLink();
    return cloud.defaultReply(request);
  });
  EXPECT_THAT(bind(), ElementsAre("searched:1", "waiting", "success"));
  // One query over the whole bind shows that connecting again went on with the answer it had
  // instead of starting the check afresh.
  EXPECT_EQ(queriesSent(cloud), 1u);
  EXPECT_TRUE(band_->isConnected());
}

TEST_F(BandBindLogicTest, ABandThePhoneHoldsConnectedIsBoundWithoutScanning) {
  band_->setStoredUser(userNumber());
  auto connect = BLECenterTask::getTaskbyActionType("center.connect");
  connect->senddata().setPInfo(BLEPeripheralModal::initWithCBPeripheral(sim_->peripheralFor(*band_)));
  bool ok = false;
  // The connection is made with the same kind of task the band logic uses, and it is waited for on
  // the centre's queue. It must be up before bind() starts, or there would be no held band to
  // find.
  BandLogicBase::centerQueue()->sync([&] { ok = connect->beWait(); });
  ASSERT_TRUE(ok);
  // "searched" is missing because it reports a scan's result, and no scan takes place here.
  EXPECT_THAT(bind(), ElementsAre("waiting", "success"));
  EXPECT_EQ(scanCount(), 0);
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->currentPeripheralMACID(), bandAddress());
}

struct BindFaultCase {
  const char* action;
  StepFault fault;
  std::vector<std::string> events;
  const char* endsAt = nullptr;  // the last step run, when not the spoiled one
};

// GoogleTest finds this by the argument's type and uses it to print the parameter; without it a
// failure would show the struct's raw bytes.
void PrintTo(const BindFaultCase& c, std::ostream* os) { *os << c.action << " " << faultName(c.fault); }

const std::vector<std::string> kStepFailed = {"searched:1", "error:3"};

class BandBindStepFaultTest : public BandBindLogicTest, public ::testing::WithParamInterface<BindFaultCase> {};

TEST_P(BandBindStepFaultTest, EndsWithTheStepsErrorAndSavesNothing) {
  const BindFaultCase& c = GetParam();
  // With the user's own band the normal route has no tap, so a "knock" in the expected events can
  // only come from the spoiled step.
  band_->setStoredUser(userNumber());
  const std::string store = bandStoreFile(), registry = registryFile();
  spoilStep(c.action, c.fault);
  EXPECT_EQ(bind(), c.events) << c.action << " " << faultName(c.fault);
  ASSERT_FALSE(room_->actions().empty());
  // The last recorded action shows where the run stopped: at the spoiled step, or at endsAt when
  // the damage is noticed only later.
  EXPECT_EQ(room_->actions().back(), c.endsAt ? c.endsAt : c.action) << faultName(c.fault);
  expectNothingSaved(store, registry);
  // The id is empty when the run stopped before reading it and filled when it stopped afterwards;
  // in both cases the cloud must hold no binding for it.
  EXPECT_FALSE(service_->binding(deviceId()).has_value());
}

// One step can fail in several ways: "read.DeviceInfo" is tried both with no answer and with a
// record that is too short. Apart from the wait for the band's acceptance, the cases report error
// 3 after a successful search.
INSTANTIATE_TEST_SUITE_P(
    Steps, BandBindStepFaultTest,
    ::testing::Values(BindFaultCase{"discoverService", StepFault::silence, kStepFailed},
                      BindFaultCase{"bandCharacter.discover0", StepFault::droppedLink, kStepFailed},
                      BindFaultCase{"read.DeviceInfo", StepFault::silence, kStepFailed},
                      BindFaultCase{"read.DeviceInfo", StepFault::shortRecord, kStepFailed},
                      BindFaultCase{"read.macaddr", StepFault::droppedLink, kStepFailed},
                      // Read as no address: the record's check byte then misses the band's mask.
                      BindFaultCase{"read.macaddr", StepFault::shortRecord, kStepFailed, "write.userInfo"},
                      BindFaultCase{"read.userInfo", StepFault::silence, kStepFailed},
                      BindFaultCase{"notify.Notify", StepFault::silence, kStepFailed},
                      BindFaultCase{"write.userInfo", StepFault::droppedLink, kStepFailed},
                      // No acceptance, and no tap on a band that is gone.
                      BindFaultCase{"wait.Notify", StepFault::droppedLink, {"searched:1", "knock", "error:4"}}));

struct ForceClearCase {
  const char* what;
  std::optional<int32_t> userOffset;  // the band's user relative to ours; none: a fresh band
  bool cleared;
};

void PrintTo(const ForceClearCase& c, std::ostream* os) { *os << c.what; }

class BandBindForceClearTest : public BandBindLogicTest, public ::testing::WithParamInterface<ForceClearCase> {};

// Byte 8 of the record is 0 to clear the band, byte 11 (model 3) 1 to pair.
TEST_P(BandBindForceClearTest, OnlyTheUsersOwnBandKeepsItsData) {
  const ForceClearCase& c = GetParam();
  // An offset of 0 is a value and means the signed-in user's own number; only an absent offset
  // gives a band with no user.
  band_->setStoredUser(c.userOffset ? std::optional<int32_t>(userNumber() + *c.userOffset) : std::nullopt);
  ASSERT_EQ(bind().back(), "success") << c.what;
  const auto records = receivedWrites(*band_, "FF04");
  ASSERT_EQ(records.size(), 1u) << c.what;
  // The record is written as hex text, two digits to a byte, so 40 digits are 20 bytes.
  ASSERT_EQ(records[0].size(), 40u) << c.what;
  // Byte 8 starts at digit 16 (8 times 2), and byte 11, checked next, at digit 22.
  EXPECT_EQ(records[0].substr(16, 2), c.cleared ? "00" : "01") << c.what;
  EXPECT_EQ(records[0].substr(22, 2), "01") << c.what;
}

INSTANTIATE_TEST_SUITE_P(Bands, BandBindForceClearTest,
                         ::testing::Values(ForceClearCase{"a fresh band", std::nullopt, true},
                                           ForceClearCase{"the user's own band", 0, false},
                                           ForceClearCase{"another user's band", 7, true}));

TEST_F(BandBindLogicTest, ConnectedPeripheralsOfAnotherNameOrModelAreSkipped) {
  band_->setStoredUser(userNumber());
  const NotTheBand others = connectPeripheralsThatAreNotTheBand();
  // The older model no longer answers a scan but stays connected. The scan therefore finds only
  // the right band, which gives "searched:1".
  others.older->setAdvertising(false);
  EXPECT_THAT(bind(), ElementsAre("searched:1", "waiting", "success"));
  EXPECT_EQ(logic_->bindedPeripheral()->peripheral(), sim_->peripheralFor(*band_));
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->currentPeripheralMACID(), bandAddress());
  EXPECT_FALSE(others.speakerTried()) << "a foreign name is not tried";
  EXPECT_THAT(others.older->received(), ::testing::Contains(::testing::StartsWith("read FF01")))
      << "the other model was tried";
  // Reading FF01 is how the model is found out; a band rejected on that ground must not receive
  // the user record.
  EXPECT_THAT(receivedWrites(*others.older, "FF04"), IsEmpty());
  EXPECT_TRUE(others.older->isConnected()) << "a rejected candidate is left connected";
}

// The two cases cancel at different moments: during the wait for the tap, or while the cloud
// handles the registration.
struct LateCancelCase {
  const char* what;
  bool ownBand;
  std::vector<std::string> events;
};

void PrintTo(const LateCancelCase& c, std::ostream* os) { *os << c.what; }

class BandBindLateCancelTest : public BandBindLogicTest, public ::testing::WithParamInterface<LateCancelCase> {};

// A cancel that no step checked before the bind failed is what gets reported.
TEST_P(BandBindLateCancelTest, AnErrorAfterACancelIsReportedAs8) {
  const LateCancelCase& c = GetParam();
  if (c.ownBand) {
    band_->setStoredUser(userNumber());
    // The cancel happens inside the handler, just before the refusal is returned. Without the
    // cancel a refused registration ends with 6, so the expected 8 shows that the cancel takes
    // precedence.
    cloud.setHandler("POST", "/v1/device/bind.json", [this](const devcloud::Request&) {
      logic_->cancelBind();  // while the registration is under way
      return devcloud::envelopeReply(2, "bad parameter", nullptr);
    });
  } else {
    band_->setStoredUser(userNumber() + 7);
    // The tap has to stay away: it would let the bind go on, while here the wait must run out
    // after the cancel and would otherwise report 4.
    band_->setConfirmsPairByTap(false);
  }
  const std::string store = bandStoreFile(), registry = registryFile();
  logic_->startBindNearestBand();
  if (!c.ownBand) {
    // The cancel has to wait for the knock; given earlier, it would fall into the scan or a
    // connection step and not into the wait for the tap.
    ASSERT_TRUE(runUntil([&] {
      auto e = events_->events();
      return std::find(e.begin(), e.end(), "knock") != e.end();
    }));
    logic_->cancelBind();  // during the 32 s tap wait
  }
  ASSERT_TRUE(runUntil([&] { return events_->ended(); }, 400)) << c.what;
  platform::runFor(60);
  EXPECT_EQ(events_->events(), c.events) << c.what;
  EXPECT_FALSE(logic_->isWorkingOn());
  expectNothingSaved(store, registry);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BandBindLateCancelTest,
    ::testing::Values(LateCancelCase{"a tap that never comes", false, {"searched:1", "knock", "error:8"}},
                      LateCancelCase{"a refused registration", true, {"searched:1", "waiting", "error:8"}}));

// The band control's own lines and the cloud request dumps. (The Bluetooth
// layer's task dumps, "{BLE...}", still print the peripheral record.)
TEST_F(BandBindLogicTest, DeviceIdentifiersAndTheAppTokenStayOutOfTheConsole) {
  band_->setStoredUser(userNumber());
  const size_t before = console->lines().size();  // what came before the bind does not count
  EXPECT_THAT(bind(), ElementsAre("searched:1", "waiting", "success"));
  // Identifiers may be printed in either case, so both sides are lowered before the search. The
  // character is taken as unsigned because tolower is undefined for other negative values.
  auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return text;
  };
  // Built after the bind, because the device id is known only once the band has been read; an
  // empty entry would be found in every line.
  const std::vector<std::string> secrets = {lower(bandAddress()), lower(deviceId()), lower(login_.appToken.token),
                                            lower(sim_->peripheralFor(*band_)->identifier().toString())};
  const std::vector<std::string> lines = console->lines();
  size_t checked = 0;
  for (size_t i = before; i < lines.size(); ++i) {
    if (lines[i].find("{BLE") != std::string::npos) continue;
    ++checked;
    const std::string line = lower(lines[i]);
    for (const std::string& secret : secrets) EXPECT_EQ(line.find(secret), std::string::npos) << lines[i];
  }
  // Guards the loop itself: if the filter skipped nearly everything, no line would be searched and
  // the test would prove nothing.
  EXPECT_GT(checked, 10u);
}

TEST(BandBindChoice, TheStrongestListedBandIsChosen) {
  // Makes a scan result with just the two things the choice looks at here, the name and the signal
  // strength.
  auto band = [](const std::string& name, std::optional<int64_t> rssi) {
    auto r = std::make_shared<BLEPeripheralModal>();
    r->setLocalName(name);
    r->setRSSI(rssi);
    return r;
  };
  auto a = band("Zentrix", -60), b = band("ZX", -45), c = band("Zentrix", -50), d = band("ZX", -50);
  auto zero = band("Zentrix", 0), positive = band("ZX", 5), foreign = band("Watch", -10);
  struct Case {
    const char* what;
    std::vector<std::shared_ptr<BLEPeripheralModal>> list;
    std::shared_ptr<BLEPeripheralModal> chosen;
    bool seen;
  };
  // "seen" tells whether a band with a fitting name was listed at all, even if none could be
  // chosen. Readings of 0 and 5 thus give no choice but true, while a list with only "Watch" gives
  // no choice and false.
  const Case cases[] = {
      {"-45 beats -60", {a, b}, b, true},
      {"equal strength keeps the first", {c, d}, c, true},
      {"0 and above are no readings", {zero, positive}, nullptr, true},
      {"other names are skipped", {foreign, a}, a, true},
      {"only other names", {foreign}, nullptr, false},
      {"nothing", {}, nullptr, false},
  };
  for (const Case& x : cases) {
    bool seen = false;
    // Pointers are compared, so the two bands at -50 are told apart and the first one in the list
    // has to be the answer.
    EXPECT_EQ(BandBindLogic::getMaxRSSIPeripheralsHasZenTrix(x.list, &seen), x.chosen) << x.what;
    EXPECT_EQ(seen, x.seen) << x.what;
  }
}

}  // namespace
}  // namespace tarlin::test
