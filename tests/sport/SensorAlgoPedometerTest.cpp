#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sport/algorithm/sensor_algo_engine.h"
#include "sport/algorithm/sensor_algo_log.h"
#include "sport/algorithm/sensor_algo_pedometer.h"

namespace {

constexpr double kRate = 25.0;  // samples a second

void silence(std::string_view) {}

// Feeds accelerometer samples (1/1024 g) the way the run glue does.
class PedometerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sensor_algo_setLogSink(&silence);
    engine_.pedometer_init();
  }
  void TearDown() override { sensor_algo_setLogSink(nullptr); }

  int sample(int16_t x, int16_t y, int16_t z) {
    PedometerAccInput* in = engine_.pedometer_getAccInput();
    in->x = x;
    in->y = y;
    in->z = z;
    ++samples_;
    return engine_.pedometer_receiveSample();
  }

  // A phone held upright (gravity on y) by someone stepping at `stepsPerSecond`.
  int walkSample(double amplitude = 400, double stepsPerSecond = 2.0) {
    const double t = samples_ / kRate;
    const double bounce = amplitude * std::sin(2 * M_PI * stepsPerSecond * t);
    return sample(30, static_cast<int16_t>(-1024 + bounce), 100);
  }

  // The same phone lying still, with sensor noise.
  int idleSample() {
    noise_ = noise_ * 1103515245u + 12345u;
    const int jitter = static_cast<int>((noise_ >> 16) % 41) - 20;
    return sample(static_cast<int16_t>(30 + jitter), static_cast<int16_t>(-1024 - jitter), 100);
  }

  // Walks until `patterns` patterns have been confirmed; false if they never come.
  bool walkUntilConfirmed(int patterns, int maxSamples = 2000) {
    for (int i = 0; i < maxSamples; ++i) {
      walkSample();
      if (engine_.pedometer_getSport()->confirmedPatterns >= patterns) return true;
    }
    return false;
  }

  SportAlgoEngine engine_;
  uint64_t samples_ = 0;
  uint32_t noise_ = 1;
};

TEST_F(PedometerTest, SteadyWalkingCountsTwoStepsAPattern) {
  int confirmations = 0;
  for (int i = 0; i < 60 * 25; ++i) confirmations += walkSample();
  const int32_t total = engine_.pedometer_getTotalStep();
  EXPECT_EQ(total, 2 * confirmations);
  // 2 steps a second for a minute, less the start before the first patterns.
  EXPECT_GE(total, 110);
  EXPECT_LE(total, 120);
  EXPECT_EQ(engine_.pedometer_getAxisState()->currentAxis, 1);
}

TEST_F(PedometerTest, AnIdlePhoneOpensWindowsButCountsNothing) {
  for (int i = 0; i < 60 * 25; ++i) EXPECT_EQ(idleSample(), 0);
  EXPECT_GT(engine_.pedometer_getSport()->windowCounter, 10u);
  EXPECT_EQ(engine_.pedometer_getSport()->confirmedPatterns, 0);
  EXPECT_EQ(engine_.pedometer_getTotalStep(), 0);
}

TEST_F(PedometerTest, TooSlowOrTooWeakMovementIsNoWalking) {
  struct Case {
    double amplitude, stepsPerSecond;
  };
  for (const Case c : {Case{400, 0.8}, Case{30, 2.0}}) {
    engine_.pedometer_init();
    samples_ = 0;
    for (int i = 0; i < 30 * 25; ++i) walkSample(c.amplitude, c.stepsPerSecond);
    EXPECT_EQ(engine_.pedometer_getTotalStep(), 0) << c.amplitude << " " << c.stepsPerSecond;
  }
}

