/*
 * Drives the band controller against a simulated band and compares what it publishes with what it
 * leaves behind. Typically a test puts minutes into the band and a last synchronisation date into
 * the store, makes a request and runs the platform until a state arrives. It then checks the
 * collected states in order, the current operation, the stored date and the minutes handed to the
 * pipeline. The states gather in the fixture's stateList_, which is cleared between phases so that
 * a comparison covers one phase. Table-driven tests call TearDown and SetUp per case, so whatever
 * was taken from the fixture earlier belongs to the previous world.
 */
#include "band/sync/BandLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/BandLogicWorld.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "cloud/account/KVAccountSDK.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "ble/core/BLEHospital.h"
#include "ble/profile/BandRawData.h"
#include "platform/Dispatch.h"

namespace tarlin::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

using BandLogicTest = BandLogicWorld;

TEST_F(BandLogicTest, ConnectPublishesConnectingThenConnectedAndAgainOnlyConnected) {
  logic_->startConnect();
  ASSERT_TRUE(runUntilState(kBandStateConnected));
  EXPECT_THAT(stateList_, ElementsAre(kBandStateConnecting, kBandStateConnected));
  EXPECT_EQ(logic_->curOperType(), kBandOperConnect);
  EXPECT_TRUE(logic_->isConnectedBand());

  // The band is connected by now, so this request goes straight to Connected with no second
  // Connecting. The list was not cleared, hence three entries.
  logic_->startConnect();
  platform::runFor(1);
  EXPECT_THAT(stateList_, ElementsAre(kBandStateConnecting, kBandStateConnected, kBandStateConnected));
  EXPECT_EQ(logic_->curOperType(), kBandOperConnect);
}

TEST_F(BandLogicTest, SynchronisationConnectsSetsUpTransfersAndRecordsTheClosingDate) {
  const base::Date from = now().dateByAddingTimeInterval(-2 * 86400.0);
  // A minute takes three bytes, so two days are 2 * 1440 * 3 = 8640 bytes and must come out as
  // 2880 handled minutes.
  band_->storeMinutes(from, base::Bytes(2 * 1440 * 3, 9));
  setLastSyncDate(from);
  std::vector<int64_t> steps;
  std::mutex stepsMutex;
  auto stepsSub = logic_->stepsSignal().subscribeNext([&](const int64_t& s) {
    // The lock covers delivery on a thread other than the test's; the check at the end takes it
    // too.
    std::lock_guard lock(stepsMutex);
    steps.push_back(s);
  });

  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_THAT(stateList_,
              ElementsAre(kBandStateConnecting, kBandStateConnected, kBandStateSyncStarted, kBandStateSyncSucceeded));
  EXPECT_EQ(handledMinutes(), 2u * 1440);
  auto stored = KVBandInfo::defaultBandInfo()->lastSyncDate();
  ASSERT_TRUE(stored);
  // The date moves from two days ago to the present. The margin of 5 seconds allows for the time
  // that passes while the transfer runs.
  EXPECT_NEAR(stored->timeIntervalSince1970(), now().timeIntervalSince1970(), 5);
  ASSERT_FALSE(progressList_.empty());
  EXPECT_LE(progressList_.back(), 100);
  std::lock_guard lock(stepsMutex);
  EXPECT_FALSE(steps.empty());
}

TEST_F(BandLogicTest, TheReceivedDaysReachTheStandardPipeline) {
  // With no handler set the minutes bypass handled() and go to the standard pipeline, whose day
  // models are read back below.
  BandLogic::setRawDataHandler(nullptr);
  const base::Date from = now().dateByAddingTimeInterval(-86400.0);
  band_->storeMinutes(from, base::Bytes(1440 * 3, 2));
  setLastSyncDate(from);
  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  platform::runFor(30);  // the cloud requests the pipeline made
  auto days = KVBandDataModel::allModels();
  ASSERT_TRUE(days.ok()) << days.error().message;
  EXPECT_EQ(days.value().size(), 2u);  // yesterday from 08:00 and today up to 08:00
}

