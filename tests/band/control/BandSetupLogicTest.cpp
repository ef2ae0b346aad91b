/*
 * Drives BandSetupLogic against a simulated band: value conversions, the connection interval,
 * battery and step reads with notifications, setting writes, and the replay of settings still
 * pending in KVBandInfo. The fixture connects first and then builds the logic, whose reads report
 * to a recording delegate while its writes are judged by their return value and by what the band
 * stored or received. Blocking calls go through onBand, which runs them on the band queue. Faults
 * are planted by step name with spoilStep just before the call they should hit, and
 * platform::runFor gives asynchronous deliveries time to arrive.
 */
#include "band/control/BandSetupLogic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "support/BandControlWorld.h"
#include "band/control/BandConnectLogic.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "ble/core/BLETask.h"
#include "ble/profile/AlarmClockItem.h"
#include "ble/profile/BandGatt.h"
#include "ble/profile/BandLEParam.h"
#include "platform/Dispatch.h"
#include "support/TestSupport.h"

namespace tarlin::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Records what the logic reports. The mutex lets reports arrive on another thread than the one
// reading, and the getters return copies so that no reference to a list escapes the lock.
class SetupEvents : public BandSetupDelegate {
 public:
  void BandSetupLogicReadOrNotifyRealtimeSteps(BandSetupLogic&, int64_t steps) override {
    std::lock_guard lock(mutex_);
    steps_.push_back(steps);
  }
  void BandSetupLogicReadOrNotifyBatteryInfo(BandSetupLogic&, const std::optional<BandBatteryInfo>& b) override {
    std::lock_guard lock(mutex_);
    batteries_.push_back(b ? b->batteryLevel() : -1);
  }
  std::vector<int64_t> steps() const {
    std::lock_guard lock(mutex_);
    return steps_;
  }
  // Battery levels reported, -1 for none.
  std::vector<int64_t> batteries() const {
    std::lock_guard lock(mutex_);
    return batteries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int64_t> steps_;
  std::vector<int64_t> batteries_;
};

// A connected, authenticated band, as the controller has it before set-up.
class BandSetupLogicTest : public BandControlWorld {
 protected:
  void SetUp() override {
    BandControlWorld::SetUp();
    // The store has to know the band before the connect logic starts. That logic gets an empty
    // delegate, so the end of the connection is seen by polling isWorkingOn.
    bindBandInStore(true);
    auto connect = BandConnectLogic::initWithDelegate({});
    connect->startConnect();
    ASSERT_TRUE(runUntil([&] { return !connect->isWorkingOn(); }));
    ASSERT_TRUE(band_->isConnected());
    events_ = std::make_shared<SetupEvents>();
    logic_ = BandSetupLogic::initWithDelegate(events_);
  }
  void TearDown() override {
    // GoogleTest destroys the fixture's members only after TearDown, so without this reset the
    // logic would still be held while the world under it is taken down.
    logic_.reset();
    BandControlWorld::TearDown();
  }

  // Runs `work` on the band queue, as the controller does.
  template <typename F>
  auto onBand(F work) {
    // The result is created before the work runs, so the work must return a default-constructible
    // value and not void; callers with nothing to return give back 0. Since sync blocks until the
    // work is done, capturing locals by reference is fine here.
    decltype(work()) result{};
    BandLogicBase::bandQueue()->sync([&] { result = work(); });
    return result;
  }

  std::vector<std::string> controlWrites() const {
    std::vector<std::string> out;
    for (const auto& line : band_->received()) {
      // rfind with position 0 can match only at the start of the line, which makes it a prefix
      // test. Other characteristics are left out so that unrelated traffic does not disturb
      // comparisons.
      if (line.rfind("write FF05", 0) == 0 || line.rfind("write FF0F", 0) == 0) out.push_back(line);
    }
    return out;
  }

