/*
 * Checks the run algorithm's number work against values computed by hand: basal and activity
 * calories, the person record, step length, the Kalman and median filters and a few integer
 * helpers. The calorie and person tests share a fixture that owns an engine and captures its log
 * lines, so a test can check the stored number and also the text logged last. The filter and
 * integer tests need no engine; they run on plain filter structs and function results. Many
 * expectations repeat the formula in the test itself, so a changed constant or rounding rule shows
 * up as a small numeric difference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/ProfileGender.h"
#include "sport/algorithm/sensor_algo_engine.h"
#include "sport/algorithm/sensor_algo_log.h"
#include "sport/algorithm/sensor_algo_numerics.h"

namespace {

// The sink receives nothing but the line, so this pointer is its way to the running fixture's
// lines_. While it is null, lines are dropped.
std::vector<std::string>* gLines = nullptr;

void captureLine(std::string_view line) {
  if (gLines != nullptr) gLines->emplace_back(line);
}

class RunNumericsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLines = &lines_;
    sensor_algo_setLogSink(&captureLine);
    engine_.person_resetPersonInfo();
  }
  void TearDown() override {
    // The sink is removed before gLines is cleared, and both before lines_ is destroyed with the
    // fixture, so no later log call can reach a dead vector.
    sensor_algo_setLogSink(nullptr);
    gLines = nullptr;
    engine_.person_resetPersonInfo();
  }
  SportAlgoEngine engine_;
  std::vector<std::string> lines_;
};

TEST_F(RunNumericsTest, BasalRateFollowsMifflinStJeorOrFallsBack) {
  struct Case {
    int sex, age;
    float weight, height;
    float expected;
  };
  // The rate is 10 x weight + 6.25 x height - 5 x age, plus 5 for sex 1 or minus 161 for sex 0,
  // spread over the 86400 seconds of a day. The first row is 700 + 1093.75 - 150 + 5 = 1648.75 a
  // day, or 0.0190828 a second. Sex 2, a zero weight or a zero height gives the default; the last
  // row would come to -1148.5.
  const Case cases[] = {
      {1, 30, 70, 175, 0.019082754f},
      {0, 30, 70, 175, (700 + 1093.75f - 150 - 161) / 86400.0f},
      {2, 30, 70, 175, kDefaultBasicCaloriesPerSecond},
      {1, 30, 0, 175, kDefaultBasicCaloriesPerSecond},
      {1, 30, 70, 0, kDefaultBasicCaloriesPerSecond},
      {0, 300, 20, 50, kDefaultBasicCaloriesPerSecond},  // a negative day is no basal rate
  };
  for (const Case& c : cases) {
    engine_.calorie_setBasicCaloriesPerSecond(c.sex, c.age, c.weight, c.height);
    EXPECT_NEAR(engine_.calorie_getBasicCaloriesPerSecond(), c.expected, 1e-8) << c.sex << " " << c.weight;
  }
  // The last case falls back, so the newest line shows the default rate, its newline included.
  EXPECT_EQ(lines_.back(), "calorie_setBasicCaloriesPerSecond() bc:0.018056,\n");
}

TEST_F(RunNumericsTest, ActivityCaloriesScaleTheMetOfTheFirstRowNotBelowTheSpeed) {
  engine_.calorie_setBasicCaloriesPerSecond(1, 30, 70, 175);
  const float bc = engine_.calorie_getBasicCaloriesPerSecond();
  struct Case {
    float speed;
    float met;  // before the floor of 1.5
  };
  // A row's MET is scaled by speed / row speed: 0.5 gives 2.0 x 0.5 / 0.67 = 1.49, just under the
  // floor, and 0.9 gives 2.38. Beyond the table the last row keeps scaling, so the MET rises above
  // 23.
  const Case cases[] = {
      {0.5f, 2.0f * 0.5f / 0.67f},    // row 1, raised to 1.5
      {0.894f, 2.5f},                 // exactly row 2
      {0.9f, 2.96f * 0.9f / 1.118f},  // row 3
      {6.0f, 23.0f * 6.0f / 6.259f},  // the last row below its speed
      {7.0f, 23.0f * 7.0f / 6.259f},  // beyond the table
      {0.0f, 0.0f},
      {NAN, 0.0f},  // an unknown speed is standing still
  };
  for (const Case& c : cases) {
    // The floor comes before the subtraction of the one MET spent at rest, so even speed 0 yields
    // half the basal rate for the 10 seconds.
    const float expected = bc * (std::max(c.met, 1.5f) - 1.0f) * 10.0f;
    EXPECT_NEAR(engine_.calorie_forSpeed(c.speed, 10.0f), expected, 1e-6) << c.speed;
  }
  EXPECT_NEAR(23.0f * 7.0f / 6.259f, 25.72f, 0.01f);
  // A negative or infinite duration yields zero calories, not a negative or infinite sum.
  EXPECT_EQ(engine_.calorie_forSpeed(3.0f, -1.0f), 0.0f);
  EXPECT_EQ(engine_.calorie_forSpeed(3.0f, INFINITY), 0.0f);
}

TEST_F(RunNumericsTest, PersonDataKeepsOnlyValuesWithinTheirBounds) {
  struct Case {
    unsigned age;
    int sex;
    float height, weight;
    RunPersonInfo expected;
  };
  // The limits themselves are refused: height must lie strictly between 80 and 250 and weight
  // between 20 and 150, while ages 4 to 99 pass. Refused values leave the reset defaults of 66,
  // 169 and 25. Sexes 5 and -1 are both stored as 1.
  const Case cases[] = {
      {30, 0, 180, 80, {80, 180, 0, 30, 0}},          {99, 5, 249.9f, 149.9f, {149.9f, 249.9f, 0, 99, 1}},
      {100, 1, 250, 150, {66, 169, 0, 25, 1}},        {3, 1, 80, 20, {66, 169, 0, 25, 1}},
      {4, -1, 80.1f, 20.1f, {20.1f, 80.1f, 0, 4, 1}},
  };
  for (const Case& c : cases) {
    // Without this reset a refused value would show the previous case's data instead of the
    // defaults.
    engine_.person_resetPersonInfo();
    engine_.person_setPersonInfo(c.age, c.sex, c.height, c.weight);
    const RunPersonInfo* p = engine_.person_getPersonInfo();
    EXPECT_FLOAT_EQ(p->weight, c.expected.weight) << c.age;
    EXPECT_FLOAT_EQ(p->height, c.expected.height) << c.age;
    EXPECT_EQ(p->age, c.expected.age);
    EXPECT_EQ(p->sex, c.expected.sex);
  }
  engine_.person_setPersonInfo(30, 1, 180, 70);
  EXPECT_EQ(lines_.back(), "person_setPersonInfo() personInfo-ht:180.000000,wt:70.000000,sx:1,age:30");
}

// The profile codes a man 0 and a woman 1; through its conversion the run's
// person record holds the profile's man as a man, basal rate included.
TEST_F(RunNumericsTest, AProfilesGenderReachesThePersonRecordThroughItsConversion) {
  struct Case {
    int64_t profile;
    uint8_t sex;
    float basal;
  };
  const Case cases[] = {
      {0, 1, (700 + 1093.75f - 150 + 5) / 86400.0f},
      {1, 0, (700 + 1093.75f - 150 - 161) / 86400.0f},
  };
  for (const Case& c : cases) {
    engine_.person_resetPersonInfo();
    engine_.api_setPersonInfo(30, foundation::runnerSexFromProfileGender(c.profile), 175, 70);
    EXPECT_EQ(engine_.person_getPersonInfo()->sex, c.sex) << c.profile;
    // The test never sets the basal rate itself, so the expected rate has to come from the person
    // record by way of gps_init().
    ASSERT_EQ(engine_.gps_init(), 0);
    EXPECT_NEAR(engine_.calorie_getBasicCaloriesPerSecond(), c.basal, 1e-8) << c.profile;
  }
}

TEST_F(RunNumericsTest, StepLengthComesFromAValidHeight) {
  ASSERT_EQ(engine_.person_calStepLength(), 1);
  // SetUp() left the default height of 169 cm, and 0.42 x 1.69 m = 0.7098 m.
  EXPECT_NEAR(engine_.person_getPersonInfo()->stepLength, 0.7098f, 1e-5);
  EXPECT_EQ(lines_.back(), "person_calStepLength() stepLength:0.709800\n");
}

TEST(KalmanFilterTest, FloatAndDoubleFiltersStartAtTheInputAndConverge) {
  KalmanFilterF64 d;
  kalman_f64_init(&d, 0.001, 0.0006);
  kalman_f64_reset(&d);
  KalmanFilterF32 f;
  kalman_f32_init(&f, 0.001f, 0.0006f);
  kalman_f32_reset(&f);
  EXPECT_EQ(kalman_f64_update(&d, 116.4), 116.4);
  EXPECT_EQ(kalman_f32_update(&f, 3.5f), 3.5f);
  // The first input also ran one step (P = (1 - K) P' with P' = 1.001); the
  // second step by hand from there.
  const double p1 = (1 - 1.001 / 1.0016) * 1.001;
  // Here p1 is about 0.0006, so k2 is about 0.0016 / 0.0022 = 0.727 and the estimate moves from
  // 116.4 to about 116.473.
  const double k2 = (p1 + 0.001) / (p1 + 0.001 + 0.0006);
  EXPECT_NEAR(kalman_f64_update(&d, 116.5), 116.4 + k2 * 0.1, 1e-12);
  EXPECT_NEAR(d.P, (1 - k2) * (p1 + 0.001), 1e-15);
  for (int i = 0; i < 200; ++i) kalman_f32_update(&f, 5.0f);
  EXPECT_NEAR(f.x, 5.0f, 1e-3);
  // Reset keeps the noise settings and starts again from the next input.
  kalman_f32_reset(&f);
  EXPECT_FLOAT_EQ(f.Q, 0.001f);
  EXPECT_EQ(kalman_f32_update(&f, -2.0f), -2.0f);
}

TEST(KalmanFilterTest, FixedPointFilterStepsInSixteenBitArithmetic) {
  KalmanFilterI16 k;
  kalman_i16_init(&k, 64, 256);
  kalman_i16_reset(&k);
  EXPECT_EQ(kalman_i16_update(&k, 1000), 1000);
  // The next step by hand from the stored error.
  const uint16_t p = k.P;
  const int32_t e = p + 64;
  // Gains are counted in 1/128, so 128 stands for 1.0, and the shifts by 7 below take that scale
  // out again.
  const int32_t gain = e * 128 / (e + 256);
  const int16_t expected = static_cast<int16_t>(1000 + (((0 - 1000) * gain) >> 7));
  EXPECT_EQ(kalman_i16_update(&k, 0), expected);
  EXPECT_EQ(k.P, static_cast<uint16_t>(((128 - gain) * e) >> 7));
  // Negative steps shift arithmetically (floor), not toward zero.
  KalmanFilterI16 n;
  kalman_i16_init(&n, 1024, 16384);
  kalman_i16_reset(&n);
  kalman_i16_update(&n, 0);
  // For a gain of 1 to 127, (-1 * gain) >> 7 is -1; rounding toward zero would give 0 and the
  // estimate would never follow small downward steps.
  const int16_t down = kalman_i16_update(&n, -1);
  EXPECT_EQ(down, -1);
  // A zero denominator gives no gain instead of a division by zero.
  KalmanFilterI16 z;
  // With these settings the denominator is the stored error minus 1, so it vanishes at an error of
  // 1. A gain of 0 then keeps the estimate at 7 whatever comes in.
  kalman_i16_init(&z, 0, -1);
  kalman_i16_reset(&z);
  EXPECT_EQ(kalman_i16_update(&z, 7), 7);
  EXPECT_EQ(kalman_i16_update(&z, 100), 7);
}

TEST(MedianFilterTest, MedianOfTheLastThreeStartingFromAFilledFilter) {
  MedianFilterI16 m;
  const int16_t inputs[] = {10, 50, 20, -5, -5, 30};
  // The first input fills all three places, so 50 meets {10, 10, 50} and yields 10. Then {10, 50,
  // 20} yields 20, and the second -5 makes {20, -5, -5}, which yields -5.
  const int16_t expected[] = {10, 10, 20, 20, -5, -5};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(median_i16_update(&m, inputs[i]), expected[i]) << i;
  median_i16_reset(&m);
  EXPECT_EQ(median_i16_update(&m, 99), 99);
  MedianFilterF32 f;
  EXPECT_FLOAT_EQ(median_f32_update(&f, 1.5f), 1.5f);
  EXPECT_FLOAT_EQ(median_f32_update(&f, 9.0f), 1.5f);
  EXPECT_FLOAT_EQ(median_f32_update(&f, 3.0f), 3.0f);
}

TEST(IntegerHelpersTest, SquareRootIsTheLargestRootNotAbove) {
  // The large entries sit at the edges: 1073741824 is 32768 squared and 4294836225 is 65535
  // squared, so one less must drop to 65534.
  const std::pair<uint32_t, uint16_t> cases[] = {
      {0, 0},
      {1, 1},
      {3, 1},
      {4, 2},
      {99, 9},
      {1073741824u, 32768},
      {4294967295u, 65535},
      {4294836225u, 65535},
      {4294836224u, 65534},
  };
  for (const auto& [a, root] : cases) EXPECT_EQ(isqrt32(a), root) << a;
  for (uint32_t a = 0; a < 70000; a += 7) {
    // The loop stays at small values, where (r + 1) squared fits 32 bits; for a root of 65535 it
    // would wrap to 0.
    const uint32_t r = isqrt32(a);
    ASSERT_LE(r * r, a);
    ASSERT_GT((r + 1) * (r + 1), a);
  }
}

TEST(IntegerHelpersTest, NormalizedSquaredDiffUsesTheSixteenBitSum) {
  struct Case {
    int32_t a, b, expected;
  };
  // The result is ((a - b) / (a + b)) squared, with 16384 as 1.0: 10 and 30 give 20 / 40, a
  // quarter, hence 4096. A zero sum yields 0 instead of a division.
  const Case cases[] = {
      {10, 30, 4096},
      {0, 0, 0},
      {30, 10, 4096},
      {-10, -30, 4096},
      {100, 100, 0},
      {0, 50, 16384},
      // 20000 + 20000 cut to 16 bits is negative: no difference is reported.
      {20000, 20000, 0},
      {20000, -20000, 0},
      {7000, 7008, 0},  // below one part in 128
  };
  for (const Case& c : cases) EXPECT_EQ(normalizedSquaredDiff(c.a, c.b), c.expected) << c.a << "," << c.b;
}

TEST(IntegerHelpersTest, MaxOfU16ReadsOnlyTheCountedValues) {
  // The largest value stands last, so reading one element too many at count 3 would return 65535.
  // Count 0 still returns the first element, so the array may not be empty.
  const uint16_t values[] = {3, 9, 4, 65535};
  EXPECT_EQ(maxOfU16(values, 0), 3);
  EXPECT_EQ(maxOfU16(values, 1), 3);
  EXPECT_EQ(maxOfU16(values, 3), 9);
  EXPECT_EQ(maxOfU16(values, 4), 65535);
}

}  // namespace