TEST_F(BandLogicTest, ASyncRequestDuringAPlainConnectTurnsItIntoASynchronisation) {
  setLastSyncDate(now().dateByAddingTimeInterval(-3600));
  logic_->startConnect();
  // Accepted although a connect is running: it switches the operation to a synchronisation, so the
  // transfer follows Connected without a further request.
  logic_->startSyncData();
  logic_->startSyncData();  // the connect is running: refused
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_THAT(stateList_,
              ElementsAre(kBandStateConnecting, kBandStateConnected, kBandStateSyncStarted, kBandStateSyncSucceeded));
  // Twice in a row while connected: one session.
  stateList_.clear();
  logic_->startSyncData();
  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  // The extra 30 seconds give a second session time to show itself; a list that still holds one
  // start and one success proves that the second request was dropped.
  platform::runFor(30);
  EXPECT_THAT(stateList_, ElementsAre(kBandStateSyncStarted, kBandStateSyncSucceeded));
}

TEST_F(BandLogicTest, UnbindWithSyncSynchronisesWithoutStoringThenUnbinds) {
  struct Case {
    const char* name;
    // When set, the case connects beforehand and clears the list, so its expected states begin
    // with the transfer and not with Connecting.
    bool connectFirst;
    bool unbindFails;
    std::vector<int64_t> states;
  };
  const Case cases[] = {
      {"connected",
       true,
       false,
       {kBandStateSyncStarted, kBandStateSyncSucceeded, kBandStateUnbindStarted, kBandStateUnbound}},
      {"not connected",
       false,
       false,
       {kBandStateConnecting, kBandStateConnected, kBandStateSyncStarted, kBandStateSyncSucceeded,
        kBandStateUnbindStarted, kBandStateUnbound}},
      {"unbind refused",
       true,
       true,
       {kBandStateSyncStarted, kBandStateSyncSucceeded, kBandStateUnbindStarted, kBandStateUnbindFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh world. unbindFails_ is set between the two calls so that it is in
    // place when SetUp builds the new one.
    TearDown();
    unbindFails_ = c.unbindFails;
    SetUp();
    const base::Date from = now().dateByAddingTimeInterval(-3600);
    band_->storeMinutes(from, base::Bytes(60 * 3, 4));
    setLastSyncDate(from);
    if (c.connectFirst) {
      logic_->startConnect();
      ASSERT_TRUE(runUntilState(kBandStateConnected));
      stateList_.clear();
    }
    logic_->startUnbindWithSync(true);
    // The last expected state marks the end of the case, so a refused unbind is waited for in the
    // same way as a successful one.
    ASSERT_TRUE(runUntilState(c.states.back())) << testing::PrintToString(stateList_);
    EXPECT_THAT(stateList_, ElementsAreArray(c.states));
    // The band held 60 minutes and the transfer succeeded, yet nothing is handed over and the date
    // stays. After a refused unbind those minutes can therefore still be asked for from the old
    // date.
    EXPECT_TRUE(handled().empty());
    EXPECT_EQ(KVBandInfo::defaultBandInfo()->lastSyncDate(), from);
    ASSERT_TRUE(unbind_);
    // starts() lists the flag given to each start of the unbind: one entry, true, after a
    // synchronisation, against false in the test without one.
    EXPECT_THAT(unbind_->starts(), ElementsAre(true));
    // The operation returns to synchronisation whether the unbind succeeded or was refused.
    EXPECT_EQ(logic_->curOperType(), kBandOperSync);
  }
}

TEST_F(BandLogicTest, UnbindWithoutSyncGoesStraightToTheUnbind) {
  logic_->startUnbindWithSync(false);
  ASSERT_TRUE(runUntilState(kBandStateUnbound));
  // The band is not connected here, yet no Connecting appears: the controller leaves the
  // connection to the unbind operation and publishes just the unbind's own states.
  EXPECT_THAT(stateList_, ElementsAre(kBandStateUnbindStarted, kBandStateUnbound));
  ASSERT_TRUE(unbind_);
  EXPECT_THAT(unbind_->starts(), ElementsAre(false));
}

TEST_F(BandLogicTest, SyncRequestsDuringAnUnbindChangeNothing) {
  // The controller gets its unbind operation from this maker, so the replacement has to be in
  // place before the unbind is requested.
  BandLogic::setUnbindLogicMaker([](std::weak_ptr<BandUnbindDelegate>) {
    // An unbind that never answers keeps the operation at 4.
    class Silent : public BandUnbindOperation {
     public:
      bool isWorkingOn() const override { return true; }
      // Doing nothing means that the delegate is told of neither success nor failure, so nothing
      // hands the operation back to synchronisation.
      void startUnbindWithConnect(bool) override {}
    };
    return std::make_shared<Silent>();
  });
  logic_->startUnbindWithSync(false);
  platform::runFor(1);
  // Drops what the start of the unbind published, so that anything found later must come from the
  // synchronisation request.
  stateList_.clear();
  logic_->startSyncData();
  platform::runFor(30);
  EXPECT_TRUE(stateList_.empty());
  EXPECT_EQ(logic_->curOperType(), kBandOperUnbind);
}

// A transfer that goes wrong keeps the stored date, so the next one starts
// from the last date stored whole and gets everything.
TEST_F(BandLogicTest, AFailedTransferKeepsTheDateAndTheNextOneGetsEveryMinute) {
  struct Case {
    const char* name;
    blesim::SimulatedBand::Misbehaviour fault;
  };
  // The faults are initialised by position: the fourth member gives headers of another type, the
  // third short ones. Reordering the members of Misbehaviour would change what a case tests
  // without a compile error, since both are flags.
  const Case cases[] = {
      {"headers of another type", {std::nullopt, false, false, true}},
      {"short headers", {std::nullopt, false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const base::Date from = now().dateByAddingTimeInterval(-86400);
    band_->storeMinutes(from, base::Bytes(1440 * 3, 3));
    setLastSyncDate(from);
    logic_->startConnect();
    ASSERT_TRUE(runUntilState(kBandStateConnected));
    stateList_.clear();
    // The fault is set once the band is connected, so that it hits the transfer and not the
    // connection before it.
    band_->setMisbehaviour(c.fault);
    logic_->startSyncData();
    ASSERT_TRUE(runUntilState(kBandStateSyncFailed));
    EXPECT_THAT(stateList_, ElementsAre(kBandStateSyncStarted, kBandStateSyncFailed));
    EXPECT_TRUE(handled().empty());
    EXPECT_EQ(KVBandInfo::defaultBandInfo()->lastSyncDate(), from);

    band_->setMisbehaviour({});
    stateList_.clear();
    logic_->startSyncData();
    ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
    // A full day, 1440 minutes, arrives although the first attempt failed: the date had not moved,
    // so the second transfer began at the same minute.
    EXPECT_EQ(handledMinutes(), 1440u);
  }
}

TEST_F(BandLogicTest, ALinkDroppedMidBlockFailsAfterTheWatchdogAndStoresNothing) {
  const base::Date from = now().dateByAddingTimeInterval(-86400);
  band_->storeMinutes(from, base::Bytes(1440 * 3, 3));
  setLastSyncDate(from);
  logic_->startConnect();
  ASSERT_TRUE(runUntilState(kBandStateConnected));
  stateList_.clear();
  // The link goes after 20 packets, while the day's 4320 bytes are still on their way. No packet
  // reports the loss, so the failure comes when the watchdog runs out, and the part already
  // received is thrown away.
  band_->setMisbehaviour({.dropLinkAfterPackets = 20});
  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncFailed));
  EXPECT_TRUE(handled().empty());
  EXPECT_EQ(KVBandInfo::defaultBandInfo()->lastSyncDate(), from);
}

// A band whose last synchronisation date went missing starts from what its
// binding recorded instead of failing every transfer at the start command.
TEST_F(BandLogicTest, WithoutAStoredDateTheTransferStartsFromTheBindingOrToday) {
  struct Case {
    const char* name;
    std::optional<double> bindAgo;  // seconds; none: no registry record
    size_t minutes;                 // of the 3 days stored that reach the pipeline
  };
  // Without a binding record the transfer starts at midnight today, so 8 * 3600 / 60 = 480 of the
  // stored minutes are expected.
  const double sinceMidnight = 8 * 3600;  // the tests start at 08:00 local time
  const Case cases[] = {
      {"bound two days ago", 2 * 86400.0, 2 * 1440 + 0},
      {"no binding record", std::nullopt, static_cast<size_t>(sinceMidnight / 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The band holds 3 * 1440 = 4320 minutes, more than either case should fetch, so a start that
    // is too early shows up as too high a count.
    band_->storeMinutes(now().dateByAddingTimeInterval(-3 * 86400.0), base::Bytes(3 * 1440 * 3, 6));
    if (c.bindAgo) {
      KVBindPeripheralRecord record;
      record.source = KVBindPeripheralRecord::kSourceBand;
      record.type = KVBindPeripheralRecord::kTypeBand;
      record.deviceID = "D-0001";
      record.deviceMacAddr = bandAddress();
      record.bindedStatus = KVBindPeripheralRecord::kStatusBound;
      // The binding date lies 172800 seconds back, which lets 2880 of the 4320 minutes through.
      // The record has to be in the list before the transfer is started.
      record.bindedDate = now().timeIntervalSince1970() - *c.bindAgo;
      record.updateDate = record.bindedDate;
      KVBindPeripheralList::defaultPeripheralList()->addPeripheralRecord(record);
    }
    // Guards the premise: a date left in the store would be used instead, and neither fallback
    // would be reached.
    ASSERT_FALSE(KVBandInfo::defaultBandInfo()->lastSyncDate());
    logic_->startSyncData();
    // Waits for either end, so that a failed transfer is reported as a wrong state at once instead
    // of as a wait that ran out.
    ASSERT_TRUE(runUntil([&] {
      return !stateList_.empty() &&
             (stateList_.back() == kBandStateSyncSucceeded || stateList_.back() == kBandStateSyncFailed);
    }));
    EXPECT_EQ(stateList_.back(), kBandStateSyncSucceeded);
    EXPECT_EQ(handledMinutes(), c.minutes);
    // The success stores a date, so the next transfer no longer depends on the fallback.
    EXPECT_TRUE(KVBandInfo::defaultBandInfo()->lastSyncDate());
  }
}

// When the pipeline could not store the minutes, acknowledging the closing
// date would lose them: the date stays and the next transfer reads them again.
TEST_F(BandLogicTest, MinutesThePipelineCouldNotStoreAreFetchedAgainFromTheOldDate) {
  const base::Date from = now().dateByAddingTimeInterval(-6 * 3600.0);
  band_->storeMinutes(from, base::Bytes(6 * 60 * 3, 7));
  setLastSyncDate(from);
  // The handler now answers that it could not store the minutes. The transfer itself still ends as
  // a success, because the state tells how the exchange with the band went and not what became of
  // the data.
  storeAnswer_ = false;
  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_EQ(storedLastSyncDate(), from);

  storeAnswer_ = true;
  stateList_.clear();
  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_THAT(stateList_, ElementsAre(kBandStateSyncStarted, kBandStateSyncSucceeded));
  auto runs = handled();
  // The refused run was recorded as well, so there are two, and each must hold the whole 6 * 60 =
  // 360 minutes from the same first date.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(minutesOf(runs[0]), 360u);
  EXPECT_EQ(minutesOf(runs[1]), 360u) << "the second transfer starts where the first did";
  ASSERT_FALSE(runs[1].empty());
  EXPECT_EQ(runs[1].front().date(), runs[0].front().date());
  auto stored = storedLastSyncDate();
  ASSERT_TRUE(stored);
  EXPECT_NEAR(stored->timeIntervalSince1970(), now().timeIntervalSince1970(), 60);
}

// Success with nothing to store publishes 5 but does not move the date.
TEST_F(BandLogicTest, ASuccessWithoutBlocksOrWithoutADateKeepsTheStoredDate) {
  const base::Date from = now().dateByAddingTimeInterval(-3600);
  setLastSyncDate(from);  // the band holds no minute after it
  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_THAT(stateList_,
              ElementsAre(kBandStateConnecting, kBandStateConnected, kBandStateSyncStarted, kBandStateSyncSucceeded));
  // The pipeline is called even when there is nothing to store: one run, with an empty list.
  ASSERT_EQ(handled().size(), 1u);
  EXPECT_TRUE(handled()[0].empty());
  EXPECT_EQ(storedLastSyncDate(), from);

  // Blocks, but a closing header that named no moment.
  BandRawData block;
  // One announced minute and three bytes make a full block, so the missing date is the sole reason
  // for the stored one to stay.
  block.setCurrentLen(1);
  block.appendActivityData(base::Bytes(3, 1));
  stateList_.clear();
  // Calls the delegate method directly, as the end of a transfer would, with no closing date. The
  // block is still handed over, which makes the second run, but there is no date to record.
  logic_->BandSyncLogicSyncSuccessWithDataLastSyncDate(*logic_->syncLogic(), {block}, std::nullopt);
  platform::runFor(5);
  EXPECT_THAT(stateList_, ElementsAre(kBandStateSyncSucceeded));
  EXPECT_EQ(handled().size(), 2u);
  EXPECT_EQ(storedLastSyncDate(), from);
}

// The band holds another user, so every connect ends with 53. Each request
// that connects reports it under its own operation, which stays; the upgrade's
// ends with it, so synchronisations are asked for again.
TEST_F(BandLogicTest, AFailedConnectIsReportedUnderTheOperationThatAskedForIt) {
  struct Case {
    const char* name;
    std::function<void(BandLogic&)> request;
    std::vector<int64_t> states;
    int64_t oper;
    std::vector<std::string> firmware;
    // Empty for the unbind, which stays the current operation after its connect failed and so
    // keeps refusing synchronisations. The others allow a new attempt, which fails in the same
    // way.
    std::vector<int64_t> statesOfALaterSyncRequest;
  };
  const std::vector<int64_t> failed = {kBandStateConnecting, kBandStateConnectFailed};
  // The upgrade differs from the rest: its failed connect shows up as an error on the firmware
  // signal and not as band states, and the operation falls back to synchronisation.
  const Case cases[] = {
      {"connect", [](BandLogic& l) { l.startConnect(); }, failed, kBandOperConnect, {}, failed},
      {"synchronise", [](BandLogic& l) { l.startSyncData(); }, failed, kBandOperSync, {}, failed},
      {"unbind after a synchronisation",
       [](BandLogic& l) { l.startUnbindWithSync(true); },
       failed,
       kBandOperUnbind,
       {},
       {}},
      {"upgrade", [](BandLogic& l) { l.startUpgradeFW(); }, {}, kBandOperSync, {"error"}, failed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // A stored user number that differs from the account's makes the band belong to someone else,
    // which ends the connect.
    band_->setStoredUser(userNumber() + 1);
    FirmwareEvents firmware(*logic_);
    c.request(*logic_);
    // Waits on the connect logic and not on a state, because the upgrade case publishes none.
    ASSERT_TRUE(runUntil([&] { return !logic_->connectLogic()->isWorkingOn(); }));
    platform::runFor(30);  // nothing is retried
    EXPECT_THAT(stateList_, ElementsAreArray(c.states));
    EXPECT_EQ(logic_->curOperType(), c.oper);
    EXPECT_EQ(firmware.events(), c.firmware);
    EXPECT_TRUE(firmware.allOnMainThread());
    EXPECT_FALSE(logic_->isConnectedBand());
    // The operations may not have been made yet, so a null pointer counts as not started, just
    // like an empty record of starts.
    EXPECT_TRUE(!upgrade_ || upgrade_->starts() == 0);
    EXPECT_TRUE(!unbind_ || unbind_->starts().empty());

    // The controller still hears the band room, once.
    stateList_.clear();
    auto room = registeredBandRoom();
    ASSERT_TRUE(room);
    room->msgSignal().sendNext(4);
    platform::runFor(1);
    EXPECT_THAT(stateList_, ElementsAre(kBandStateBluetoothOff));

    stateList_.clear();
    logic_->startSyncData();
    ASSERT_TRUE(runUntil([&] { return !logic_->connectLogic()->isWorkingOn(); }));
    platform::runFor(30);
    // For the unbind the request is refused and the wait above ends at once; the 30 seconds then
    // show that nothing follows later.
    EXPECT_THAT(stateList_, ElementsAreArray(c.statesOfALaterSyncRequest));
  }
}

// A failed synchronisation before an unbind leaves the unbind the current
// operation: nothing is unbound, synchronisation stays refused, and asking
// for the unbind again runs it whole.
TEST_F(BandLogicTest, AnUnbindWhoseSynchronisationFailsUnbindsNothingUntilAskedAgain) {
  struct Case {
    const char* name;
    bool connectFirst;
    std::vector<int64_t> states;
  };
  const Case cases[] = {
      {"connected", true, {kBandStateSyncStarted, kBandStateSyncFailed}},
      {"not connected",
       false,
       {kBandStateConnecting, kBandStateConnected, kBandStateSyncStarted, kBandStateSyncFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const base::Date from = now().dateByAddingTimeInterval(-3600);
    band_->storeMinutes(from, base::Bytes(60 * 3, 4));
    setLastSyncDate(from);
    // The expected states of this case begin with SyncStarted, so connectFirst() must leave a
    // connected band and an empty list.
    if (c.connectFirst) connectFirst();
    blesim::SimulatedBand::Misbehaviour corrupt;
    corrupt.corruptRecords = true;
    band_->setMisbehaviour(corrupt);
    logic_->startUnbindWithSync(true);
    ASSERT_TRUE(runUntilState(kBandStateSyncFailed));
    platform::runFor(30);
    EXPECT_THAT(stateList_, ElementsAreArray(c.states));
    // The operation already counts as an unbind while its transfer is running, and a failed
    // transfer does not give it back. That is why the plain synchronisation below is refused.
    EXPECT_EQ(logic_->curOperType(), kBandOperUnbind);
    EXPECT_TRUE(!unbind_ || unbind_->starts().empty());
    EXPECT_TRUE(handled().empty());
    EXPECT_EQ(storedLastSyncDate(), from);

    stateList_.clear();
    logic_->startSyncData();
    platform::runFor(30);
    EXPECT_TRUE(stateList_.empty());

    band_->setMisbehaviour({});
    // The band stayed connected after the failure, so both cases now begin with SyncStarted and
    // run through to Unbound.
    logic_->startUnbindWithSync(true);
    ASSERT_TRUE(runUntilState(kBandStateUnbound));
    EXPECT_THAT(stateList_, ElementsAre(kBandStateSyncStarted, kBandStateSyncSucceeded, kBandStateUnbindStarted,
                                        kBandStateUnbound));
    EXPECT_EQ(logic_->curOperType(), kBandOperSync);
    // Even the complete transfer hands nothing over, because it belongs to an unbind.
    EXPECT_TRUE(handled().empty());
  }
}

// The set-up logic's battery reads: a record is kept in the band store and
// published on the main thread; a read that gave no record publishes none and
// keeps the stored one.
TEST_F(BandLogicTest, TheBatteryRecordReadIsStoredAndPublishedOnTheMainThread) {
  // Connecting before subscribing keeps anything the set-up published out of levels.
  connectFirst();
  std::vector<std::optional<int64_t>> levels;
  bool onMain = true;
  auto sub = logic_->batteryInfoSignal().subscribeNext([&](const std::optional<BandBatteryInfo>& battery) {
    // The flag gathers over the calls, so a single delivery off the main thread leaves it false to
    // the end.
    onMain = onMain && platform::isMainThread();
    levels.push_back(battery ? std::optional<int64_t>(battery->batteryLevel()) : std::nullopt);
  });
  BandBatteryInfo battery;
  battery.setBatteryLevel(64);
  battery.setBatteryStatus(BandBatteryInfo::kStatusCharging);
  battery.setLastChargeDate(now().dateByAddingTimeInterval(-3600));
  band_->setBattery(battery);
  auto read = [this] {
    // The read is started on the band queue, where the set-up logic does its work, and the 5
    // seconds let the answer and its publication arrive.
    BandLogicBase::bandQueue()->async([logic = logic_] { logic->setupLogic()->readBatteryWithNeedNotify(false); });
    platform::runFor(5);
  };

  read();
  EXPECT_THAT(levels, ElementsAre(std::optional<int64_t>(64)));
  auto stored = KVBandInfo::defaultBandInfo()->currentBatteryInfo();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->batteryLevel(), 64);
  EXPECT_EQ(stored->batteryStatus(), BandBatteryInfo::kStatusCharging);

  // From here the band answers the battery read with a record that is too short. The subscriber
  // gets an empty value, while the store keeps level 64.
  spoilStep("read.BatteryInfo", StepFault::shortRecord);
  read();
  EXPECT_THAT(levels, ElementsAre(std::optional<int64_t>(64), std::nullopt));
  stored = KVBandInfo::defaultBandInfo()->currentBatteryInfo();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->batteryLevel(), 64);
  EXPECT_TRUE(onMain);
}

// On sign-out the band is disconnected; the room and the controller's
// subscription to it stay, so after the next sign-in its messages count again.
TEST_F(BandLogicTest, LogoutDisconnectsTheBandAndKeepsTheRoomWatched) {
  connectFirst();
  ASSERT_TRUE(band_->isConnected());
  ASSERT_TRUE(KVAccountSDK::logOutForceComplete(true, [](const KVIDErrorItemPtr&) {}));
  ASSERT_TRUE(runUntil([] { return !KVAccountSDK::isLogin(); }, 60));
  // The account is signed out first. The disconnection caused here therefore finds nobody signed
  // in, which is what keeps Disconnected out of the list.
  logic_->logout();
  ASSERT_TRUE(runUntil([&] { return !band_->isConnected(); }, 60));
  platform::runFor(5);
  EXPECT_FALSE(logic_->isConnectedBand());
  EXPECT_EQ(registeredBandRoom(), room_);
  EXPECT_TRUE(stateList_.empty()) << "signed out, the disconnection is not published";

  login_ = signIn();
  ASSERT_TRUE(KVAccountSDK::isLogin());
  // login() is not called on the controller after the new sign-in, so this message can be heard
  // only through the subscription made before the sign-out.
  room_->msgSignal().sendNext(4);
  platform::runFor(1);
  EXPECT_THAT(stateList_, ElementsAre(kBandStateBluetoothOff));
}

// A controller made while no band was bound watches no room; sign-in makes
// the room when there is none and watches it, once however often it runs.
TEST_F(BandLogicTest, LoginWatchesTheBandRoomOnceAndMakesOneWhenThereIsNone) {
  for (bool roomRegistered : {true, false}) {
    SCOPED_TRACE(roomRegistered ? "room registered" : "no room");
    TearDown();
    SetUp();
    // The old subscription and instance go first, then the shared one is reset. The identifiers
    // are blanked before shareInstance() runs, because whether a band is bound is looked at when
    // the controller is made.
    states_.unsubscribe();
    logic_.reset();
    BandLogic::resetForTesting();
    KVBandInfo::defaultBandInfo()->updateDeviceIDCurrentMACIDCurrentUUID("", "", "");
    logic_ = BandLogic::shareInstance();
    states_ = logic_->bandStateSignal().subscribeNext([this](const int64_t& s) { stateList_.push_back(s); });
    // Binding the band afterwards does not make the controller watch the room; the message below
    // must go unheard until login() has run.
    bindBandInStore(true);
    room_->msgSignal().sendNext(4);
    platform::runFor(1);
    EXPECT_TRUE(stateList_.empty()) << "not watched before sign-in";

    if (!roomRegistered) BLEHospital::defaultInstance()->unRegisterOR(room_);
    logic_->login();
    logic_->login();
    auto room = registeredBandRoom();
    ASSERT_TRUE(room);
    // With a registered room login() must use that very one; without it, it must register another.
    // Comparing with roomRegistered covers both cases.
    EXPECT_EQ(room == room_, roomRegistered);
    room->msgSignal().sendNext(4);
    platform::runFor(1);
    EXPECT_THAT(stateList_, ElementsAre(kBandStateBluetoothOff));
  }
}

TEST_F(BandLogicTest, RoomMessagesBecomeStatesAndARestartReconnectsOnce) {
  logic_->startConnect();
  ASSERT_TRUE(runUntilState(kBandStateConnected));
  stateList_.clear();
  // Of these messages 4 and 5 become Bluetooth off and on, while 1000 and 3 yield no state.
  for (int64_t message : {4, 5, 1000, 3}) room_->msgSignal().sendNext(message);
  platform::runFor(1);
  EXPECT_THAT(stateList_, ElementsAre(kBandStateBluetoothOff, kBandStateBluetoothOn));

  // The upgrade announced a restart: the first disconnection reconnects and
  // synchronises after 2 s, the second one only reports.
  setLastSyncDate(now().dateByAddingTimeInterval(-600));
  class Upgrade : public BandFwUpgradeOperation {
   public:
    bool isWorkingOn() const override { return false; }
    void startFwUprade() override {}
  } upgrade;
  logic_->BandFwUpgradeLogicFwUpgradeWillRestart(upgrade);
  stateList_.clear();
  // Marks the room not ready before the message, so that the controller does not take the band for
  // connected when it reconnects.
  room_->setInitialReady(false);
  room_->msgSignal().sendNext(1002);
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  room_->msgSignal().sendNext(1002);
  platform::runFor(30);
  // The reconnect publishes Connected without a Connecting before it. The first 1002 uses up the
  // announced restart, so the second adds Disconnected and nothing more.
  EXPECT_THAT(stateList_, ElementsAre(kBandStateDisconnected, kBandStateConnected, kBandStateSyncStarted,
                                      kBandStateSyncSucceeded, kBandStateDisconnected));
  EXPECT_FALSE(logic_->needReconnectAtFwReboot());
}

TEST_F(BandLogicTest, SignedOutStatesAreRecordedButNeitherPublishedNorActedOn) {
  ASSERT_TRUE(KVAccountSDK::logOutForceComplete(true, [](const KVIDErrorItemPtr&) {}));
  ASSERT_TRUE(runUntil([] { return !KVAccountSDK::isLogin(); }, 60));
  logic_->sendBandStateSingal(kBandStateSyncFailed);
  EXPECT_EQ(logic_->curStateSignal(), kBandStateSyncFailed);

  setLastSyncDate(now().dateByAddingTimeInterval(-3600));
  logic_->startSyncData();
  ASSERT_TRUE(runUntil([&] { return !logic_->connectLogic()->isWorkingOn(); }, 120));
  platform::runFor(30);
  EXPECT_TRUE(stateList_.empty());
  EXPECT_FALSE(logic_->isConnectedBand());  // a connect for nobody leaves the room not ready
  EXPECT_TRUE(handled().empty());
  // Whatever state the connect left is remembered. Unlike the direct call above, a room message
  // does not even change the recorded state while nobody is signed in.
  const int64_t recorded = logic_->curStateSignal();
  room_->msgSignal().sendNext(4);
  platform::runFor(1);
  EXPECT_EQ(logic_->curStateSignal(), recorded);
}

TEST_F(BandLogicTest, DateHelpers) {
  const base::Date a{100}, b{200};
  EXPECT_TRUE(BandLogic::dateIsAfter(b, a));
  // The comparison is strict: equal dates do not count as after.
  EXPECT_FALSE(BandLogic::dateIsAfter(a, a));
  EXPECT_EQ(BandLogic::getMinDateWithStartDate(b, a), a);
  EXPECT_EQ(BandLogic::getMinDateWithStartDate(a, b), a);
  EXPECT_EQ(BandLogic::getMinDateWithStartDate(a, base::Date{100}), a);
}

TEST_F(BandLogicTest, ReadingStepsWithoutABandConnectedSendsMinusOneAtOnce) {
  std::vector<int64_t> steps;
  auto sub = logic_->stepsSignal().subscribeNext([&](const int64_t& s) { steps.push_back(s); });
  logic_->doReadRealtimeSteps();
  // The value is there without running the platform, so it is sent before the call returns. A
  // caller must be ready for its subscriber to run inside the call.
  EXPECT_THAT(steps, ElementsAre(-1));
}

}  // namespace
}  // namespace tarlin::test
