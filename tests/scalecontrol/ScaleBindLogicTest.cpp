/*
 * Runs the bind flow of ScaleBindLogic against a simulated scale, a simulated cloud device
 * registry and simulated time. A test starts a scan and lets someone step on the scale; the screen
 * delegate then receives the offered peripheral, which goes back into bindScale() and ends in a
 * numbered result. The status delegate separately records the bind states, so a scan without a
 * bind leaves it empty. Afterwards the tests compare the local scale record, the local peripheral
 * list, the cloud binding and the link, which must agree on success and stay untouched on failure.
 */
#include "scalecontrol/ScaleBindLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "ScaleControlWorld.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "ble/core/BLEPeripheralModal.h"
#include "ble/profile/ScaleGatt.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "scale/ScaleDataModel.h"
#include "scalecontrol/KVScaleInfo.h"
#include "support/TestSupport.h"

namespace scalecontroltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Has no members of its own: the recording, and the states() the tests read, come from its bases.
class BindStatus : public ScaleBindStatusDelegate, public StateRecorder {};

// What the bind screen hears, as texts: "unstable:<kg>", "ready:<kg>", "result:<n>".
class BindScreen : public ScaleBindDelegate {
 public:
  void scaleBindSendScaleData(const ScaleDataModel& model) override { add("unstable:" + kg(model)); }
  void scaleBindReadyWithModel(const std::shared_ptr<BLEPeripheralModal>& peripheral,
                               const ScaleDataModel& model) override {
    // Peripheral and event are stored under one lock, so whoever sees "ready:" also finds the
    // peripheral in offered(). It has to call addLocked(), as add() would lock the same
    // non-recursive mutex again.
    std::lock_guard lock(mutex_);
    offered_ = peripheral;
    addLocked("ready:" + kg(model));
  }
  void scaleBindResult(int64_t result) override { add("result:" + std::to_string(result)); }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The events other than unstable readings.
  std::vector<std::string> decisive() const {
    // events() returns a copy made under the lock, so erasing here leaves the recorded list as it
    // is.
    auto all = events();
    std::erase_if(all, [](const std::string& e) { return e.rfind("unstable:", 0) == 0; });
    return all;
  }
  // The total less the decisive events: two unstable readings and one "ready:" give 3 - 1 = 2.
  size_t unstableCount() const { return events().size() - decisive().size(); }
  bool has(const std::string& prefix) const {
    auto all = events();
    // rfind() with position 0 can match only at the start, so "ready:" finds an offer of whatever
    // weight.
    return std::any_of(all.begin(), all.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
  }
  std::shared_ptr<BLEPeripheralModal> offered() const {
    std::lock_guard lock(mutex_);
    return offered_;
  }
  bool allOnMain() const {
    std::lock_guard lock(mutex_);
    return allOnMain_;
  }

 private:
  static std::string kg(const ScaleDataModel& m) {
    char buf[32];
    // Two decimals give the expectations a fixed text: 61 becomes "61.00", and the float nearest
    // to 62.4 becomes "62.40".
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(m.kgWeight));
    return buf;
  }
  void add(std::string e) {
    std::lock_guard lock(mutex_);
    addLocked(std::move(e));
  }
  // The caller must hold mutex_. The thread check is sticky: a single event off the main thread
  // leaves allOnMain_ false for the life of this screen.
  void addLocked(std::string e) {
    allOnMain_ = allOnMain_ && platform::isMainThread();
    events_.push_back(std::move(e));
  }

  mutable std::mutex mutex_;  // guards the fields below
  std::vector<std::string> events_;
  std::shared_ptr<BLEPeripheralModal> offered_;
  bool allOnMain_ = true;
};

class ScaleBindLogicTest : public ScaleControlWorld {
 protected:
  // The scale's MAC F01122334455 with 0000 between its halves: F01122, 0000, 334455.
  static constexpr const char* kDeviceId = "F011220000334455";

