#include "band/sync/BandLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "band/control/BandControlWorld.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "cloud/account/KVAccountSDK.h"
#include "banddata/bandconfig/KVBindPeripheralList.h"
#include "ble/core/BLEQueueManager.h"
#include "ble/profile/BandRawData.h"
#include "platform/Dispatch.h"

namespace bandtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Stands in for the unbind operation, which is registered from elsewhere:
// answers each start on a queue of its own, as a band operation does.
class ScriptedUnbind : public BandUnbindOperation {
 public:
  explicit ScriptedUnbind(std::weak_ptr<BandUnbindDelegate> delegate) : delegate_(std::move(delegate)) {}
  bool isWorkingOn() const override { return false; }
  void startUnbindWithConnect(bool connected) override {
    {
      std::lock_guard lock(mutex_);
      starts_.push_back(connected);
    }
    BLEQueueManager::getQueueWithName("test.unbind")->async([this] {
      auto delegate = delegate_.lock();
      if (!delegate) return;
      if (fails_) {
        delegate->BandUnbindLogicUnbindFailedWithError(*this, 202);
      } else {
        delegate->BandUnbindLogicUnbindSuccess(*this);
      }
    });
  }
  std::vector<bool> starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
  }
  bool fails_ = false;

 private:
  std::weak_ptr<BandUnbindDelegate> delegate_;
  mutable std::mutex mutex_;  // guards starts_
  std::vector<bool> starts_;
};

class BandLogicTest : public BandControlWorld {
 protected:
  void SetUp() override {
    BandControlWorld::SetUp();
    bindBandInStore(true);
    stateList_.clear();
    progressList_.clear();
    {
      std::lock_guard lock(mutex_);
      handled_.clear();
    }
    BandLogic::resetForTesting();
    BandLogic::setRawDataHandler([this](const std::vector<BandRawData>& blocks) {
      std::lock_guard lock(mutex_);
      handled_.push_back(blocks);
    });
    BandLogic::setUnbindLogicMaker([this](std::weak_ptr<BandUnbindDelegate> delegate) {
      unbind_ = std::make_shared<ScriptedUnbind>(std::move(delegate));
      unbind_->fails_ = unbindFails_;
      return unbind_;
    });
    logic_ = BandLogic::shareInstance();
    states_ = logic_->bandStateSignal().subscribeNext([this](const int64_t& s) { stateList_.push_back(s); });
    progress_ = logic_->syncSignal().subscribeNext([this](const double& p) { progressList_.push_back(p); });
  }

  void TearDown() override {
    states_.unsubscribe();
    progress_.unsubscribe();
    logic_.reset();
    BandLogic::resetForTesting();
    BandControlWorld::TearDown();
  }

  // Pumps until the last state is one that ends the operation.
  bool runUntilState(int64_t state, double seconds = 600) {
    return runUntil([&] { return !stateList_.empty() && stateList_.back() == state; }, seconds);
  }

  void setLastSyncDate(std::optional<base::Date> date) {
    auto info = KVBandInfo::defaultBandInfo();
    if (date) info->updateLastSyncDate(*date);
    ASSERT_TRUE(info->saveToFile());
  }

  std::vector<std::vector<BandRawData>> handled() {
    std::lock_guard lock(mutex_);
    return handled_;
  }

  size_t handledMinutes() {
    size_t n = 0;
    for (const auto& blocks : handled())
      for (const auto& b : blocks) n += static_cast<size_t>(b.currentLen());
    return n;
  }

  static base::Date now() { return platform::Clock::current().now(); }

  std::shared_ptr<BandLogic> logic_;
  std::vector<int64_t> stateList_;  // main thread only
  std::vector<double> progressList_;
  base::Subscription states_;
  base::Subscription progress_;
  std::shared_ptr<ScriptedUnbind> unbind_;
  bool unbindFails_ = false;
  std::mutex mutex_;  // guards handled_
  std::vector<std::vector<BandRawData>> handled_;
};