  std::shared_ptr<SetupEvents> events_;
  std::shared_ptr<BandSetupLogic> logic_;
};

TEST(BandSetupValues, StepValuesWearPositionsAndCallDelays) {
  // Steps are little-endian and unsigned: 10 27 is 0x2710, or 10000, and four FF bytes give
  // 4294967295, not -1. Fewer than two bytes count as 0. With three bytes just the first two are
  // used, as 10 27 01 would otherwise be 75536, and with five the last is ignored.
  const std::pair<base::Bytes, int64_t> steps[] = {{{0x10, 0x27, 0x00, 0x00}, 10000},
                                                   {{0x10, 0x27}, 10000},
                                                   {{0x10}, 0},
                                                   {{}, 0},
                                                   {{0x10, 0x27, 0x01}, 10000},
                                                   {{1, 2, 3, 4, 5}, 0x04030201},
                                                   {{0xFF, 0xFF, 0xFF, 0xFF}, 4294967295}};
  for (const auto& [data, value] : steps) EXPECT_EQ(BandSetupLogic::parseStepsWithBandData(data), value) << data.size();

  EXPECT_EQ(BandSetupLogic::wearPositionNumber("HAND"), 0);
  EXPECT_EQ(BandSetupLogic::wearPositionNumber("NECKLACE"), 1);
  // A name that is not known falls back to 0, the same number as HAND.
  EXPECT_EQ(BandSetupLogic::wearPositionNumber("ANKLE"), 0);

  // Delays are held to 0 to 30, both ends included; a stored text setting goes through the same
  // limits, so 99 becomes 30 and -7 becomes 0.
  const std::pair<int64_t, int64_t> delays[] = {{-5, 0}, {0, 0}, {1, 1}, {30, 30}, {45, 30}};
  for (const auto& [in, out] : delays) EXPECT_EQ(BandSetupLogic::clampPhoneCallDelay(in), out) << in;
  const std::pair<const char*, int64_t> settings[] = {{"-1", 0}, {"12", 12}, {"99", 30}, {"", 0}, {"-7", 0}};
  for (const auto& [in, out] : settings) EXPECT_EQ(BandSetupLogic::phoneCallDelayForSetting(in), out) << in;
}

TEST_F(BandSetupLogicTest, ConnectionIntervalOutside26To40IsRewritten) {
  struct Case {
    int64_t interval;
    bool rewritten;
  };
  // Both limits belong to the accepted range, so 26 and 40 stay while 25 and 41 are replaced. The
  // minimum and maximum are the same in each case, which leaves the actual interval as the one
  // thing that decides.
  const Case cases[] = {{25, true}, {26, false}, {40, false}, {41, true}, {0, true}};
  for (const Case& c : cases) {
    BandLEParam param;
    param.setConnIntMin(39);
    param.setConnIntMax(40);
    param.setActualyConnectInterval(c.interval);
    band_->setValue(BandGatt::kLEParam, param.data());
    // The result is 1 whether the interval was rewritten or already fitted; the value read back
    // tells the two apart.
    EXPECT_EQ(onBand([&] { return logic_->setupBandConnectIntervalForFwUpgrade(); }), 1) << c.interval;
    auto now = BandLEParam::newParamsFromData(*band_->value(BandGatt::kLEParam));
    ASSERT_TRUE(now.ok());
    EXPECT_EQ(now->actualyConnectInterval(), c.rewritten ? 26 : c.interval) << c.interval;
  }
}

TEST_F(BandSetupLogicTest, ConnectionIntervalFailuresAndTheBackground) {
  spoilStep("read.Param", StepFault::silence);
  EXPECT_EQ(onBand([&] { return logic_->setupBandConnectIntervalForFwUpgrade(); }), 0) << "the read failed";

  BandLEParam slow;
  // 80 lies outside 26 to 40, so the logic has to attempt the rewrite and runs into the fault
  // planted on the write. The earlier read fault no longer applies, or the result would be 0
  // instead of -1.
  slow.setActualyConnectInterval(80);
  band_->setValue(BandGatt::kLEParam, slow.data());
  spoilStep("write.Param", StepFault::silence);
  EXPECT_EQ(onBand([&] { return logic_->setupBandConnectIntervalForFwUpgrade(); }), -1) << "the rewrite failed";

  spoilStep("read.Param", StepFault::shortRecord);
  EXPECT_EQ(onBand([&] { return logic_->setupBandConnectIntervalForFwUpgrade(); }), 1)
      << "a short record counts as interval 0 and is rewritten";
  EXPECT_EQ(*band_->value(BandGatt::kLEParam), BandLEParam::prepareParamsData());

  // The slow interval is put back so that there is something to correct. The background call still
  // returns 1 but performs no action, and the same call in the foreground then rewrites the
  // parameters.
  band_->setValue(BandGatt::kLEParam, slow.data());
  BandLogicBase::setAppIsOnBackgroundReader([] { return true; });
  const size_t before = room_->actions().size();
  EXPECT_EQ(onBand([&] { return logic_->setupBandConnectInterval(); }), 1);
  EXPECT_EQ(room_->actions().size(), before) << "in the background the band is not touched";
  // The reader is set on the class, not on this logic object, so it would otherwise stay in force
  // for later calls.
  BandLogicBase::setAppIsOnBackgroundReader(nullptr);
  EXPECT_EQ(onBand([&] { return logic_->setupBandConnectInterval(); }), 1);
  EXPECT_EQ(*band_->value(BandGatt::kLEParam), BandLEParam::prepareParamsData());
}

TEST_F(BandSetupLogicTest, ReadsBatteryAndStepsWithAndWithoutNotifications) {
  band_->setRealTimeSteps(4321);
  onBand([&] {
    logic_->readRealtimeStepsWithNeedNotify(false);
    logic_->readBatteryWithNeedNotify(false);
    return 0;
  });
  EXPECT_THAT(events_->steps(), ElementsAre(4321));
  EXPECT_THAT(events_->batteries(), ElementsAre(80));

  onBand([&] {
    logic_->readRealtimeStepsWithNeedNotify(true);
    return 0;
  });
  EXPECT_THAT(events_->steps(), ElementsAre(4321, 4321));
  // The notifying read reported the current 4321 once before this; the notified bytes are 0x2710,
  // or 10000.
  ASSERT_TRUE(band_->notify(BandGatt::kRealTimeSteps, {0x10, 0x27, 0, 0}));
  platform::runFor(1);
  EXPECT_THAT(events_->steps(), ElementsAre(4321, 4321, 10000)) << "notified counts follow";
}

TEST_F(BandSetupLogicTest, ANotifyingBatteryReadReportsEachNotifiedRecordOnce) {
  auto record = [](int64_t level) {
    BandBatteryInfo b;
    b.setBatteryLevel(level);
    b.setBatteryStatus(1);
    return b.data().value();
  };
  onBand([&] {
    logic_->readBatteryWithNeedNotify(true);
    logic_->readBatteryWithNeedNotify(true);  // replaces the first subscription
    return 0;
  });
  // Each of the two calls reads and reports the level 80 once. Had the first subscription survived
  // the second call, the 55 below would appear twice.
  EXPECT_THAT(events_->batteries(), ElementsAre(80, 80));
  ASSERT_TRUE(band_->notify(BandGatt::kBattery, record(55)));
  platform::runFor(1);
  EXPECT_THAT(events_->batteries(), ElementsAre(80, 80, 55));

  // Only data values carry a record: a list of packets is no battery record.
  auto watcher = room_->notifyWatcher(BandGatt::kBattery);
  ASSERT_NE(watcher, nullptr);
  // This feeds the watcher's signal directly, without the band, because the value must hold a list
  // of packets. The record inside is well formed with level 40, so it is the kind of value, not
  // its content, that keeps it from being reported.
  watcher->receivedata().watchSignal().sendNext(BLEWatchValue(std::vector<base::Bytes>{record(40)}));
  platform::runFor(1);
  EXPECT_THAT(events_->batteries(), ElementsAre(80, 80, 55));
}

TEST_F(BandSetupLogicTest, FailedReadsReportNothingUsable) {
  spoilStep("read.RealTime", StepFault::silence);
  onBand([&] {
    logic_->readRealtimeStepsWithNeedNotify(false);
    return 0;
  });
  spoilStep("read.BatteryInfo", StepFault::shortRecord);
  onBand([&] {
    logic_->readBatteryWithNeedNotify(false);
    return 0;
  });
  // The two -1 values have different sources: the logic itself passes -1 for failed steps, while
  // for the battery it passes no record and the recorder notes that as -1.
  EXPECT_THAT(events_->steps(), ElementsAre(-1));
  EXPECT_THAT(events_->batteries(), ElementsAre(-1)) << "a 9-byte battery record is no record";
}

TEST_F(BandSetupLogicTest, ANotifyingReadWhoseWatcherFailsReportsAFailure) {
  band_->setRealTimeSteps(4321);
  spoilStep("notify.realSteps", StepFault::silence);
  onBand([&] {
    logic_->readRealtimeStepsWithNeedNotify(true);
    return 0;
  });
  // The count is not reported as soon as it is read: a single -1 arrives, with no 4321 before it.
  EXPECT_THAT(events_->steps(), ElementsAre(-1)) << "the count was read, but the chain failed";
}

TEST_F(BandSetupLogicTest, WritesSettingsTheBandTakes) {
  AlarmClockItem alarm;
  // The index is the key under which the simulated band files the alarm, checked below with
  // count(2).
  alarm.setIndex(2);
  alarm.setEnable(1);
  alarm.setYear(2026);
  alarm.setMonth(2);
  alarm.setDay(3);
  alarm.setHour(6);
  alarm.setMin(30);
  EXPECT_TRUE(onBand([&] { return logic_->writeActivityGoal(12000); }));
  EXPECT_TRUE(onBand([&] { return logic_->writeWearPosition(1); }));
  EXPECT_TRUE(onBand([&] { return logic_->writeAlarmInfo(alarm); }));
  EXPECT_TRUE(onBand([&] { return logic_->writePhoneCallNotifyWithTime(45); }));
  EXPECT_TRUE(onBand([&] { return logic_->enableBroadcastDuringConnected(true); }));
  EXPECT_TRUE(onBand([&] { return logic_->writeRealStepBase(500); }));
  EXPECT_EQ(band_->goal(), 12000);
  EXPECT_EQ(band_->alarms().count(2), 1u);
  EXPECT_EQ(band_->phoneNotifySetting(), (base::Bytes{1, 30})) << "45 s is written as 30";
  // The text is the two stored bytes in hex: 01, then 1e for 30.
  EXPECT_EQ(onBand([&] { return logic_->readPhoneCallNotifyValue(); }), "011e");
  // A negative delay is raised to 0, and a delay of 0 clears the first byte as well.
  EXPECT_TRUE(onBand([&] { return logic_->writePhoneCallNotifyWithTime(-5); }));
  EXPECT_EQ(band_->phoneNotifySetting(), (base::Bytes{0, 0}));

  spoilStep("write.setGoal", StepFault::silence);
  EXPECT_FALSE(onBand([&] { return logic_->writeActivityGoal(9000); }));
  EXPECT_EQ(band_->goal(), 12000);
  spoilStep("read.phonecallsetting", StepFault::silence);
  // A failed read gives the same text as a stored setting of {0, 0}, so the caller cannot tell
  // them apart by the value.
  EXPECT_EQ(onBand([&] { return logic_->readPhoneCallNotifyValue(); }), "0000");
}

TEST_F(BandSetupLogicTest, SettingWritesReachTheBandAsItsCommands) {
  struct Case {
    const char* what;
    std::function<bool(BandSetupLogic&)> write;
    bool ok;
    const char* characteristic;
    std::vector<std::string> received;  // what the band got on the characteristic
  };
  // The expected bytes are in hex. Wear position is 0f and the position; position 2 is still sent,
  // and the false result comes after the write. The step base is 14 and four little-endian bytes,
  // so 500, which is 0x01F4, becomes f4010000. A base of 0 is turned down before anything is
  // written.
  const Case cases[] = {
      {"wear on the neck", [](BandSetupLogic& l) { return l.writeWearPosition(1); }, true, "FF05", {"0f01"}},
      {"wear on the wrist", [](BandSetupLogic& l) { return l.writeWearPosition(0); }, true, "FF05", {"0f00"}},
      {"a third position is refused",
       [](BandSetupLogic& l) { return l.writeWearPosition(2); },
       false,
       "FF05",
       {"0f02"}},
      {"broadcast on", [](BandSetupLogic& l) { return l.enableBroadcastDuringConnected(true); }, true, "FF02", {"01"}},
      {"broadcast off",
       [](BandSetupLogic& l) { return l.enableBroadcastDuringConnected(false); },
       true,
       "FF02",
       {"00"}},
      {"step base", [](BandSetupLogic& l) { return l.writeRealStepBase(500); }, true, "FF05", {"14f4010000"}},
      {"no step base", [](BandSetupLogic& l) { return l.writeRealStepBase(0); }, false, "FF05", {}},
      {"vibrate 3 times", [](BandSetupLogic& l) { return l.vibrateBandWithCount(3); }, true, "2A06", {"ff0003000203"}},
  };
  for (const Case& c : cases) {
    // The band's log also holds the writes of connecting and of earlier cases, so only entries
    // after this count are compared.
    const size_t before = receivedWrites(*band_, c.characteristic).size();
    EXPECT_EQ(onBand([&] { return c.write(*logic_); }), c.ok) << c.what;
    platform::runFor(0.5);  // a write without response reaches the band after the link latency
    const auto all = receivedWrites(*band_, c.characteristic);
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.received)
        << c.what;
  }
}