  void SetUp() override {
    ScaleControlWorld::SetUp();
    logic_ = ScaleBindLogic::initWithStatusDelegate(status_);
    logic_->setDelegate(screen_);
  }
  void TearDown() override {
    // The logic is stopped and released before the world it runs in is torn down, so no scan is
    // left running into the base class's clean-up.
    logic_->stopScan();
    logic_.reset();
    ScaleControlWorld::TearDown();
  }

  // Scans while someone steps on the scale, until the scale is offered.
  std::shared_ptr<BLEPeripheralModal> offerAWeighing(double kilograms = 62.5) {
    logic_->startSearchNearestScale();
    platform::runFor(1);
    // Three unstable readings half a second apart come first, then the stable one stays on the air
    // for 60 s. Tests that scan again or wait past the scan limit rely on that long hold.
    scale_->stepOn(kilograms, 500, {.unstableSteps = 3, .interval = 0.5, .holdStable = 60, .holdSteppedOff = 2});
    // 30 s outlasts the scan's own limit of about 20 s. This is EXPECT because ASSERT cannot be
    // used in a function returning a value; after a timeout the null peripheral is caught in
    // bind().
    EXPECT_TRUE(runUntil([&] { return screen_->has("ready:"); }, 30));
    return screen_->offered();
  }

  // Binds the offered scale and waits for the result.
  void bind(const std::shared_ptr<BLEPeripheralModal>& peripheral) {
    // A failing ASSERT leaves only this helper; the calling test goes on with its own checks.
    ASSERT_NE(peripheral, nullptr);
    logic_->bindScale(peripheral);
    // Any result already on the current screen satisfies this wait, so bind() needs a screen that
    // has heard none yet.
    ASSERT_TRUE(runUntil([&] { return screen_->has("result:"); }, 120));
    platform::runFor(10);  // the disconnect follows
  }

  // Nothing of the scale was recorded locally.
  void expectNothingRecorded() {
    EXPECT_FALSE(KVScaleInfo::defaultScaleInfo()->hasBindedScaleBool());
    EXPECT_EQ(KVScaleInfo::defaultScaleInfo()->getScaleMacAddr(), "");
    // The list is optional; a list that was never stored counts as empty here.
    EXPECT_TRUE(KVBindPeripheralList::defaultPeripheralList()
                    ->bandList()
                    .value_or(std::vector<KVBindPeripheralRecord>{})
                    .empty());
  }

  std::shared_ptr<BindStatus> status_ = std::make_shared<BindStatus>();
  std::shared_ptr<BindScreen> screen_ = std::make_shared<BindScreen>();
  std::shared_ptr<ScaleBindLogic> logic_;
};

TEST_F(ScaleBindLogicTest, BindsTheScaleSomeoneStandsOnAndRecordsItEverywhere) {
  auto offered = offerAWeighing(62.5);
  // The weighing sends three unstable readings; two are enough, so the test does not depend on
  // catching every advertisement.
  EXPECT_GE(screen_->unstableCount(), 2u);
  EXPECT_THAT(screen_->decisive(), ElementsAre("ready:62.50"));
  EXPECT_TRUE(logic_->scanedPerperal());
  bind(offered);
  EXPECT_THAT(screen_->decisive(), ElementsAre("ready:62.50", "result:0"));
  EXPECT_THAT(status_->states(), ElementsAre(ScaleStateBindStarted, ScaleStateBound));
  EXPECT_TRUE(screen_->allOnMain());

  auto record = KVScaleInfo::defaultScaleInfo();
  EXPECT_TRUE(record->hasBindedScaleBool());
  EXPECT_EQ(record->getScaleMacAddr(), scale_->addressText()) << "the derived MAC is the advertised address";
  EXPECT_EQ(record->getScaleDeviceID(), kDeviceId);
  EXPECT_EQ(record->getScaleFirmwareVersion(), "V1.2.3");
  EXPECT_EQ(record->getScalePeripheralUUID(), scaleIdentifier());
  ASSERT_TRUE(record->getLastSyncDate().has_value());
  // The tolerance covers the simulated time that passes after the date is written, such as the 10
  // s bind() pumps after the result.
  EXPECT_NEAR(record->getLastSyncDate()->secondsSince1970, platform::Clock::current().now().secondsSince1970, 30);

  auto registry =
      KVBindPeripheralList::defaultPeripheralList()->bandList().value_or(std::vector<KVBindPeripheralRecord>{});
  ASSERT_EQ(registry.size(), 1u);
  EXPECT_EQ(registry[0].source, 101);
  EXPECT_EQ(registry[0].type, 1);
  EXPECT_EQ(registry[0].deviceID, kDeviceId);
  // The local list keeps the MAC as bare digits, while the cloud binding below has it with colons.
  // Source 101 and type 1 must be the same in both.
  EXPECT_EQ(registry[0].deviceMacAddr, "F01122334455");
  EXPECT_EQ(registry[0].bindedStatus, 1);

  auto binding = devices_->binding(kDeviceId);
  ASSERT_TRUE(binding.has_value()) << "registered with the cloud";
  EXPECT_EQ(binding->userId, login_.appToken.userId);
  EXPECT_EQ(binding->deviceType, 1);
  EXPECT_EQ(binding->deviceSource, 101);
  EXPECT_EQ(binding->mac, "F0:11:22:33:44:55");
  EXPECT_EQ(binding->firmwareVersion, "V1.2.3");

  EXPECT_FALSE(scale_->isConnected()) << "disconnected after the bind";
  EXPECT_THAT(scale_->received(), ::testing::Contains(::testing::StartsWith("write 2A2B ")))
      << "the scale's clock was set";
}

