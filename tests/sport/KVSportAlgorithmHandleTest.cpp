// The algorithm bridge over a real engine: the glue's step fusion and fix
// handling, the bridge's points, revised lists, splits and baselines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "SportStoreFixture.h"
#include "base/Format.h"
#include "sport/KVSportAlgorithmHandle.h"
#include "sport/algorithm/sensor_algo_engine.h"
#include "sport/algorithm/sensor_algo_log.h"
#include "support/CallRecorder.h"
#include "support/TestSupport.h"

namespace {

// The start of the run in seconds. Tests add offsets to it for the time of each input, and its
// whole value doubles as the track id.
constexpr double kT0 = 1772409600.0;

// A sink that drops the engine's log text. The sink is set through a free function and outlives an
// engine, so whoever installs it puts nullptr back afterwards.
void silence(std::string_view) {}

// Altitude, speed and course are constant, so fixes differ in time, place and horizontal accuracy
// alone.
platform::location::Location fixAt(double t, double latitude, double longitude, double accuracy = 5) {
  platform::location::Location l;
  l.coordinate = {latitude, longitude};
  l.altitude = 12;
  l.horizontalAccuracy = accuracy;
  l.verticalAccuracy = 3;
  l.speed = 3;
  l.course = 0;
  l.timestamp = base::Date{t};
  return l;
}

// 181 lies outside the range of both latitude and longitude, which marks a fix that has a time but
// no position.
platform::location::Location lostAt(double t) { return fixAt(t, 181, 181, 0); }

// Records every callback as one line, in order.
class RecordingDelegate : public KVSportAlgorithmHandleDelegate, public tarlin::test::CallRecorder {
 public:
  // Keeps a copy of the point and of the latest recovery item beside the text line. The recovery
  // test later starts a second handle from that copy.
  void kvSportAlgorithmDidProcessItemRecoveryItemIsLose(KVSportAlgorithmHandle&, const KVSportActivityDataItem& item,
                                                        const KVSportActivityRecoveryItem& recovery,
                                                        bool isLose) override {
    points.push_back(item);
    lastRecovery = recovery;
    add(base::stringWithFormat("point %lld lose %d", item.index(), isLose ? 1 : 0));
  }
  // The recovery item is a pointer because a report may come without statistics. Its presence is
  // recorded as stats 1 or 0, and the list kept is that of the latest report.
  void kvSportAlgorithmOptimizedDataItemsRecoveryItemState(KVSportAlgorithmHandle&,
                                                           const std::vector<KVSportActivityDataItem>& items,
                                                           const KVSportActivityRecoveryItem* recovery,
                                                           uint64_t state) override {
    add(base::stringWithFormat("revised %zu stats %d state %llu", items.size(), recovery ? 1 : 0, state));
    revised = items;
  }
  // Each row holds number, time, cadence, heart rate and own time, in that order. The time counts
  // from the start of the run; own is the part spent in this split, and is 0 for the first.
  void kvSportAlgorithmDidReachkilometerTimeCostStepSpeedAvgHeartRateLastKilometerTimeConst(
      KVSportAlgorithmHandle&, int64_t km, int64_t time, int64_t cadence, int64_t heartRate, int64_t own) override {
    kilometres.push_back({km, time, cadence, heartRate, own});
    add(base::stringWithFormat("km %lld", km));
  }
  // Miles use the same row layout but are counted separately from the kilometres.
  void kvSportAlgorithmDidReachMileTimeCostStepSpeedAvgHeartRateLastMileTimeConst(KVSportAlgorithmHandle&, int64_t mile,
                                                                                  int64_t time, int64_t cadence,
                                                                                  int64_t heartRate,
                                                                                  int64_t own) override {
    miles.push_back({mile, time, cadence, heartRate, own});
    add(base::stringWithFormat("mile %lld", mile));
  }