TEST_F(BandLogicTest, ConnectPublishesConnectingThenConnectedAndAgainOnlyConnected) {
  logic_->startConnect();
  ASSERT_TRUE(runUntilState(kBandStateConnected));
  EXPECT_THAT(stateList_, ElementsAre(kBandStateConnecting, kBandStateConnected));
  EXPECT_EQ(logic_->curOperType(), kBandOperConnect);
  EXPECT_TRUE(logic_->isConnectedBand());

  logic_->startConnect();
  platform::runFor(1);
  EXPECT_THAT(stateList_, ElementsAre(kBandStateConnecting, kBandStateConnected, kBandStateConnected));
  EXPECT_EQ(logic_->curOperType(), kBandOperConnect);
}

TEST_F(BandLogicTest, SynchronisationConnectsSetsUpTransfersAndRecordsTheClosingDate) {
  const base::Date from = now().dateByAddingTimeInterval(-2 * 86400.0);
  band_->storeMinutes(from, base::Bytes(2 * 1440 * 3, 9));
  setLastSyncDate(from);
  std::vector<int64_t> steps;
  std::mutex stepsMutex;
  auto stepsSub = logic_->stepsSignal().subscribeNext([&](const int64_t& s) {
    std::lock_guard lock(stepsMutex);
    steps.push_back(s);
  });

  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_THAT(stateList_, ElementsAre(kBandStateConnecting, kBandStateConnected, kBandStateSyncStarted,
                                      kBandStateSyncSucceeded));
  EXPECT_EQ(handledMinutes(), 2u * 1440);
  auto stored = KVBandInfo::defaultBandInfo()->lastSyncDate();
  ASSERT_TRUE(stored);
  EXPECT_NEAR(stored->timeIntervalSince1970(), now().timeIntervalSince1970(), 5);
  ASSERT_FALSE(progressList_.empty());
  EXPECT_LE(progressList_.back(), 100);
  std::lock_guard lock(stepsMutex);
  EXPECT_FALSE(steps.empty());
}

TEST_F(BandLogicTest, TheReceivedDaysReachTheStandardPipeline) {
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
  logic_->startSyncData();
  logic_->startSyncData();  // the connect is running: refused
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  EXPECT_THAT(stateList_, ElementsAre(kBandStateConnecting, kBandStateConnected, kBandStateSyncStarted,
                                      kBandStateSyncSucceeded));
  // Twice in a row while connected: one session.
  stateList_.clear();
  logic_->startSyncData();
  logic_->startSyncData();
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  platform::runFor(30);
  EXPECT_THAT(stateList_, ElementsAre(kBandStateSyncStarted, kBandStateSyncSucceeded));
}