TEST_F(BandSetupLogicTest, ThePhoneCallSettingWaitsForTheBandsVerdict) {
  struct Case {
    const char* what;
    std::optional<uint8_t> code;  // what the band sends on FF03
    bool confirmed;
  };
  const Case cases[] = {{"confirmed", 25, true}, {"refused", 26, false}, {"no answer", std::nullopt, false}};
  for (const Case& c : cases) {
    room_->resetNotify(nullptr);  // each case starts without earlier codes
    // Holds -1 while the call is still waiting, then 0 or 1. It is shared with the queued block so
    // that it stays valid even if an assertion ends the test before the block finishes.
    auto result = std::make_shared<std::atomic<int>>(-1);
    VirtualStopwatch watch;
    // This must be async: the wait blocks the band queue while the test thread goes on to send the
    // band's answer.
    BandLogicBase::bandQueue()->async([logic = logic_, result] { *result = logic->waitPhoneCallSubscribeNotify(); });
    // Gives the wait time to begin before the code is sent; these 2 seconds count in the elapsed
    // time checked below.
    platform::runFor(2);
    if (c.code) {
      ASSERT_TRUE(band_->notify(BandGatt::kNotify, {*c.code})) << c.what;
    }
    ASSERT_TRUE(runUntil([&] { return *result >= 0; }, 30)) << c.what;
    EXPECT_EQ(*result == 1, c.confirmed) << c.what;
    if (c.code) {
      EXPECT_LT(watch.elapsed(), 5) << c.what << ": the verdict ends the wait";
    } else {
      // Without an answer the wait gives up after about 10 seconds and counts as not confirmed,
      // which is why the runUntil limit of 30 leaves ample room.
      EXPECT_NEAR(watch.elapsed(), 10, 1) << c.what;
    }
  }
}