TEST_F(PedometerTest, FourPatternsThenAPauseCountNothing) {
  ASSERT_TRUE(walkUntilConfirmed(4));
  EXPECT_EQ(engine_.pedometer_getTotalStep(), 0);
  for (int i = 0; i < 3 * 25; ++i) idleSample();
  EXPECT_EQ(engine_.pedometer_getTotalStep(), 0);
  EXPECT_EQ(engine_.pedometer_getSport()->pattern->count, 0u) << "the streak was dropped, not banked";
  EXPECT_EQ(engine_.pedometer_getSport()->bankedPatterns, 0);
}

TEST_F(PedometerTest, TheFifthPatternInRhythmMakesTheTotalJumpToTen) {
  ASSERT_TRUE(walkUntilConfirmed(5));
  walkSample();  // the streak turns confirming on the next sample
  EXPECT_EQ(engine_.pedometer_getTotalStep(), 10);
  // A pause then ends the streak and banks it.
  for (int i = 0; i < 3 * 25; ++i) idleSample();
  EXPECT_EQ(engine_.pedometer_getTotalStep(), 10);
  EXPECT_EQ(engine_.pedometer_getSport()->bankedPatterns, 5);
}

TEST_F(PedometerTest, AnAxisFlippingInShortBlocksRaisesTheThresholdUntilItSettles) {
  // Gravity moves to y, z, then y again, one 50-sample block each.
  const int16_t blocks[][3] = {{0, 1024, 0}, {0, 0, 1024}, {0, 1024, 0}};
  for (const auto& b : blocks) {
    for (int i = 0; i < 50; ++i) sample(b[0], b[1], b[2]);
  }
  EXPECT_EQ(engine_.pedometer_getAxisState()->currentAxis, 1);
  EXPECT_EQ(engine_.pedometer_getAxisState()->changeCount, 3);
  EXPECT_EQ(engine_.pedometer_getSport()->threshold, kPedometerUnstableThreshold);
  for (int i = 0; i < 248; ++i) sample(0, 1024, 0);
  EXPECT_EQ(engine_.pedometer_getSport()->threshold, kPedometerUnstableThreshold);
  sample(0, 1024, 0);
  EXPECT_EQ(engine_.pedometer_getAxisState()->stableCount, 250u);
  EXPECT_EQ(engine_.pedometer_getSport()->threshold, kPedometerThreshold);
}

TEST_F(PedometerTest, LargeSamplesChooseTheAxisWithTheMostOfThem) {
  // z holds gravity but x swings past 2 g in half the samples.
  for (int i = 0; i < 50; ++i) sample(static_cast<int16_t>(i % 2 ? 2100 : -2100), 0, 1024);
  EXPECT_EQ(engine_.pedometer_getAxisState()->currentAxis, 0);
  // A slightly stronger axis without large samples does not take over (hysteresis 16).
  engine_.pedometer_init();
  for (int i = 0; i < 50; ++i) sample(0, -1024, 0);
  ASSERT_EQ(engine_.pedometer_getAxisState()->currentAxis, 1);
  for (int i = 0; i < 50; ++i) sample(0, -1024, 1200);  // score 75 against 64
  EXPECT_EQ(engine_.pedometer_getAxisState()->currentAxis, 1);
  for (int i = 0; i < 50; ++i) sample(0, -1024, 1400);  // score 87 against 64
  EXPECT_EQ(engine_.pedometer_getAxisState()->currentAxis, 2);
}

TEST_F(PedometerTest, ShortWindowsNeverStayInTheRingAndLongOnesStandAlone) {
  // Walking with a fast tremor on top: the tremor cuts short windows that
  // must be merged away.
  for (int i = 0; i < 40 * 25; ++i) {
    const double t = samples_ / kRate;
    const double y = -1024 + 400 * std::sin(2 * M_PI * 2.0 * t) + 60 * std::sin(2 * M_PI * 9.0 * t);
    sample(30, static_cast<int16_t>(y), 100);
    const PedometerRing* ring = engine_.pedometer_getSport()->mCurRing;
    for (int w = 0; w + 1 < ring->mCurWinCount; ++w) {
      ASSERT_GE(ring->windows[(ring->head + w) % ring->capacity].length, 5) << i;
    }
  }
  // A slow sway makes windows longer than 30 samples: only that window stays.
  engine_.pedometer_init();
  samples_ = 0;
  for (int i = 0; i < 20 * 25; ++i) {
    walkSample(400, 0.4);
    ASSERT_LE(engine_.pedometer_getSport()->mCurRing->mCurWinCount, 3);
  }
  EXPECT_EQ(engine_.pedometer_getTotalStep(), 0);
}

