/*
 * Feeds made-up GPS fixes into the run algorithm and checks its result codes, the smoothed track
 * and the running totals. Fixes go through one input record: a helper fills it, calls the engine
 * and then copies time, step and validity into the last-fix fields, which the next call is
 * compared with. The engine filters the fixes, keeps accepted points in a ring that it smooths at
 * every tenth one, and updates distance, time, calories and splits in a statistics record. Other
 * tests call the split, copy, conversion and distance functions directly, without an engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sport/algorithm/detail/gps_statistics.h"
#include "sport/algorithm/sensor_algo_gps.h"
#include "sport/algorithm/sensor_algo_engine.h"
#include "sport/algorithm/sensor_algo_log.h"
#include "sport/algorithm/sensor_algo_numerics.h"

namespace {

// The log sink is a plain function without a context argument, so the running test's line buffer
// is reached through this global. It is null between these tests, and captureLine then drops the
// line.
std::vector<std::string>* gLines = nullptr;

void captureLine(std::string_view line) {
  if (gLines != nullptr) gLines->emplace_back(line);
}

// Santiago: south and west of the origin and below sea level here, so every
// coordinate is negative.
constexpr double kLatitude = -33.45;
constexpr double kLongitude = -70.66;
constexpr double kAltitude = -5.0;
constexpr uint64_t kStart = 1'500'000'000'000ull;

// Takes the scale from the geodesic itself instead of a fixed constant: 0.001 degrees are about
// 111 m here, so one metre is about 0.000009 degrees.
double degreesPerMetreNorth() { return 0.001 / vincentyDistance(kLatitude, kLongitude, kLatitude + 0.001, kLongitude); }

// The defaults describe a good fix: accuracy 5 lies under the limit of 35 set in SetUp. The step
// field is a running count, not the steps since the last fix.
struct Fix {
  uint64_t time;
  double north;  // metres north of the start
  float accuracy = 5;
  int32_t step = 0;
  double east = 0;
};

// Plays the run glue: fills the fix record, calls the algorithm and keeps the
// last-fix fields up to date after every call that did not return 11.
class GpsTrackTest : public ::testing::Test {
 protected:
  // The buffer is set before the sink so that messages from the calls below are kept; one test
  // reads the first of them. The accuracy limit follows gps_init, as in the tests that initialise
  // again.
  void SetUp() override {
    gLines = &lines_;
    sensor_algo_setLogSink(&captureLine);
    engine_.person_resetPersonInfo();
    *engine_.gps_getFixInput() = GpsFixInput{};
    engine_.gps_init();
    engine_.gps_setMaxAccuracy(35);
  }
  void TearDown() override {
    engine_.gps_init();
    sensor_algo_setLogSink(nullptr);
    gLines = nullptr;
  }

  static double latitudeAt(double north) { return kLatitude + north * degreesPerMetreNorth(); }
  // Degrees of longitude shrink with the cosine of the latitude: at -33.45 that is about 0.834, so
  // a metre east takes about 1.2 times the degrees of a metre north.
  static double longitudeAt(double east) {
    return kLongitude + east * degreesPerMetreNorth() / std::cos(kLatitude * M_PI / 180);
  }

  int feedRaw(uint64_t time, double latitude, double longitude, double altitude, float accuracy, int32_t step) {
    GpsFixInput* in = engine_.gps_getFixInput();
    in->time = time;
    in->latitude = latitude;
    in->longitude = longitude;
    in->altitude = altitude;
    in->accuracy = accuracy;
    in->invalid = 0;
    in->step = step;
    const int result = engine_.gps_receiveSample();
    remember(result);
    return result;
  }

  int feed(const Fix& f) {
    return feedRaw(f.time, latitudeAt(f.north), longitudeAt(f.east), kAltitude, f.accuracy, f.step);
  }

  // A fix that only marks lost signal.
  int lost(uint64_t time, int32_t step) {
    GpsFixInput* in = engine_.gps_getFixInput();
    in->time = time;
    // 181 lies outside both coordinate ranges, and the invalid mark is set as well. Such a fix
    // goes to gps_compensateDistance, which works from the step count, instead of
    // gps_receiveSample.
    in->latitude = 181;
    in->longitude = 181;
    in->invalid = 1;
    in->step = step;
    const int result = engine_.gps_compensateDistance();
    remember(result);
    return result;
  }

  // A fix that goes back in time leaves the last-fix fields alone, so later ones are still
  // compared with the newest time. Ignored fixes do move them: after a refused fix at 8000, one at
  // 7500 counts as backwards.
  void remember(int result) {
    GpsFixInput* in = engine_.gps_getFixInput();
    if (result == kGpsSampleTimeBackwards) return;
    in->lastTime = in->time;
    in->lastStep = in->step;
    in->lastInvalid = in->invalid;
  }

  // Index -1 ends the list, but a full ring need not hold that mark, so the ring size is tested
  // first and bounds the loop.
  int heldPoints() {
    const GpsSample* list = engine_.gps_getRevisedLocationList(kGpsSampleSmoothed);
    int n = 0;
    while (n < kGpsRingSize && list[n].index != -1) ++n;
    return n;
  }

  SportAlgoEngine engine_;
  std::vector<std::string> lines_;
};

TEST_F(GpsTrackTest, ResultCodesFollowTheFixSequence) {
  engine_.gps_start(kGpsStartNew, kStart);
  struct Step {
    Fix fix;
    int expected;
    const char* why;
  };
  const double nan = std::nan("");
  // Accuracy is probed on both sides of the limit of 35 (35.0 passes, 35.5 does not), and at the
  // lower end 0 passes while -1 does not. The fix at 60 m would need 50 m/s; the one after it is
  // judged from the point at 10 m, so 10 m in two seconds is accepted.
  const Step steps[] = {
      {{kStart + 1000, 0}, kGpsSampleFirstPoint, "first fix of the segment"},
      {{kStart + 2000, 0}, kGpsSampleTooClose, "same place as the saved point"},
      {{kStart + 3000, 0}, kGpsSampleIgnored, "duplicate of the last unsaved fix"},
      {{kStart + 4000, 4.9}, kGpsSampleTooClose, "4.9 m away"},
      {{kStart + 5000, 10}, kGpsSampleSaved, "10 m away, the first accepted fix"},
      {{kStart + 6000, 60}, kGpsSampleIgnored, "50 m in one second"},
      {{kStart + 7000, 20, 35.0f}, kGpsSampleSaved, "accuracy equal to the limit"},
      {{kStart + 8000, 27, 35.5f}, kGpsSampleIgnored, "accuracy above the limit"},
      {{kStart + 7500, 30}, kGpsSampleTimeBackwards, "earlier than the last fix"},
      {{kStart + 9000, nan}, kGpsSampleIgnored, "not a number"},
      {{kStart + 10000, 30, -1.0f}, kGpsSampleIgnored, "negative accuracy marks an invalid fix"},
      {{kStart + 11000, 30, 0.0f}, kGpsSampleSaved, "accuracy 0"},
  };
  for (const Step& s : steps) EXPECT_EQ(feed(s.fix), s.expected) << s.why;
  // Four fixes were saved so far, the first point included. The loop adds five more, so the fix
  // after it is the tenth and triggers smoothing.
  int saved = 4;
  for (int i = 1; saved < 9; ++i, ++saved) {
    EXPECT_EQ(feed({kStart + 11000 + 2000 * static_cast<uint64_t>(i), 30.0 + 8 * i}), kGpsSampleSaved);
  }
  EXPECT_EQ(feed({kStart + 25000, 30.0 + 8 * 7}), kGpsSampleSmoothed) << "the tenth saved point";
  // Basal rate of the default person (male, 25 years, 66 kg, 169 cm).
  EXPECT_EQ(lines_.front(), "calorie_setBasicCaloriesPerSecond() bc:0.018475,\n");
  bool loggedBackwards = false;
  for (const std::string& line : lines_) {
    loggedBackwards |= line == "gps_receiveSample(OUT-BUG) crTm:1500000007500 is smaller than lsTm:1500000008000\n";
  }
  EXPECT_TRUE(loggedBackwards);
}

// Two gates keep a fix: under 30 m/s from the last accepted one, and no more
// than 25 m/s faster than the speed accepted before. A fix below the speed
// limit can still be a jump.
TEST_F(GpsTrackTest, TheOutlierGateRefusesJumpsInSpeedBelowTheSpeedLimit) {
  engine_.gps_start(kGpsStartNew, kStart);
  struct Step {
    Fix fix;
    int expected;
    const char* why;
  };
  // Refused fixes are no reference for the next speed. The one at 34.5 m means 28.5 m/s after 3
  // m/s, a rise of 25.5; the next, at 34 m, covers 28 m from the point at 6 m in two seconds,
  // which is 14 m/s.
  const Step steps[] = {
      {{kStart + 1000, 0}, kGpsSampleFirstPoint, "first fix"},
      {{kStart + 3000, 6}, kGpsSampleSaved, "3 m/s"},
      {{kStart + 4000, 34.5}, kGpsSampleIgnored, "28.5 m/s: under the limit, 25.5 m/s faster"},
      {{kStart + 5000, 34}, kGpsSampleSaved, "14 m/s since the last accepted fix, 11 m/s faster"},
      {{kStart + 6000, 63.5}, kGpsSampleSaved, "29.5 m/s, 15.5 m/s faster"},
      {{kStart + 7000, 94}, kGpsSampleIgnored, "30.5 m/s: over the limit"},
      {{kStart + 8000, 83}, kGpsSampleSaved, "9.75 m/s"},
      {{kStart + 9000, 117}, kGpsSampleIgnored, "34 m/s: over both"},
  };
  for (const Step& s : steps) EXPECT_EQ(feed(s.fix), s.expected) << s.why;
}

TEST_F(GpsTrackTest, EveryTenthSavedPointSmoothsAndTheFullRingDropsItsOldestWindow) {
  engine_.gps_start(kGpsStartNew, kStart);
  for (int i = 0; i < 101; ++i) {
    const int result = feed({kStart + 2000 * static_cast<uint64_t>(i + 1), 8.0 * i, 5, 3 * i});
    const int saved = i + 1;
    const int expected = saved == 1 ? kGpsSampleFirstPoint : saved % 10 == 0 ? kGpsSampleSmoothed : kGpsSampleSaved;
    ASSERT_EQ(result, expected) << saved;
  }
  // When the 101st point arrives the ten oldest go: 101 - 10 = 91 remain and the list begins at
  // index 10. The run-wide count still includes the dropped points.
  EXPECT_EQ(heldPoints(), 91);
  EXPECT_EQ(engine_.gps_getRevisedLocationList(kGpsSampleSmoothed)[0].index, 10);
  EXPECT_EQ(engine_.gps_getTrackStatistics()->mCurGloIndex, 101);
}

TEST_F(GpsTrackTest, SmoothingMovesTheTrackButNotItsFirstOrNewestPoint) {
  engine_.gps_start(kGpsStartNew, kStart);
  std::vector<double> longitudes;
  for (int i = 0; i < 10; ++i) {
    // Neighbours lie 12 m apart across the path and 10 m along it, so a raw leg is about 15.6 m
    // and the nine together about 140.6 m. Smoothing has to take out more than 20 m of that.
    const double zigzag = (i % 2 == 0) ? 6.0 : -6.0;
    longitudes.push_back(longitudeAt(zigzag));
    feed({kStart + 2000 * static_cast<uint64_t>(i + 1), 10.0 * i, 5, 0, zigzag});
  }
  ASSERT_EQ(heldPoints(), 10);
  const GpsSample* points = engine_.gps_getRevisedLocationList(kGpsSampleSmoothed);
  EXPECT_EQ(points[0].longitude, longitudes[0]) << "the first point of a segment stays where it was measured";
  EXPECT_EQ(points[9].longitude, longitudes[9]) << "the newest point is shown as received";
  int moved = 0;
  for (int i = 1; i < 9; ++i) moved += points[i].longitude != longitudes[static_cast<size_t>(i)] ? 1 : 0;
  EXPECT_EQ(moved, 8);
  // The smoothed zigzag is shorter than the raw one.
  EXPECT_LT(engine_.gps_getTrackStatistics()->mTotalDistanceFallBack, 9 * std::hypot(10.0, 12.0) - 20);
}

TEST_F(GpsTrackTest, ResumeTakesItsFirstFixAsAReferenceAndNumbersPointsRunWide) {
  engine_.gps_start(kGpsStartNew, kStart);
  for (int i = 0; i < 5; ++i) feed({kStart + 2000 * static_cast<uint64_t>(i + 1), 8.0 * i});
  engine_.gps_stop(kStart + 12000);
  engine_.gps_start(kGpsStartResume, kStart + 60000);
  // The jump from 32 m to 200 m fell into the pause, so this fix is only a reference, and the way
  // from 200 to 208 m is not counted either. Only 208 to 216 m adds to the 32 m of the first
  // segment.
  EXPECT_EQ(feed({kStart + 61000, 200}), kGpsSampleIgnored);
  EXPECT_EQ(feed({kStart + 63000, 208}), kGpsSampleFirstPoint);
  // The result code selects the list: with the first-point code it holds just the new point,
  // closed by -1, and with the too-close code it is empty. The new point has index 5 because the
  // first segment used 0 to 4.
  const GpsSample* revised = engine_.gps_getRevisedLocationList(kGpsSampleFirstPoint);
  EXPECT_EQ(revised[0].index, 5);
  EXPECT_NEAR(revised[0].latitude, latitudeAt(208), 1e-12);
  EXPECT_EQ(revised[0].time, 0u);
  EXPECT_EQ(revised[1].index, -1);
  EXPECT_EQ(engine_.gps_getRevisedLocationList(kGpsSampleTooClose)[0].index, -1);
  EXPECT_EQ(feed({kStart + 65000, 216}), kGpsSampleSaved);
  const TrackStatistics* st = engine_.gps_getTrackStatistics();
  EXPECT_EQ(st->mLastPauseSampleCount, 5);
  // The gap between the segments (the pause) is not run time and not distance.
  EXPECT_EQ(st->mTotalTime, 12000u + 5000u);
  EXPECT_NEAR(st->mTotalDistance, 32 + 8, 0.05);
}

TEST_F(GpsTrackTest, PausesBeforeAnyFixCountTheTimeSinceTheSegmentStarted) {
  // Time runs from start to stop even without a fix: 5000 ms in the first segment, then 2000 ms
  // from 10000 to 12000, giving 7000. The five seconds between pause and resume are not counted.
  engine_.gps_start(kGpsStartNew, kStart);
  engine_.gps_stop(kStart + 5000);
  EXPECT_EQ(engine_.gps_getTrackStatistics()->mTotalTime, 5000u);
  engine_.gps_stop(kStart + 9000);
  EXPECT_EQ(engine_.gps_getTrackStatistics()->mTotalTime, 5000u) << "a second stop has no effect";
  engine_.gps_start(kGpsStartResume, kStart + 10000);
  engine_.gps_stop(kStart + 12000);
  EXPECT_EQ(engine_.gps_getTrackStatistics()->mTotalTime, 7000u);
}

TEST_F(GpsTrackTest, PublishedDistanceNeverShrinksWhenSmoothingShortensTheTrack) {
  engine_.gps_start(kGpsStartNew, kStart);
  float published = 0;
  // These flags prove that the case came up at all; without them the loop would also pass on a
  // track that smoothing never shortened.
  bool shrankUnderneath = false;
  bool timeFrozen = false;
  uint64_t lastTime = 0;
  for (int i = 0; i < 200; ++i) {
    const double zigzag = (i % 2 == 0) ? 7.0 : -7.0;  // GPS noise across the path
    feed({kStart + 2000 * static_cast<uint64_t>(i + 1), 6.0 * i, 5, 2 * i, zigzag});
    const TrackStatistics* st = engine_.gps_getTrackStatistics();
    ASSERT_GE(st->mTotalDistance, published) << i;
    // The fallback distance follows the smoothed track and can drop, while the published total
    // holds its value until the other catches up. During such a stretch the total time stands
    // still at least once as well.
    if (st->mTotalDistanceFallBack < st->mTotalDistance) {
      shrankUnderneath = true;
      timeFrozen |= st->mTotalTime == lastTime;
    }
    published = st->mTotalDistance;
    lastTime = st->mTotalTime;
  }
  EXPECT_TRUE(shrankUnderneath);
  EXPECT_TRUE(timeFrozen);
  EXPECT_LT(published, 199 * std::hypot(6.0, 14.0)) << "smoothing takes out most of the zigzag";
}

TEST_F(GpsTrackTest, StraightRunMeasuresDistanceTimeStepsAndRealtimeValues) {
  engine_.gps_start(kGpsStartNew, kStart);
  // 3 m/s for 300 s with 2.5 steps a second.
  for (int i = 0; i <= 150; ++i) feed({kStart + 2000 * static_cast<uint64_t>(i), 6.0 * i, 5, 5 * i});
  const TrackStatistics* st = engine_.gps_getTrackStatistics();
  EXPECT_NEAR(st->mTotalDistance, 900, 1.0);
  EXPECT_EQ(st->mTotalTime, 300000u);
  EXPECT_EQ(st->mTotalValidStep, 750);
  EXPECT_EQ(st->mTotalStep, 750);
  // The averages follow from the totals: 900 m in 300 s is 3 m/s or 0.333 s per metre, 750 steps
  // in 300 s are 2.5 per second, and 900 m over 750 steps is 1.2 m.
  EXPECT_NEAR(st->mTotalSpeed, 3.0, 0.01);
  EXPECT_NEAR(st->mTotalPace, 1 / 3.0, 0.001);
  EXPECT_NEAR(st->mTotalStepSpeed, 2.5, 0.01);
  EXPECT_NEAR(st->mTotalStepLength, 1.2, 0.01);
  EXPECT_NEAR(st->mRealtimeSpeed, 3.0, 0.05);
  EXPECT_NEAR(st->mRealtimePace, 1 / 3.0, 0.01);
  EXPECT_NEAR(st->mRealtimeStepSpeed, 2.5, 0.01);
  EXPECT_EQ(st->mCurSubStartTimetamp, kStart);
  EXPECT_EQ(st->mCurTimestamp, kStart + 300000);
  // Calories: 3 m/s is MET 11.0 x 3 / 3.129 over 298 s after the first two points.
  const float bc = engine_.calorie_getBasicCaloriesPerSecond();
  EXPECT_NEAR(st->mTotalCalorie, bc * (11.0f * 3.0f / 3.129f - 1) * 296, 1.5);
  EXPECT_EQ(st->mLastKilometerNum, 0);
  // The first kilometre is still open, yet its time is already projected: 300000 ms x 1000 / 900 m
  // is about 333333 ms.
  EXPECT_NEAR(static_cast<double>(st->mKilometerTimestamps[0]), 300000.0 * 1000 / st->mTotalDistance, 1.0);
}

TEST_F(GpsTrackTest, CrossingAKilometreProjectsItsTimeAndOpensTheNext) {
  engine_.gps_start(kGpsStartNew, kStart);
  int i = 0;
  TrackStatistics before{};
  while (engine_.gps_getTrackStatistics()->mLastKilometerNum == 0) {
    // A plain assignment copies the array pointers along with the numbers, so this record shares
    // the live arrays. Only its distance is read later; a record that must keep its splits goes
    // through gps_copyTrackStatistics.
    before = *engine_.gps_getTrackStatistics();
    feed({kStart + 2000 * static_cast<uint64_t>(i), 8.0 * i});
    ASSERT_LT(++i, 200);
  }
  const TrackStatistics* st = engine_.gps_getTrackStatistics();
  ASSERT_GE(st->mMaxKilometer, 2);
  const double projected = static_cast<double>(st->mTotalTime) * 1000.0 / st->mTotalDistance;
  EXPECT_NEAR(static_cast<double>(st->mKilometerTimestamps[0]), projected, 1.0);
  EXPECT_EQ(st->mLastKilometerTimestamp, st->mKilometerTimestamps[0]);
  EXPECT_NEAR(st->mKilometerSpeeds[0], 4.0, 0.02);
  EXPECT_NEAR(st->mKilometerPaces[0], 0.25, 0.002);
  EXPECT_GT(st->mKilometerTimestamps[1], st->mKilometerTimestamps[0]);
  EXPECT_LT(before.mTotalDistance, 1000);
  EXPECT_EQ(st->mLastMileNum, 0);
  EXPECT_GE(st->mMaxMile, 1);
}

TEST(GpsLapTest, SplitsProjectTheAveragePaceSinceTheLastBoundary) {
  struct Case {
    float distance;
    uint64_t time;
    int32_t kilometres;
    std::vector<uint64_t> kmTimes;  // entries 0..kilometres
    int32_t miles;
    std::vector<uint64_t> mileTimes;
  };
  // At 400 ms per metre the first kilometre falls at 400000 ms and the first mile at 1609.344 x
  // 400 = 643737.6, cut to 643737. The second mile is 1287474, twice the cut value, and not
  // 1287475 as 3218.688 x 400 would give. The last entry of each list is the projection for the
  // unit still being run.
  const Case cases[] = {
      {500, 200000, 0, {400000}, 0, {643737}},
      {1000, 400000, 1, {400000, 800000}, 0, {643737}},
      {2500, 1000000, 2, {400000, 800000, 1200000}, 1, {643737, 1287474}},
      {0, 0, 0, {0}, 0, {0}},
  };
  for (const Case& c : cases) {
    TrackStatistics st{};
    st.mTotalDistance = c.distance;
    st.mTotalTime = c.time;
    gps_updateLap(&st);
    ASSERT_EQ(st.mLastKilometerNum, c.kilometres) << c.distance;
    ASSERT_EQ(st.mLastMileNum, c.miles) << c.distance;
    for (size_t k = 0; k < c.kmTimes.size(); ++k) EXPECT_EQ(st.mKilometerTimestamps[k], c.kmTimes[k]) << c.distance;
    for (size_t m = 0; m < c.mileTimes.size(); ++m) EXPECT_EQ(st.mMileTimestamps[m], c.mileTimes[m]) << c.distance;
    EXPECT_EQ(st.mLastKilometerTimestamp, c.kilometres > 0 ? c.kmTimes[static_cast<size_t>(c.kilometres) - 1] : 0);
    if (c.time > 0) {
      EXPECT_NEAR(st.mKilometerSpeeds[0], c.distance * 1000 / c.time, 1e-4);
    }
    gps_releaseTrackStatistics(&st);
  }
}

TEST(GpsLapTest, LaterCrossingsStartFromTheLastBoundaryAndArraysGrow) {
  TrackStatistics st{};
  // 900 m leave the first kilometre open, so one entry is enough. Reaching 1200 m adds room for
  // one finished kilometre and one more: 1 + 1 + 1 = 3.
  st.mTotalDistance = 900;
  st.mTotalTime = 300000;
  gps_updateLap(&st);
  EXPECT_EQ(st.mMaxKilometer, 1);
  st.mTotalDistance = 1200;
  st.mTotalTime = 400000;
  gps_updateLap(&st);
  ASSERT_EQ(st.mLastKilometerNum, 1);
  EXPECT_EQ(st.mMaxKilometer, 3);  // grew by completed units + 1
  // Both entries of this update share the projection of 1200 m in 400000 ms.
  EXPECT_EQ(st.mKilometerTimestamps[0], 333333u);
  EXPECT_EQ(st.mKilometerTimestamps[1], 666666u);
  EXPECT_EQ(st.mLastKilometerTimestamp, 333333u);
  // Later updates project from the boundary: 300 m in 96667 ms.
  st.mTotalDistance = 1300;
  // Counted from the boundary, 430000 - 333333 = 96667 ms were spent on 300 m. At that pace a
  // kilometre takes about 322223 ms, so the second one is now projected at about 655556 and no
  // longer at 666666.
  st.mTotalTime = 430000;
  gps_updateLap(&st);
  EXPECT_EQ(st.mKilometerTimestamps[0], 333333u);
  EXPECT_NEAR(static_cast<double>(st.mKilometerTimestamps[1]), 333333 + 96667 * 1000 / 300.0, 1.0);
  EXPECT_NEAR(st.mKilometerSpeeds[1], 300 * 1000 / 96667.0, 1e-4);
  // Crossing with no time elapsed since the boundary gives no speed, not an infinite one.
  TrackStatistics still{};
  still.mTotalDistance = 1500;
  still.mLastKilometerNum = 0;
  gps_updateLap(&still);
  EXPECT_EQ(still.mKilometerSpeeds[0], 0.0f);
  EXPECT_TRUE(std::isfinite(still.mKilometerPaces[1]));
  gps_releaseTrackStatistics(&st);
  gps_releaseTrackStatistics(&still);
}

TEST_F(GpsTrackTest, MadeUpDistanceComesFromStepsAndClosesTheSegment) {
  engine_.person_setPersonInfo(30, 1, 190.47619f, 70);  // a 0.8 m step
  engine_.gps_init();
  engine_.gps_setMaxAccuracy(35);
  engine_.gps_start(kGpsStartNew, kStart);
  EXPECT_EQ(lost(kStart + 1000, 0), kGpsSampleIgnored) << "no steps yet";
  // 300 steps of 0.8 m make 240 m without any valid fix. The made-up stretch closes its segment:
  // the distance moves to the former segments and the current one stands at 0.
  EXPECT_EQ(lost(kStart + 121000, 300), kGpsSampleCompensated);
  const TrackStatistics* st = engine_.gps_getTrackStatistics();
  EXPECT_NEAR(st->mTotalCompensateDistance, 240, 0.01);
  EXPECT_EQ(st->mTotalCompensateStep, 300);
  EXPECT_NEAR(st->mTotalDistance, 240, 0.01);
  EXPECT_NEAR(st->mFormerSubDistance, 240, 0.01) << "folded into the former segments";
  EXPECT_EQ(st->mCurSubDistance, 0);
  EXPECT_EQ(st->mTotalTime, 121000u);
  EXPECT_EQ(st->mLastPauseSampleCount, 1) << "the made-up point took a number";
  EXPECT_NEAR(st->mTotalStepLength, 0.8, 1e-4);
  // The first valid fix goes through the made-up step once more, then is saved.
  GpsFixInput* in = engine_.gps_getFixInput();
  in->invalid = 0;
  in->time = kStart + 122000;
  in->step = 302;
  // The signal is back, but the last-fix fields still say invalid, and the two steps since then
  // (302 - 300) go through the compensation. remember() then clears that state before the next fix
  // opens a segment with real coordinates.
  EXPECT_EQ(engine_.gps_compensateDistance(), kGpsSampleCompensated);
  remember(kGpsSampleCompensated);
  EXPECT_EQ(feed({kStart + 123000, 0, 5, 303}), kGpsSampleFirstPoint);
  EXPECT_EQ(lost(kStart + 100, 310), kGpsSampleTimeBackwards);
  EXPECT_EQ(lines_.back(), "gps_compensateDistance(OUT-BUG) crTm:1500000000100 is smaller than lsTm:1500000123000\n");
}

TEST_F(GpsTrackTest, RecoveryContinuesFromTheSavedRecord) {
  engine_.gps_start(kGpsStartNew, kStart);
  for (int i = 0; i <= 140; ++i) feed({kStart + 2000 * static_cast<uint64_t>(i), 8.0 * i, 5, 4 * i});
  TrackStatistics saved{};
  // Taken before gps_init starts the live record anew. The copy has arrays of its own, which is
  // why it is released at the end of the test.
  gps_copyTrackStatistics(&saved, engine_.gps_getTrackStatistics());
  ASSERT_EQ(saved.mLastKilometerNum, 1);

  engine_.gps_init();
  engine_.gps_setMaxAccuracy(35);
  *engine_.gps_getFixInput() = GpsFixInput{};
  engine_.gps_recoverTrackStatistics(&saved, kStart + 400000);
  const TrackStatistics* st = engine_.gps_getTrackStatistics();
  EXPECT_EQ(st->mTotalDistance, saved.mTotalDistance);
  // The segment that was running joins the former ones, so the total stays the same while the next
  // segment starts its own distance.
  EXPECT_EQ(st->mFormerSubDistance, saved.mCurSubDistance + saved.mFormerSubDistance);
  EXPECT_EQ(st->mLastKilometerNum, 1);
  EXPECT_NE(st->mKilometerTimestamps, saved.mKilometerTimestamps) << "the live record owns a copy";
  EXPECT_EQ(st->mKilometerTimestamps[0], saved.mKilometerTimestamps[0]);
  EXPECT_EQ(feed({kStart + 401000, 2000}), kGpsSampleIgnored) << "the first fix after recovery is a reference";
  EXPECT_EQ(feed({kStart + 403000, 2008, 5, 600}), kGpsSampleFirstPoint);
  gps_releaseTrackStatistics(&saved);
}

TEST(GpsCopyTest, CopiesArraysAndKeepsTargetPointersForAnEmptySource) {
  TrackStatistics source{};
  source.mTotalDistance = 2500;
  source.mTotalTime = 1000000;
  gps_updateLap(&source);
  TrackStatistics target{};
  gps_copyTrackStatistics(&target, &source);
  ASSERT_EQ(target.mMaxKilometer, source.mMaxKilometer);
  ASSERT_NE(target.mKilometerTimestamps, source.mKilometerTimestamps);
  for (int i = 0; i < source.mMaxKilometer; ++i)
    EXPECT_EQ(target.mKilometerTimestamps[i], source.mKilometerTimestamps[i]);
  EXPECT_EQ(target.mMileTimestamps[1], 1287474u);

  TrackStatistics empty{};
  empty.mTotalDistance = 7;
  // An empty source sets the count to 0 but leaves the target its array. Had the null pointer been
  // copied over it, the array could no longer be released.
  uint64_t* kept = target.mKilometerTimestamps;
  gps_copyTrackStatistics(&target, &empty);
  EXPECT_EQ(target.mMaxKilometer, 0);
  EXPECT_EQ(target.mKilometerTimestamps, kept);
  EXPECT_EQ(target.mTotalDistance, 7);
  gps_copyTrackStatistics(nullptr, &source);  // a missing record is refused, not dereferenced
  gps_releaseTrackStatistics(&target);
  gps_releaseTrackStatistics(&source);
  EXPECT_EQ(target.mKilometerTimestamps, nullptr);
}

TEST(GpsTransferTest, MilesAreInterpolatedInsideKilometresAndFromTheTotal) {
  struct Case {
    float distance;
    uint64_t time;
    std::vector<uint64_t> kilometres;
    std::vector<uint64_t> miles;
  };
  // 3300 m: mile 1 inside kilometre 2, mile 2 after the last kilometre (from the total time).
  const double mile1 = 600000 - (600000 - 300000) * (2000 - 1609.344) / 1000;
  // The 81.312 m after mile 2 take 27104 ms at 100000 ms per 300 m, so it falls at 972896. Mile 1
  // is worked back in the same way from the end of kilometre 2: 390.656 m at 300 ms per metre
  // before 600000 is about 482803.
  const double mile2 = 1000000 - (3300 - 3218.688) * (1000000 - 900000) / 300.0;
  const Case cases[] = {
      {3300, 1000000, {300000, 600000, 900000}, {static_cast<uint64_t>(mile1), static_cast<uint64_t>(mile2)}},
      {1609.344f, 500000, {310000}, {500000}},
      {1000, 300000, {300000}, {}},
      // A record claiming more kilometres than it holds is read only as far as it goes.
      {5000, 1500000, {}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    TrackStatistics st{};
    st.mTotalDistance = c.distance;
    st.mTotalTime = c.time;
    // With an empty list the record claims five kilometres and holds none, so the conversion has
    // to respect mMaxKilometer and not only the claimed count.
    st.mLastKilometerNum = c.kilometres.empty() ? 5 : static_cast<int32_t>(c.kilometres.size());
    st.mMaxKilometer = static_cast<int32_t>(c.kilometres.size());
    std::vector<uint64_t> kilometres = c.kilometres;
    if (!kilometres.empty()) st.mKilometerTimestamps = kilometres.data();
    gps_transferFromKilometerToMile(&st);
    // The vector owns this memory, so the pointer is taken out before the record is released;
    // otherwise the release would reach an array it does not own.
    st.mKilometerTimestamps = nullptr;
    ASSERT_EQ(st.mLastMileNum, static_cast<int32_t>(c.miles.size())) << c.distance;
    EXPECT_EQ(st.mMaxMile, static_cast<int32_t>(c.miles.size()));
    if (c.kilometres.empty()) {
      // Only the total remains: every mile is timed from it.
      EXPECT_GT(st.mMileTimestamps[2], st.mMileTimestamps[0]);
    } else {
      for (size_t m = 0; m < c.miles.size(); ++m) EXPECT_NEAR(st.mMileTimestamps[m], c.miles[m], 1.0) << m;
    }
    if (!c.miles.empty()) {
      EXPECT_EQ(st.mLastMileTimestamp, st.mMileTimestamps[c.miles.size() - 1]);
      // Milliseconds over 1609344, which is 1609.344 m x 1000, give seconds per metre: 500000 ms
      // for the mile is about 0.311.
      EXPECT_NEAR(st.mMilePaces[0], st.mMileTimestamps[0] / 1609344.0, 1e-6);
    }
    gps_releaseTrackStatistics(&st);
  }
}

TEST(VincentyTest, GeodesicDistancesOfKnownPairs) {
  struct Case {
    double lat1, lon1, lat2, lon2, metres, tolerance;
  };
  // Coinciding points must give exactly 0. Vincenty's iteration divides by the sine of the angular
  // distance, which is 0 there, so such a pair needs its own way out.
  const Case cases[] = {
      {0, 0, 0, 1, 111319.49, 0.05},
      {-37.95103342, 144.42486789, -37.65282114, 143.92649554, 54972.271, 0.05},
      {39.9, 116.4, 39.9, 116.4, 0, 0},
      {-33.45, -70.66, -33.45, -70.66, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(vincentyDistance(c.lat1, c.lon1, c.lat2, c.lon2), c.metres, c.tolerance) << c.lat1 << "," << c.lon1;
    EXPECT_FLOAT_EQ(vincentyDistance(c.lat2, c.lon2, c.lat1, c.lon1), vincentyDistance(c.lat1, c.lon1, c.lat2, c.lon2));
  }
}

TEST_F(GpsTrackTest, GarbageFixesNeverPutANumberThatIsNotFiniteIntoTheTotals) {
  engine_.gps_start(kGpsStartNew, kStart);
  const double inf = INFINITY;
  const double nan = std::nan("");
  uint64_t t = kStart;
  for (int i = 0; i < 400; ++i) {
    t += 1000;
    // Seven of nine turns send a bad or lost fix: not a number, infinite, back in time or out of
    // range. The other two, at remainders 7 and 8, lie on a track that moves about 3 m north per
    // second, so real distance can build up between the garbage.
    switch (i % 9) {
      case 0:
        feedRaw(t, nan, kLongitude, 0, 5, i);
        break;
      case 1:
        feedRaw(t, kLatitude, inf, 0, 5, i);
        break;
      case 2:
        feedRaw(t, kLatitude, kLongitude, -inf, 5, i);
        break;
      case 3:
        feedRaw(t - 5000, latitudeAt(i), kLongitude, 0, 5, i);
        break;
      case 4:
        feedRaw(t, latitudeAt(i), kLongitude, 0, nan, i);
        break;
      case 5:
        feedRaw(t, 95, kLongitude, 0, 5, i);
        break;
      case 6:
        lost(t, i);
        break;
      default:
        feedRaw(t, latitudeAt(3.0 * i), longitudeAt(i), kAltitude, 5, i);
        break;
    }
  }
  engine_.gps_stop(t + 1000);
  const TrackStatistics* st = engine_.gps_getTrackStatistics();
  for (float v : {st->mTotalDistance, st->mTotalDistanceFallBack, st->mTotalCalorie, st->mTotalSpeed, st->mTotalPace,
                  st->mTotalStepSpeed, st->mTotalStepLength, st->mRealtimeSpeed, st->mRealtimePace,
                  st->mRealtimeStepSpeed, st->mRealtimeDistance, st->mFormerSubDistance}) {
    EXPECT_TRUE(std::isfinite(v)) << v;
  }
  // Refusing every fix would also keep the totals finite, so some distance must have been counted.
  EXPECT_GT(st->mTotalDistance, 0);
}

TEST_F(GpsTrackTest, ImplausibleRealtimeValuesAreDroppedAndReported) {
  engine_.gps_start(kGpsStartNew, kStart);
  feed({kStart + 1000, 0, 5, 0});
  feed({kStart + 3000, 6, 5, 5});
  const float cadence = engine_.gps_getTrackStatistics()->mRealtimeStepSpeed;
  // Going from 5 to 50000 steps in one second would be 49995 steps per second. The earlier value,
  // from 5 steps in two seconds, has to stay.
  feed({kStart + 4000, 12, 5, 50000});  // a step counter jump
  EXPECT_EQ(engine_.gps_getTrackStatistics()->mRealtimeStepSpeed, cadence);
  // Searching backwards from position 0 can match only at the front, so this tests for the prefix
  // and leaves the reported values open.
  EXPECT_EQ(lines_.back().rfind("updateRealtimeStatistics(BUG) realtimeStat is too big: ", 0), 0u) << lines_.back();
}

}  // namespace