TEST_F(BandSetupLogicTest, FindBandOnlyForAConnectedBand) {
  logic_->vibrateConnectedBand();  // from the main thread: nothing waits
  platform::runFor(2);
  EXPECT_THAT(room_->actions(), Contains("write.findband"));

  // Counted before the link drops, so the final check also shows that losing the link starts no
  // action of its own.
  const size_t before = room_->actions().size();
  band_->dropLink();
  platform::runFor(2);
  logic_->vibrateConnectedBand();
  platform::runFor(2);
  EXPECT_EQ(room_->actions().size(), before) << "no connected band, nothing written";
}

TEST_F(BandSetupLogicTest, PendingSettingsAreWrittenOnceAndFailedOnesStayPending) {
  auto store = KVBandInfo::defaultBandInfo();
  // Changing the goal marks it as pending by itself, as the assertion below confirms, while the
  // flags of the other settings are set explicitly.
  store->updateGoal(15000);
  store->updateWearPosition(std::string("NECKLACE"));
  store->updateNendWriteBandWearPosition(true);
  store->addDefaultAlarmClocks();
  store->updateNendWriteBandAlarmClock(true);
  store->updatePhoneCallNotify(std::string("99"));
  store->updateNendWriteBandPhoneCallNotify(true);
  ASSERT_TRUE(store->isNendWriteBandGoal());

  spoilStep("write.wearPoint", StepFault::silence);
  // The result is true even though the wear position fails, and that failure does not stop the
  // alarms and the phone call setting from being written.
  EXPECT_TRUE(onBand([&] { return logic_->updateBandInfoIfNeed(); }));
  EXPECT_EQ(band_->goal(), 15000);
  EXPECT_FALSE(store->isNendWriteBandGoal());
  EXPECT_TRUE(store->isNendWriteBandWearPosition()) << "a failed write is tried again next time";
  EXPECT_FALSE(store->isNendWriteBandAlarmClock());
  EXPECT_FALSE(store->isNendWritePhoneCallNotify());
  EXPECT_EQ(band_->phoneNotifySetting(), (base::Bytes{1, 30}));
  // Drops the store held in memory so that the next defaultBandInfo() has to show what was saved;
  // the old pointer must be fetched anew before further use.
  KVBandInfo::resetForTesting();
  EXPECT_TRUE(KVBandInfo::defaultBandInfo()->isNendWriteBandWearPosition()) << "the flags were saved";
  EXPECT_FALSE(KVBandInfo::defaultBandInfo()->isNendWriteBandGoal());

  // A failed alarm write does not keep the alarms pending.
  store = KVBandInfo::defaultBandInfo();
  store->updateNendWriteBandAlarmClock(true);
  spoilStep("write.alarmclock", StepFault::silence);
  EXPECT_TRUE(onBand([&] { return logic_->updateBandInfoIfNeed(); }));
  EXPECT_FALSE(store->isNendWriteBandAlarmClock());
  // The wear position left pending by the first run is due again in this one; NECKLACE is position
  // 1, hence 0f01.
  EXPECT_THAT(controlWrites(), Contains(::testing::StartsWith("write FF05 0f01")));
}

TEST_F(BandSetupLogicTest, SignedOutNothingIsWritten) {
  auto store = KVBandInfo::defaultBandInfo();
  store->updateGoal(15000);
  handler()->appTokenItem()->setAppTokenTTL(-1);  // expired: signed out
  const auto before = controlWrites();
  // Being signed out is not reported as a failure: the result is true, and the goal keeps its flag
  // so that a later run can still write it.
  EXPECT_TRUE(onBand([&] { return logic_->updateBandInfoIfNeed(); }));
  EXPECT_EQ(controlWrites(), before);
  EXPECT_TRUE(store->isNendWriteBandGoal());
}

}  // namespace
}  // namespace tarlin::test