TEST(PedometerWindowTest, ClassificationByLengthWigglesAndSignChanges) {
  struct Case {
    uint16_t length;
    uint8_t signChanges, wiggles;
    int expected;
  };
  const Case cases[] = {
      {1, 0, 0, 1},  {4, 0, 0, 1},  {5, 0, 0, 2},  {30, 4, 1, 2},
      {31, 0, 0, 0}, {12, 5, 0, 0}, {12, 4, 2, 0}, {4, 9, 9, 1},
  };
  for (const Case& c : cases) {
    PedometerWindow w{};
    w.length = c.length;
    w.signChanges = c.signChanges;
    EXPECT_EQ(pedometer_classifyWindow(&w, c.wiggles), c.expected) << c.length << " " << int(c.signChanges);
  }
}

// The whole-number windows closest to the two template windows.
PedometerWindow closestToTemplate(int index) {
  PedometerWindow w{};
  if (index == 0) {
    w = {255, 4, 8, 11, 5, 437, -308, -127, -266, 34, 0, 0, 0, 0};
  } else {
    w = {212, 5, 10, 12, 5, 334, -300, -124, -282, -15, 0, 0, 0, 0};
  }
  return w;
}

TEST(PedometerWindowTest, TemplateSimilarityOfTheClosestWholeNumberWindows) {
  const PedometerWindow older = closestToTemplate(0);
  const PedometerWindow newer = closestToTemplate(1);
  // Only features off by 1/128 or more count: for the older window the
  // minimum's position (3^2) and the length (1^2), similarity 16384 / (3 + 128)
  // = 125; for the newer one the maximum's position (5^2) and four terms of 1,
  // 16384 / (5 + 128) = 123; combined 125 x 123 / 128 = 120. Positions and
  // counts are whole samples, so no real window reaches the full 128.
  EXPECT_EQ(pedometer_templateSimilarity(&newer, &older), 120);
  EXPECT_LT(pedometer_templateSimilarity(&older, &newer), 120) << "template window 1 goes with the newer window";
  PedometerWindow flat{};
  flat.length = 12;
  EXPECT_LT(pedometer_templateSimilarity(&flat, &flat), 10) << "below what a pattern needs after the first";
  EXPECT_EQ(pedometer_templateWindow(0)->deviation, 4086);
  EXPECT_EQ(pedometer_templateWindow(1)->mean, -1974);
  EXPECT_EQ(pedometer_templateWindow(2), nullptr);
}

TEST_F(PedometerTest, SaturatedAndErraticSamplesNeverStopTheCount) {
  uint32_t r = 7;
  for (int i = 0; i < 20000; ++i) {
    r = r * 1664525u + 1013904223u;
    const int16_t v = static_cast<int16_t>(r >> 16);
    switch ((r >> 8) % 4) {
      case 0:
        sample(INT16_MIN, INT16_MAX, INT16_MIN);
        break;
      case 1:
        sample(v, static_cast<int16_t>(-v), v);
        break;
      case 2:
        sample(0, 0, 0);
        break;
      default:
        walkSample();
        break;
    }
    const int32_t total = engine_.pedometer_getTotalStep();
    ASSERT_GE(total, 0);
    ASSERT_EQ(total % 2, 0);
    ASSERT_LE(engine_.pedometer_getSport()->mCurRing->mCurWinCount, 3);
  }
}

}  // namespace
