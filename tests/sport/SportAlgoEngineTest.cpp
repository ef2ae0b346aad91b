/*
 * Plays a made-up run through SportAlgoEngine and checks that two engines share no state, whether
 * they are fed in turn or on two threads. RunDriver prepares an engine in its constructor, feeds
 * it one second per call of second(), and finish() stops the track and gathers an Outcome. The
 * seconds must rise from 1, because times, positions and step counts are all worked out from them.
 * A run played alone gives the reference that the mixed runs must equal exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "sport/algorithm/sensor_algo_engine.h"
#include "sport/algorithm/sensor_algo_log.h"

namespace {

constexpr uint64_t kStart = 1'600'000'000'000ull;

void silence(std::string_view) {}

struct Person {
  uint32_t age;
  int32_t sex;
  float height;
  float weight;
};

// What one run leaves behind: the track totals, the steps and the basal rate.
struct Outcome {
  float distance;
  float calories;
  uint64_t time;
  int32_t pedometerSteps;
  float basal;
  float compensated;

  // Compares the floats without a tolerance: the same inputs through the same code must give the
  // same bits, so even a tiny difference means that one engine touched another.
  bool operator==(const Outcome&) const = default;
};

// One run's glue over its own engine: a fix a second heading north-east with
// a tunnel of 20 s and a pause, and walking samples at 25 Hz.
class RunDriver {
 public:
  RunDriver(SportAlgoEngine& engine, Person p, double metresPerSecond) : engine_(engine), speed_(metresPerSecond) {
    engine_.person_setPersonInfo(p.age, p.sex, p.height, p.weight);
    engine_.gps_init();
    engine_.gps_setMaxAccuracy(35);
    *engine_.gps_getFixInput() = GpsFixInput{};
    // The track starts at kStart itself, so the first second fed has to be 1 to be later than the
    // start.
    engine_.gps_start(kGpsStartNew, kStart);
    engine_.pedometer_init();
  }

  void second(int s) {
    const uint64_t t = kStart + 1000ull * static_cast<uint64_t>(s);
    // The pause covers seconds 200 to 229, which feed neither samples nor a fix. Second 230
    // resumes and then goes on as a normal second. Position and steps follow s, so they jump over
    // the pause: the step count goes from 398 at second 199 to 460 at second 230.
    if (s == 200) engine_.gps_stop(t);
    if (s >= 200 && s < 230) return;
    if (s == 230) engine_.gps_start(kGpsStartResume, t);
    for (int i = 0; i < 25; ++i) {
      // Two swings a second, matching the 2 * s steps given with the fix. Counting samples as s *
      // 25 + i keeps the wave unbroken from one second to the next.
      const double phase = 2 * M_PI * 2.0 * (s * 25 + i) / 25.0;
      PedometerAccInput* acc = engine_.pedometer_getAccInput();
      *acc = {30, static_cast<int16_t>(-1024 + 400 * std::sin(phase)), 100};
      engine_.pedometer_receiveSample();
    }
    GpsFixInput* in = engine_.gps_getFixInput();
    const double metres = speed_ * s;
    in->time = t;
    // The same metres go onto both axes, using about 111320 m to a degree of latitude and 73000 m
    // to a degree of longitude near 48.85 north. The ground speed is therefore about 1.41 times
    // speed_: 3.2 gives roughly 4.5 m/s.
    in->latitude = 48.85 + metres / 111320.0;
    in->longitude = 2.35 + metres / 73000.0;
    in->altitude = 35;
    in->accuracy = 6;
    in->step = 2 * s;
    const bool tunnel = s >= 100 && s < 120;
    in->invalid = tunnel ? 1 : 0;
    if (tunnel) {
      // 181 lies outside the range of both latitude and longitude, so a tunnel fix can't pass for
      // a real place.
      in->latitude = in->longitude = 181;
    }
    int result;
    // Seconds 100 to 119 go to compensation alone. Second 120, the first with a valid fix again,
    // goes through compensation and then through the normal path.
    if (tunnel || afterTunnel_) {
      result = engine_.gps_compensateDistance();
      afterTunnel_ = tunnel;
      if (!tunnel) {
        if (result != kGpsSampleTimeBackwards) {
          // Moves the last time and step up to this fix before it is received normally, so the
          // stretch just compensated isn't measured a second time.
          in->lastTime = in->time;
          in->lastStep = in->step;
        }
        result = engine_.gps_receiveSample();
      }
    } else {
      result = engine_.gps_receiveSample();
    }
    // A fix refused for going backwards leaves the last values alone, so the next one is still
    // measured from the last fix that counted.
    if (result != kGpsSampleTimeBackwards) {
      in->lastTime = in->time;
      in->lastStep = in->step;
      in->lastInvalid = in->invalid;
    }
  }

  Outcome finish(int seconds) {
    engine_.gps_stop(kStart + 1000ull * static_cast<uint64_t>(seconds));
    const TrackStatistics* st = engine_.gps_getTrackStatistics();
    return {st->mTotalDistance,
            st->mTotalCalorie,
            st->mTotalTime,
            engine_.pedometer_getTotalStep(),
            engine_.calorie_getBasicCaloriesPerSecond(),
            st->mTotalCompensateDistance};
  }

 private:
  SportAlgoEngine& engine_;
  double speed_;
  // Stays true from the first tunnel second until the first valid fix after it has been
  // compensated.
  bool afterTunnel_ = false;
};

constexpr int kSeconds = 400;
constexpr Person kRunner{30, 1, 180, 72};
constexpr Person kWalker{62, 0, 158, 55};

Outcome runAlone(Person p, double speed) {
  SportAlgoEngine engine;
  RunDriver run(engine, p, speed);
  for (int s = 1; s < kSeconds; ++s) run.second(s);
  return run.finish(kSeconds);
}

class SportAlgoEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { sensor_algo_setLogSink(&silence); }
  void TearDown() override { sensor_algo_setLogSink(nullptr); }
};

TEST_F(SportAlgoEngineTest, TwoRunsFedAlternatelyGiveTheResultsOfEachAlone) {
  const Outcome runner = runAlone(kRunner, 3.2);
  const Outcome walker = runAlone(kWalker, 1.4);
  // Guards the comparison: two empty results would also be equal, so the reference must show
  // distance, steps and compensation, and the two people must differ in basal rate.
  ASSERT_GT(runner.distance, 1000);
  ASSERT_GT(runner.pedometerSteps, 0);
  ASSERT_GT(runner.compensated, 0) << "the tunnel makes up distance from steps";
  ASSERT_NE(runner.basal, walker.basal);

  SportAlgoEngine a;
  SportAlgoEngine b;
  RunDriver first(a, kRunner, 3.2);
  RunDriver second(b, kWalker, 1.4);
  for (int s = 1; s < kSeconds; ++s) {
    first.second(s);
    second.second(s);
  }
  EXPECT_EQ(first.finish(kSeconds), runner);
  EXPECT_EQ(second.finish(kSeconds), walker);
}

TEST_F(SportAlgoEngineTest, RunsOnTwoThreadsGiveTheResultsOfEachAlone) {
  const Outcome runner = runAlone(kRunner, 3.2);
  const Outcome walker = runAlone(kWalker, 1.4);
  // Each thread writes its own element, and both are joined before the elements are read, so no
  // lock is needed.
  Outcome fromThreads[2]{};
  std::thread one([&] { fromThreads[0] = runAlone(kRunner, 3.2); });
  std::thread two([&] { fromThreads[1] = runAlone(kWalker, 1.4); });
  one.join();
  two.join();
  EXPECT_EQ(fromThreads[0], runner);
  EXPECT_EQ(fromThreads[1], walker);
}

TEST_F(SportAlgoEngineTest, ANewEngineStartsFromTheDefaultPersonAndBasalRate) {
  SportAlgoEngine used;
  used.person_setPersonInfo(40, 0, 160, 50);
  used.calorie_setBasicCaloriesPerSecond(0, 40, 50, 160);
  // Created after the other engine was changed, so a person or basal rate kept in shared storage
  // would show up here.
  SportAlgoEngine fresh;
  EXPECT_EQ(fresh.person_getPersonInfo()->weight, 66);
  EXPECT_EQ(fresh.person_getPersonInfo()->height, 169);
  EXPECT_EQ(fresh.calorie_getBasicCaloriesPerSecond(), kDefaultBasicCaloriesPerSecond);
  EXPECT_EQ(fresh.pedometer_getTotalStep(), 0);
}

}  // namespace