  std::vector<KVSportActivityDataItem> points;
  std::vector<KVSportActivityDataItem> revised;
  KVSportActivityRecoveryItem lastRecovery;
  std::vector<std::vector<int64_t>> kilometres, miles;
};

class AlgorithmHandleTest : public sporttest::SportStoreTest {
 protected:
  // The base fixture is set up first. The handle then gets its delegate, the runner's data and the
  // track id before a test starts the algorithm.
  void SetUp() override {
    SportStoreTest::SetUp();
    sensor_algo_setLogSink(silence);
    handle.setDelegate(delegate);
    handle.setPersonInfoWithAgeSexHeightWeight(30, 1, 175, 70);
    handle.setTrackId(static_cast<int64_t>(kT0));
  }
  // The engine's sink is restored before the base fixture is taken down, in the reverse order of
  // SetUp.
  void TearDown() override {
    sensor_algo_setLogSink(nullptr);
    SportStoreTest::TearDown();
  }

  // A fix a second, 3 m north each, from `from` to `to` seconds after the
  // start, with 3 phone steps a second.
  void runNorth(int from, int to) {
    // The end is exclusive: runNorth(1, 400) feeds seconds 1 to 399. Dividing metres by 111320
    // turns them into degrees of latitude. Phone steps start from 1000, which is why the tests
    // first send 1000 as the baseline; the band's count stays 0.
    for (int s = from; s < to; ++s) {
      const double t = kT0 + s;
      handle.recevieOriginLocationRealSensorStepDeviceStep(fixAt(t, 30.0 + s * 3.0 / 111320.0, 120.0), 1000 + 3 * s, 0);
    }
  }