TEST_F(BandLogicTest, UnbindWithSyncSynchronisesWithoutStoringThenUnbinds) {
  struct Case {
    const char* name;
    bool connectFirst;
    bool unbindFails;
    std::vector<int64_t> states;
  };
  const Case cases[] = {
      {"connected", true, false, {kBandStateSyncStarted, kBandStateSyncSucceeded, kBandStateUnbindStarted,
                                  kBandStateUnbound}},
      {"not connected", false, false, {kBandStateConnecting, kBandStateConnected, kBandStateSyncStarted,
                                       kBandStateSyncSucceeded, kBandStateUnbindStarted, kBandStateUnbound}},
      {"unbind refused", true, true, {kBandStateSyncStarted, kBandStateSyncSucceeded, kBandStateUnbindStarted,
                                      kBandStateUnbindFailed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    ASSERT_TRUE(runUntilState(c.states.back()));
    EXPECT_THAT(stateList_, ElementsAreArray(c.states));
    EXPECT_TRUE(handled().empty());
    EXPECT_EQ(KVBandInfo::defaultBandInfo()->lastSyncDate(), from);
    ASSERT_TRUE(unbind_);
    EXPECT_THAT(unbind_->starts(), ElementsAre(true));
    EXPECT_EQ(logic_->curOperType(), kBandOperSync);
  }
}

TEST_F(BandLogicTest, UnbindWithoutSyncGoesStraightToTheUnbind) {
  logic_->startUnbindWithSync(false);
  ASSERT_TRUE(runUntilState(kBandStateUnbound));
  EXPECT_THAT(stateList_, ElementsAre(kBandStateUnbindStarted, kBandStateUnbound));
  ASSERT_TRUE(unbind_);
  EXPECT_THAT(unbind_->starts(), ElementsAre(false));
}

TEST_F(BandLogicTest, SyncRequestsDuringAnUnbindChangeNothing) {
  BandLogic::setUnbindLogicMaker([](std::weak_ptr<BandUnbindDelegate>) {
    // An unbind that never answers keeps the operation at 4.
    class Silent : public BandUnbindOperation {
     public:
      bool isWorkingOn() const override { return true; }
      void startUnbindWithConnect(bool) override {}
    };
    return std::make_shared<Silent>();
  });
  logic_->startUnbindWithSync(false);
  platform::runFor(1);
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
    platform::ble::SimulatedBand::Misbehaviour fault;
  };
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
  const double sinceMidnight = 8 * 3600;  // the tests start at 08:00 local time
  const Case cases[] = {
      {"bound two days ago", 2 * 86400.0, 2 * 1440 + 0},
      {"no binding record", std::nullopt, static_cast<size_t>(sinceMidnight / 60)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    band_->storeMinutes(now().dateByAddingTimeInterval(-3 * 86400.0), base::Bytes(3 * 1440 * 3, 6));
    if (c.bindAgo) {
      KVBindPeripheralRecord record;
      record.source = KVBindPeripheralRecord::kSourceBand;
      record.type = KVBindPeripheralRecord::kTypeBand;
      record.deviceID = "D-0001";
      record.deviceMacAddr = bandAddress();
      record.bindedStatus = KVBindPeripheralRecord::kStatusBound;
      record.bindedDate = now().timeIntervalSince1970() - *c.bindAgo;
      record.updateDate = record.bindedDate;
      KVBindPeripheralList::defaultPeripheralList()->addPeripheralRecord(record);
    }
    ASSERT_FALSE(KVBandInfo::defaultBandInfo()->lastSyncDate());
    logic_->startSyncData();
    ASSERT_TRUE(runUntil([&] {
      return !stateList_.empty() &&
             (stateList_.back() == kBandStateSyncSucceeded || stateList_.back() == kBandStateSyncFailed);
    }));
    EXPECT_EQ(stateList_.back(), kBandStateSyncSucceeded);
    EXPECT_EQ(handledMinutes(), c.minutes);
    EXPECT_TRUE(KVBandInfo::defaultBandInfo()->lastSyncDate());
  }
}

TEST_F(BandLogicTest, RoomMessagesBecomeStatesAndARestartReconnectsOnce) {
  logic_->startConnect();
  ASSERT_TRUE(runUntilState(kBandStateConnected));
  stateList_.clear();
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
  room_->setInitialReady(false);
  room_->msgSignal().sendNext(1002);
  ASSERT_TRUE(runUntilState(kBandStateSyncSucceeded));
  room_->msgSignal().sendNext(1002);
  platform::runFor(30);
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
  const int64_t recorded = logic_->curStateSignal();
  room_->msgSignal().sendNext(4);
  platform::runFor(1);
  EXPECT_EQ(logic_->curStateSignal(), recorded);
}

TEST_F(BandLogicTest, DateHelpers) {
  const base::Date a{100}, b{200};
  EXPECT_TRUE(BandLogic::dateIsAfter(b, a));
  EXPECT_FALSE(BandLogic::dateIsAfter(a, a));
  EXPECT_EQ(BandLogic::getMinDateWithStartDate(b, a), a);
  EXPECT_EQ(BandLogic::getMinDateWithStartDate(a, b), a);
  EXPECT_EQ(BandLogic::getMinDateWithStartDate(a, base::Date{100}), a);
}

TEST_F(BandLogicTest, ReadingStepsWithoutABandConnectedSendsMinusOneAtOnce) {
  std::vector<int64_t> steps;
  auto sub = logic_->stepsSignal().subscribeNext([&](const int64_t& s) { steps.push_back(s); });
  logic_->doReadRealtimeSteps();
  EXPECT_THAT(steps, ElementsAre(-1));
}

}  // namespace
}  // namespace bandtest