// Result 2 means that nothing usable was heard, which includes over-range and stepped-off
// readings; result 3 means that a weight was heard but never became stable. The lists are compared
// whole, so the unstable reading, on the air during the entire scan, must be reported just once.
TEST_F(ScaleBindLogicTest, ScanResults) {
  using Kind = blesim::SimulatedScale::ReadingKind;
  const blesim::SimulatedScale::Weighing weighing{tarlin::test::kStartDate, 61, 500};
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {"no scale", [&] { scale_->setAdvertising(false); }, {"result:2"}},
      {"no reading", [&] { scale_->setAdvertisedReading(std::nullopt); }, {"result:2"}},
      {"an empty reading", [&] { scale_->setAdvertisedReading(base::Bytes{}); }, {"result:2"}},
      {"over range only", [&] { scale_->advertiseReading(weighing, Kind::overRange); }, {"result:2"}},
      {"stepped off only", [&] { scale_->advertiseReading(weighing, Kind::steppedOff); }, {"result:2"}},
      {"unstable only", [&] { scale_->advertiseReading(weighing, Kind::unstable); }, {"unstable:61.00", "result:3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The logic is kept across the cases but the screen is new; an old "result:" would end the
    // wait below at once.
    screen_ = std::make_shared<BindScreen>();
    logic_->setDelegate(screen_);
    // Undoes the first case, which turns advertising off.
    scale_->setAdvertising(true);
    c.arrange();
    tarlin::test::VirtualStopwatch watch;
    logic_->startSearchNearestScale();
    ASSERT_TRUE(runUntil([&] { return screen_->has("result:"); }, 40));
    // Every case runs to the scan's time limit of 20 s; unusable readings neither end it early nor
    // prolong it.
    EXPECT_NEAR(watch.elapsed(), 20, 1);
    // Gives a second result or a late reading time to show up before the exact comparison.
    platform::runFor(30);
    EXPECT_EQ(screen_->events(), c.heard);
  }
  EXPECT_THAT(status_->states(), IsEmpty()) << "a scan is no bind";
}

TEST_F(ScaleBindLogicTest, BluetoothOffAtTheStartScansNothing) {
  sim_->setState(platform::ble::ManagerState::poweredOff);
  platform::runFor(1);
  // Counted after the power-off has settled, so that only a scan begun by the call below could
  // change it.
  const int scans = sim_->scanStartCount();
  logic_->startSearchNearestScale();
  platform::runFor(30);
  EXPECT_THAT(screen_->events(), ElementsAre("result:4"));
  EXPECT_EQ(sim_->scanStartCount(), scans);
}

TEST_F(ScaleBindLogicTest, AnOfferEndsTheScanAndAStoppedScanReportsNothing) {
  offerAWeighing();
  platform::runFor(40);  // past the scan's limit, the reading still shown
  EXPECT_THAT(screen_->decisive(), ElementsAre("ready:62.50")) << "one offer, and no result for the scan";

  screen_ = std::make_shared<BindScreen>();
  logic_->setDelegate(screen_);
  scale_->stepOn(70);
  logic_->startSearchNearestScale();
  // Long enough for the scan to begin, too short for an offer. Unstable readings may already have
  // arrived, which is why only the decisive events are checked.
  platform::runFor(0.2);
  logic_->stopScan();
  // Twice the scan limit: a time-out that survived stopScan() would appear as a result.
  platform::runFor(40);
  EXPECT_THAT(screen_->decisive(), IsEmpty());
}

TEST_F(ScaleBindLogicTest, TheSameWeighingIsNotOfferedTwice) {
  auto offered = offerAWeighing(62.5);
  // The cloud refuses, the person stays on the scale: the same stable reading is advertised.
  devcloud::BandDataService::Binding other;
  // A binding held by another user makes the cloud refuse the bind, which the screen hears as
  // result 5.
  other.userId = "someone-else";
  devices_->setBinding(kDeviceId, other);
  bind(offered);
  EXPECT_THAT(screen_->decisive(), ElementsAre("ready:62.50", "result:5"));

  logic_->startSearchNearestScale();
  // Waits for a count, since has("result:") is already true from the refused bind. The stable
  // reading was offered before, so the new scan treats it as no offer and ends with result 3.
  ASSERT_TRUE(runUntil([&] { return screen_->decisive().size() == 3; }, 40));
  EXPECT_THAT(screen_->decisive(), ElementsAre("ready:62.50", "result:5", "result:3"));

  // A new weighing is offered again.
  platform::runFor(60);
  logic_->startSearchNearestScale();
  platform::runFor(1);
  // Starting after the 60 s hold has run out makes this a weighing of its own, so it is offered.
  scale_->stepOn(62.4);
  ASSERT_TRUE(runUntil([&] { return screen_->decisive().size() == 4; }, 40));
  EXPECT_EQ(screen_->decisive().back(), "ready:62.40");
}

TEST_F(ScaleBindLogicTest, ACloudRefusalRecordsNothingAndDisconnects) {
  auto offered = offerAWeighing();
  devcloud::BandDataService::Binding other;
  other.userId = "someone-else";
  devices_->setBinding(kDeviceId, other);
  bind(offered);
  EXPECT_THAT(status_->states(), ElementsAre(ScaleStateBindStarted, ScaleStateBindFailed));
  EXPECT_EQ(screen_->decisive().back(), "result:5");
  expectNothingRecorded();
  // The refused attempt must leave the other user's binding in place.
  EXPECT_EQ(devices_->binding(kDeviceId)->userId, "someone-else");
  EXPECT_FALSE(scale_->isConnected());
}

TEST_F(ScaleBindLogicTest, StepFailuresEndWithResult1) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
  };
  // The short system id has 7 bytes, one fewer than the 8 that the 16 digits of kDeviceId stand
  // for. The loop does not restore that value, so this case has to stay last.
  const std::vector<Case> cases = {
      {"connection refused", [&] { scale_->setConnectBehaviour(platform::ble::ConnectBehaviour::refuse); }},
      {"silent scale", [&] { scale_->setMisbehaviour({.silent = true}); }},
      {"short system id", [&] { scale_->setValue(ScaleGatt::kSystemId, base::Bytes(7, 1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen_ = std::make_shared<BindScreen>();
    logic_->setDelegate(screen_);
    auto offered = offerAWeighing();
    // Spoiled only after the offer, so that the failure strikes the bind and not the scan.
    c.spoil();
    bind(offered);
    EXPECT_THAT(screen_->decisive(), ElementsAre("ready:62.50", "result:1"));
    EXPECT_FALSE(devices_->binding(kDeviceId).has_value()) << "the cloud was not asked";
    // status_ is shared by the cases and keeps growing, so only its last state belongs to this
    // one.
    EXPECT_EQ(status_->states().back(), ScaleStateBindFailed);
    expectNothingRecorded();
    EXPECT_FALSE(scale_->isConnected());
    scale_->setConnectBehaviour(platform::ble::ConnectBehaviour::accept);
    scale_->setMisbehaviour({});
    // Longer than the 60 s stable hold plus 2 s stepped off. The next case can then be offered the
    // same 62.50 again, as a new weighing.
    platform::runFor(70);  // a new weighing
  }
}

TEST_F(ScaleBindLogicTest, BluetoothGoingOffDuringABindEndsWithState2AndResult4) {
  auto offered = offerAWeighing();
  // An ignored connection request stays pending, so the power-off one second later falls in the
  // middle of the bind.
  scale_->setConnectBehaviour(platform::ble::ConnectBehaviour::ignore);
  logic_->bindScale(offered);
  platform::runFor(1);
  sim_->setState(platform::ble::ManagerState::poweredOff);
  ASSERT_TRUE(runUntil([&] { return screen_->has("result:"); }, 60));
  EXPECT_EQ(screen_->decisive().back(), "result:4");
  EXPECT_THAT(status_->states(), ElementsAre(ScaleStateBindStarted, ScaleStateBindFailed));
  expectNothingRecorded();
}

TEST_F(ScaleBindLogicTest, RecognisesOnlyTheScale) {
  using platform::ble::AdvertisementData;
  using platform::ble::Uuid;
  // Manufacturer data opens with a two-byte company id, low byte first (57 01 is 0x0157); the six
  // bytes after it are the MAC expected below.
  const base::Bytes manufacturer{0x57, 0x01, 0xF0, 0x11, 0x22, 0x33, 0x44, 0x55};
  struct Case {
    const char* name;
    AdvertisementData adv;
    bool recognised;
    std::string mac;
  };
  auto adv = [](std::optional<std::string> name, std::optional<base::Bytes> data, std::vector<Uuid> services) {
    AdvertisementData a;
    a.localName = std::move(name);
    a.manufacturerData = std::move(data);
    a.serviceUUIDs = std::move(services);
    return a;
  };
  const Uuid scaleService = ScaleGatt::kBodyCompositionService;
  // The name must match exactly, and the data needs all 2 + 6 = 8 bytes. In the last row only the
  // service is wrong, yet the MAC is filled in, so a caller must go by the returned bool and not
  // by a non-empty MAC.
  const std::vector<Case> cases = {
      {"the scale", adv("RVBCS", manufacturer, {scaleService}), true, "F01122334455"},
      {"a longer name", adv("RVBCSX", manufacturer, {scaleService}), false, ""},
      {"no name", adv(std::nullopt, manufacturer, {scaleService}), false, ""},
      {"another company", adv("RVBCS", base::Bytes{0x58, 0x01, 1, 2, 3, 4, 5, 6}, {scaleService}), false, ""},
      {"7 bytes", adv("RVBCS", base::Bytes{0x57, 0x01, 1, 2, 3, 4, 5}, {scaleService}), false, ""},
      {"no manufacturer data", adv("RVBCS", std::nullopt, {scaleService}), false, ""},
      {"no 181B", adv("RVBCS", manufacturer, {Uuid::fromShort(0xFEE0)}), false, "F01122334455"},
  };
  for (const Case& c : cases) {
    BLEPeripheralModal record;
    EXPECT_EQ(logic_->fillScannedPeripheralWithAdvDict(record, c.adv), c.recognised) << c.name;
    EXPECT_EQ(record.macAddr(), c.mac) << c.name;
    EXPECT_EQ(record.type(), c.recognised ? "pScale" : "") << c.name;
    // The name is copied for rejected advertisements too; a missing one becomes the empty string.
    EXPECT_EQ(record.localName(), c.adv.localName.value_or("")) << c.name;
  }
}

}  // namespace
}  // namespace scalecontroltest