  // Declared before the handle, so it is destroyed after it.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  KVSportAlgorithmHandle handle;
};

TEST(SportGlue, FusesPhoneAndBandDeltasByTheirWholeRatio) {
  // The ratio is the phone's delta divided by the band's in whole numbers. 90/100 gives 0 and adds
  // the band's 100; 250/100 gives 2 and adds 200; 300/100 gives 3 and falls back to 100. A phone
  // count that went back, -5/100, also gives 0.
  struct Case {
    int32_t phoneDelta, bandDelta, added;
  };
  // Ratio 0 and 3+ take the band's delta, 1 the phone's, 2 twice the band's;
  // a band delta of 0 counts as ratio 1.
  const Case cases[] = {{90, 100, 100}, {150, 100, 150}, {250, 100, 200}, {300, 100, 100}, {40, 0, 40}, {-5, 100, 100}};
  sensor_algo_setLogSink(silence);
  for (const Case& c : cases) {
    // A fresh engine for each case keeps one case's totals out of the next.
    SportAlgoEngine engine;
    engine.api_initialize();
    // The first input gives both counters a starting value, 1000 and 500. The next call moves each
    // by the case's delta.
    engine.api_receiveSensorAndDeviceStep(0, 1000, 500, 2);
    const int32_t before = engine.api_getReceivedStep();
    engine.api_receiveSensorAndDeviceStep(0, 1000 + c.phoneDelta, 500 + c.bandDelta, 2);
    // Checking the growth makes the result independent of what the first input left in the total.
    EXPECT_EQ(engine.api_getReceivedStep() - before, c.added) << c.phoneDelta << "/" << c.bandDelta;
  }
  sensor_algo_setLogSink(nullptr);
}

TEST(SportGlue, SingleSourceTypesAndUnknownTypes) {
  sensor_algo_setLogSink(silence);
  SportAlgoEngine engine;
  engine.api_initialize();
  // The last argument selects the source: 0 takes the phone's total, 1 the band's and 2 fuses
  // both. With a single source the total replaces the old one, so 7 is followed by 9, not 16.
  engine.api_receiveSensorAndDeviceStep(0, 7, 9, 0);
  EXPECT_EQ(engine.api_getReceivedStep(), 7);
  engine.api_receiveSensorAndDeviceStep(0, 7, 9, 1);
  EXPECT_EQ(engine.api_getReceivedStep(), 9);
  // An unknown type leaves the total as it was, although both counters moved.
  engine.api_receiveSensorAndDeviceStep(0, 70, 90, 5);
  EXPECT_EQ(engine.api_getReceivedStep(), 9);
  // Fused without band steps: the phone's total as it is.
  engine.api_receiveSensorAndDeviceStep(0, 33, 0, 2);
  EXPECT_EQ(engine.api_getReceivedStep(), 33);
  engine.api_initialize();
  EXPECT_EQ(engine.api_getReceivedStep(), 0);
  sensor_algo_setLogSink(nullptr);
}

TEST_F(AlgorithmHandleTest, LostSignalFixWithStepsMakesALostPointAndSouthWestFixesAreValid) {
  handle.startOptimizeAlgorithmWithTime(kT0);
  // This sets the step baseline to 100. The compensation checked below is counted from it.
  handle.receiveSensorStepDeviceStepTimestamp(100, 0, kT0);
  handle.recevieOriginLocationRealSensorStepDeviceStep(fixAt(kT0 + 1, -33.9, -70.6), 100, 0);
  ASSERT_EQ(delegate->points.size(), 1u);
  EXPECT_EQ(delegate->last(), "point 0 lose 0");
  EXPECT_DOUBLE_EQ(delegate->points[0].latitude(), -33.9);

  // The signal is gone but 30 steps were taken since the last fix, 130 - 100. The steps still
  // yield a point, flagged as lost, and are added to the compensated steps.
  handle.recevieOriginLocationRealSensorStepDeviceStep(lostAt(kT0 + 6), 130, 0);
  ASSERT_EQ(delegate->points.size(), 2u);
  EXPECT_EQ(delegate->last(), "point 1 lose 1");
  // The lost point keeps the impossible coordinate, so it can be told apart from a measured one.
  EXPECT_EQ(delegate->points[1].latitude(), 181);
  EXPECT_EQ(delegate->lastRecovery.mTotalCompensateStep, 30);
  // The handle's index is the next one to hand out: points 0 and 1 exist, so it is 2.
  EXPECT_EQ(handle.index(), 2u);
}

TEST_F(AlgorithmHandleTest, NaNFixIsLostSignalAndBackwardsFixMakesNothing) {
  handle.startOptimizeAlgorithmWithTime(kT0);
  handle.receiveSensorStepDeviceStepTimestamp(100, 0, kT0);
  handle.recevieOriginLocationRealSensorStepDeviceStep(fixAt(kT0 + 1, 30, 120), 100, 0);
  // A NaN fails ordinary range comparisons, so it needs handling of its own to end up as lost
  // signal like 181 does.
  handle.recevieOriginLocationRealSensorStepDeviceStep(fixAt(kT0 + 4, std::numeric_limits<double>::quiet_NaN(), 120),
                                                       120, 0);
  ASSERT_EQ(delegate->points.size(), 2u);
  EXPECT_EQ(delegate->last(), "point 1 lose 1");
  const size_t before = delegate->size();
  // The last input was at second 4 and this one is at second 2. It must cause no callback of any
  // kind, even though it has a valid position and 20 more steps.
  handle.recevieOriginLocationRealSensorStepDeviceStep(fixAt(kT0 + 2, 30.001, 120), 140, 0);
  EXPECT_EQ(delegate->size(), before);
}

TEST_F(AlgorithmHandleTest, PauseAlwaysReportsStopOnlyWithPointsAndStepsDuringPauseDoNotCount) {
  handle.startOptimizeAlgorithmWithTime(kT0);
  handle.pauseOptimizeAlgorithmWithTime(kT0 + 1);
  // A pause reports even with no points: an empty list, with statistics, and state 1.
  EXPECT_EQ(delegate->calls(), (std::vector<std::string>{"revised 0 stats 1 state 1"}));
  handle.stopOptimizeAlgorithmWithTime(kT0 + 2);
  // The stop had no points to report, so the pause's line is still the only one.
  EXPECT_EQ(delegate->size(), 1u);

  // A second handle starts with fresh baselines, unaffected by the run just stopped.
  KVSportAlgorithmHandle second;
  second.setDelegate(delegate);
  second.startOptimizeAlgorithmWithTime(kT0);
  second.receiveSensorStepDeviceStepTimestamp(100, 0, kT0);
  second.receiveSensorStepDeviceStepTimestamp(160, 0, kT0 + 20);
  // 160 - 100: the engine receives steps relative to the baseline, not the phone's raw total.
  EXPECT_EQ(second.engine().api_getReceivedStep(), 60);
  second.pauseOptimizeAlgorithmWithTime(kT0 + 21);
  // The pause sets the baseline to 0, which makes the first input after the resume set a new one.
  EXPECT_EQ(second.begainSensorStep(), 0);
  second.resumeOptimizeAlgorithmWithTime(kT0 + 60);
  // 500 steps were taken while paused: the first input re-bases.
  second.receiveSensorStepDeviceStepTimestamp(660, 0, kT0 + 60);
  EXPECT_EQ(second.begainSensorStep(), 660);
  second.receiveSensorStepDeviceStepTimestamp(670, 0, kT0 + 61);
  // Counted from the new baseline, 670 - 660 gives 10. Against the old one of 100 the steps taken
  // during the pause would have been included.
  EXPECT_EQ(second.engine().api_getReceivedStep(), 10);
}

TEST_F(AlgorithmHandleTest, WholeRunReportsPointsInOrderWithSplitsAndSmoothing) {
  handle.startOptimizeAlgorithmWithTime(kT0);
  handle.receiveSensorStepDeviceStepTimestamp(1000, 0, kT0);
  // Heart rates are all sent ahead of the fixes, at a constant 140, so the average of a split has
  // to be exactly 140.
  for (int s = 1; s < 700; ++s) handle.receiveHeartRateCurrentTimeIsPase(140, kT0 + s, false);
  runNorth(1, 700);

  // Fixes 3 m apart: every other one is too close to be a point.
  ASSERT_GT(delegate->points.size(), 300u);
  // Indexes run from 0 without gaps, also across fixes that gave no point. The store finds its
  // rows by these indexes.
  for (size_t i = 0; i < delegate->points.size(); ++i) {
    EXPECT_EQ(delegate->points[i].index(), static_cast<int64_t>(i));
    EXPECT_EQ(delegate->points[i].trackId(), static_cast<int64_t>(kT0));
  }
  // The step length keeps its fraction.
  const double stepLength = delegate->points.back().stepLength();
  EXPECT_GT(stepLength, 0.5);
  EXPECT_NE(stepLength, std::floor(stepLength));

  // 698 intervals of 3 m make about 2094 m: past two kilometres and one mile, and short of the
  // third kilometre and the second mile.
  ASSERT_EQ(delegate->kilometres.size(), 2u);
  EXPECT_EQ(delegate->kilometres[0][0], 1);
  EXPECT_EQ(delegate->kilometres[0][4], 0);
  EXPECT_EQ(delegate->kilometres[1][0], 2);
  // The second split's own time is its time from the start minus the first one's.
  EXPECT_EQ(delegate->kilometres[1][4], delegate->kilometres[1][1] - delegate->kilometres[0][1]);
  EXPECT_EQ(delegate->kilometres[0][3], 140);
  // 1000 m at 3 m a second take about 333 s. The margin allows for distances being counted from
  // point to point.
  EXPECT_NEAR(static_cast<double>(delegate->kilometres[0][1]), 333, 15);
  EXPECT_EQ(delegate->miles.size(), 1u);

  // A smoothed window: its revised list follows the point that closed it.
  int smoothed = 0;
  for (size_t i = 1; i < delegate->size(); ++i) {
    if (delegate->calls()[i].rfind("revised", 0) == 0) {
      // The revised list grows by 10 with each window, 10, 20, 30, and stays at 100 from the tenth
      // on.
      const size_t held = std::min<size_t>(10 * (smoothed + 1), 100);
      EXPECT_EQ(delegate->calls()[i], base::stringWithFormat("revised %zu stats 1 state 0", held));
      EXPECT_EQ(delegate->calls()[i - 1].rfind("point", 0), 0u);
      ++smoothed;
    }
  }
  EXPECT_GT(smoothed, 5);
  // The first revised item has timestamp 0 although its point had a real time.
  EXPECT_EQ(delegate->revised.front().timestamp(), 0);

  handle.stopOptimizeAlgorithmWithTime(kT0 + 700);
  // The stop sends the final list without statistics, so the delegate gets a null recovery item,
  // with state 2.
  EXPECT_EQ(delegate->last(), "revised 100 stats 0 state 2");
  // Stopping resets the numbering and the current kilometre for the next run, while the pace text
  // can still be read.
  EXPECT_EQ(handle.index(), 0u);
  EXPECT_EQ(handle.currentKilometer(), 1);
  // Two completed kilometres and the one in progress closed at stop.
  const std::string kilo = handle.kiloPaceString();
  EXPECT_EQ(std::count(kilo.begin(), kilo.end(), ';'), 2) << kilo;
  // Kilometre 2 must not open the text but follow another entry's semicolon.
  EXPECT_EQ(kilo.rfind("2,", 0), std::string::npos);
  EXPECT_NE(kilo.find(";2,"), std::string::npos);
}

TEST_F(AlgorithmHandleTest, RecoveryContinuesNumberingSplitsAndBaselines) {
  handle.startOptimizeAlgorithmWithTime(kT0);
  handle.receiveSensorStepDeviceStepTimestamp(1000, 0, kT0);
  // About 1194 m, so one kilometre is complete and the second is under way when the restart comes.
  runNorth(1, 400);
  ASSERT_EQ(delegate->kilometres.size(), 1u);
  KVSportActivityRecoveryItem saved = delegate->lastRecovery;
  const int64_t lastIndex = delegate->points.back().index();
  EXPECT_EQ(saved.begainSensorStep, 1000);

  // A new process: a new handle continues from the saved statistics.
  auto after = std::make_shared<RecordingDelegate>();
  KVSportAlgorithmHandle restarted;
  restarted.setDelegate(after);
  restarted.setTrackId(static_cast<int64_t>(kT0));
  // The clock is moved to the moment of the restart before the recovery runs.
  tarlin::test::virtualClock().setNow(base::Date{kT0 + 400});
  restarted.recoveryFromTrackStatisticsLastIndex(saved, lastIndex);
  // Numbering goes on after the last stored point. Starting at 0 again would overwrite the rows of
  // the run's beginning.
  EXPECT_EQ(restarted.index(), static_cast<uint32_t>(lastIndex + 1));
  EXPECT_EQ(restarted.begainSensorStep(), 1000);
  EXPECT_EQ(restarted.currentKilometer(), 2);
  EXPECT_NEAR(restarted.getRecoveryItem().mTotalDistance, saved.mTotalDistance, 0.01);
  // The first kilometre came back from the file and is written again.
  EXPECT_EQ(restarted.kiloPaceString(), handle.kiloPaceString());
  EXPECT_TRUE(std::filesystem::exists(restarted.kiloMeterInfoHandle().cachePath()));

  // The same line north, continued after the restart. It ends near 2274 m, so the new handle
  // reports kilometre 2 once and does not repeat kilometre 1.
  for (int s = 401; s < 760; ++s) {
    const double t = kT0 + s;
    restarted.recevieOriginLocationRealSensorStepDeviceStep(fixAt(t, 30.0 + s * 3.0 / 111320.0, 120.0), 1000 + 3 * s,
                                                            0);
  }
  ASSERT_FALSE(after->points.empty());
  EXPECT_EQ(after->points.front().index(), lastIndex + 1);
  ASSERT_EQ(after->kilometres.size(), 1u);
  EXPECT_EQ(after->kilometres[0][0], 2);
}

TEST_F(AlgorithmHandleTest, AccelerometerSamplesAreClampedAndNaNDropped) {
  handle.startOptimizeAlgorithmWithTime(kT0);
  handle.reciveAccXYZ(0.5, -40.0, 1.0);
  handle.reciveAccXYZ(std::nan(""), 0, 0);
  // Only the first sample reached the pedometer, clamped to 16 bits.
  const PedometerAccInput* input = handle.engine().pedometer_getAccInput();
  EXPECT_EQ(input->x, 512);
  EXPECT_EQ(input->y, -32768);
  EXPECT_EQ(input->z, 1024);
}

}  // namespace
