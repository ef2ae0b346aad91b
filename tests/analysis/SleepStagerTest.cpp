/*
 * Pins down how SleepStager turns minute records into awake, light and deep modes. Some tests take
 * the whole path: build a stager from records, call stage(), then read its figures and modes or
 * have them written back. Others call single static steps on a mode vector, which the step changes
 * in place, with a vector of means indexed by the same minutes. Nights are spelled as strings of
 * run lengths, so an expected result can be checked by counting minutes.
 */
#include "analysis/SleepStager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Modes from a pattern: 'L' light, 'D' deep, 'A' awake.
std::vector<int> modes_of(const std::string& pattern) {
  std::vector<int> modes;
  for (char c : pattern) modes.push_back(c == 'L' ? 4 : c == 'D' ? 5 : 7);
  return modes;
}

// An unexpected mode becomes '?', which no expected pattern contains, so it shows up as a mismatch
// instead of passing for a known mode.
std::string pattern_of(const std::vector<int>& modes) {
  std::string pattern;
  for (int m : modes) pattern += m == 4 ? 'L' : m == 5 ? 'D' : m == 7 ? 'A' : '?';
  return pattern;
}

std::string repeat(char c, int n) { return std::string(n, c); }

std::vector<MinuteRecord> quiet_minutes(int count) {
  return std::vector<MinuteRecord>(count, MinuteRecord{0, 0, 0, 0});
}

TEST(SleepStagerTest, MovingMeansStayInsideTheCandidate) {
  const std::vector<int> intensity{0, 3, 6, 0, 0};
  // Near an end the window is shifted inward, not shortened: minute 0 averages 0, 3 and 6 to 3,
  // where a shortened window would give 1.5. Only a window longer than the night shrinks, so 12
  // over five minutes gives 9 / 5 = 1.8.
  EXPECT_EQ(SleepStager::moving_means(intensity, 3), (std::vector<float>{3, 3, 3, 2, 2}));
  EXPECT_EQ(SleepStager::moving_means(intensity, 4), (std::vector<float>{2.25f, 2.25f, 2.25f, 2.25f, 2.25f}));
  EXPECT_EQ(SleepStager::moving_means(intensity, 12), (std::vector<float>(5, 1.8f)));
}

TEST(SleepStagerTest, FewSleepingMinutesAreAllLight) {
  auto minutes = quiet_minutes(40);
  // The edge and awake rules alone would still leave minutes 16 to 29 deep, a run of 14 that is
  // long enough to stay. The all-light result therefore needs the separate rule for too few
  // sleeping minutes.
  for (int i = 0; i < 11; ++i) minutes[i].mode = 7;  // 29 minutes not awake
  SleepStager stager(minutes);
  stager.stage();
  EXPECT_EQ(pattern_of(stager.modes()), repeat('A', 11) + repeat('L', 29));
}

TEST(SleepStagerTest, StillFractionChoosesTheStagingWindow) {
  struct Case {
    int busyMinutes;  // leading minutes of intensity 8, the rest still
    double still;
    int window;
    double threshold;
    double base;
  };
  // The rows sit on both sides of the limits: 0.44 and 0.45, then 0.75 and 0.76. The still minute
  // beside the busy stretch is not counted, which fits a count over three-minute means: 55 busy
  // minutes leave 45 at zero intensity, yet the fraction is 0.44. With no busy minute there is no
  // such loss and the fraction is 1.0.
  const Case cases[] = {
      {100, 0.0, 6, 1.0, 0.05},         {55, 0.44, 6, 1.0, 0.222 * 0.44 + 0.05}, {54, 0.45, 8, 0.5, 0.333 * 0.45},
      {24, 0.75, 8, 0.5, 0.333 * 0.75}, {23, 0.76, 10, 0.0, 0.76 - 0.5},         {0, 1.0, 10, 0.0, 0.5},
  };
  for (const Case& c : cases) {
    auto minutes = quiet_minutes(100);
    for (int i = 0; i < c.busyMinutes; ++i) minutes[i].intensity = 8;
    SleepStager stager(minutes);
    stager.stage();
    EXPECT_DOUBLE_EQ(stager.still_fraction(), c.still) << c.busyMinutes;
    EXPECT_EQ(stager.staging_window(), c.window) << c.busyMinutes;
    EXPECT_EQ(stager.staging_threshold(), c.threshold) << c.busyMinutes;
    EXPECT_NEAR(stager.base(), c.base, 1e-12) << c.busyMinutes;
    EXPECT_NEAR(stager.upper() - stager.lower(), 0.2, 1e-12);
  }
}

TEST(SleepStagerTest, AStillCandidateIsDeepBetweenLightEdges) {
  SleepStager stager(quiet_minutes(100));
  stager.stage();
  EXPECT_EQ(pattern_of(stager.modes()), repeat('L', 10) + repeat('D', 80) + repeat('L', 10));
  auto minutes = quiet_minutes(100);
  stager.write_back(minutes);
  EXPECT_EQ(minutes[9].mode, 4);
  EXPECT_EQ(minutes[10].mode, 5);
}

TEST(SleepStagerTest, DeepMinutesMoveLessThanFour) {
  // Over six minutes a lone 3 or 4 averages 0.5 or 0.67, both under the threshold of 1, so that
  // mean cannot tell the two apart. Minute 48 also lies just before the ten light minutes at the
  // end, which would hide the difference.
  for (const auto& [intensity, mode] : {std::pair{3, 5}, std::pair{4, 4}}) {
    auto minutes = quiet_minutes(60);
    for (int i = 0; i < 36; ++i) minutes[i].intensity = 8;  // still fraction 1/3: window 6, threshold 1
    minutes[48].intensity = static_cast<uint8_t>(intensity);
    SleepStager stager(minutes);
    stager.stage();
    ASSERT_EQ(stager.staging_window(), 6);
    EXPECT_EQ(stager.modes()[48], mode) << "intensity " << intensity;
  }
}

TEST(SleepStagerTest, DeepRunsGrowIntoQuietLightRunsDownToTenMinutes) {
  auto modes = modes_of(repeat('L', 15) + repeat('D', 20) + repeat('L', 15));
  std::vector<float> mean3(modes.size(), 0.0f);
  SleepStager::grow_deep_runs(modes, mean3);
  EXPECT_EQ(pattern_of(modes), repeat('L', 10) + repeat('D', 30) + repeat('L', 10));

  modes = modes_of(repeat('L', 15) + repeat('D', 20) + repeat('L', 15));
  mean3[14] = 2.0f;  // the light minute before the deep run moves too much
  SleepStager::grow_deep_runs(modes, mean3);
  EXPECT_EQ(pattern_of(modes), repeat('L', 15) + repeat('D', 25) + repeat('L', 10));

  // A mean of 1.5 still lets deep sleep grow, while 2.0 above stopped it. The leading run of ten
  // has nothing to give and the trailing run of eleven gives one minute.
  modes = modes_of(repeat('L', 10) + repeat('D', 20) + repeat('L', 11));
  mean3.assign(modes.size(), 1.5f);
  SleepStager::grow_deep_runs(modes, mean3);
  EXPECT_EQ(pattern_of(modes), repeat('L', 10) + repeat('D', 21) + repeat('L', 10));
}

TEST(SleepStagerTest, ShortLightRunsWidenToTenMinutes) {
  const std::string night = repeat('D', 20) + repeat('L', 4) + repeat('D', 20);
  auto modes = modes_of(night);
  std::vector<float> mean3(modes.size(), 0.0f);
  SleepStager::widen_short_light_runs(modes, mean3);
  EXPECT_EQ(pattern_of(modes), repeat('D', 17) + repeat('L', 10) + repeat('D', 17)) << "ties alternate sides";

  modes = modes_of(night);
  // Minute 24 is the first deep one after the light run. All six added minutes come from that
  // side, and 3.9 is not busy enough to push the run past ten.
  for (size_t i = 24; i < mean3.size(); ++i) mean3[i] = 3.9f;
  SleepStager::widen_short_light_runs(modes, mean3);
  EXPECT_EQ(pattern_of(modes), repeat('D', 20) + repeat('L', 10) + repeat('D', 14)) << "the busier side widens";

  modes = modes_of(night);
  mean3.assign(modes.size(), 0.0f);
  // Six minutes taken on the left reach ten at minute 14, but minutes 14, 13 and 12 are busy, so
  // the run goes on until it takes the quiet minute 11: 4 + 9 = 13.
  for (int i = 12; i <= 19; ++i) mean3[i] = 6.0f;
  SleepStager::widen_short_light_runs(modes, mean3);
  EXPECT_EQ(pattern_of(modes), repeat('D', 11) + repeat('L', 13) + repeat('D', 20))
      << "a busy edge keeps the run widening past ten minutes";
}

TEST(SleepStagerTest, ShortLightRunsAtTheEdgesStay) {
  auto modes = modes_of(repeat('L', 4) + repeat('D', 20));
  std::vector<float> mean3(modes.size(), 0.0f);
  SleepStager::widen_short_light_runs(modes, mean3);
  EXPECT_EQ(pattern_of(modes), repeat('L', 4) + repeat('D', 20));
  // One deep minute after the run is still too few to make it an inner run. This night also has 24
  // minutes, so the same means fit.
  modes = modes_of(repeat('D', 20) + repeat('L', 3) + "D");
  SleepStager::widen_short_light_runs(modes, mean3);
  EXPECT_EQ(pattern_of(modes), repeat('D', 20) + repeat('L', 3) + "D");
}

TEST(SleepStagerTest, EdgesAndMinutesAroundAwakeStretchesAreLight) {
  auto modes = modes_of(repeat('D', 30) + repeat('A', 3) + repeat('D', 27));
  SleepStager::lighten_edges(modes);
  EXPECT_EQ(pattern_of(modes), repeat('L', 10) + repeat('D', 15) + repeat('L', 5) + repeat('A', 3) + repeat('L', 5) +
                                   repeat('D', 12) + repeat('L', 10));

  modes = modes_of(repeat('D', 10) + "A" + repeat('D', 49));
  SleepStager::lighten_edges(modes);
  EXPECT_EQ(pattern_of(modes), repeat('L', 10) + "A" + repeat('L', 5) + repeat('D', 34) + repeat('L', 10))
      << "an awake run starting at position 10 lightens only the minutes after it";
}

TEST(SleepStagerTest, DeepRunsShorterThanTenMinutesBecomeLight) {
  auto modes =
      modes_of(repeat('L', 5) + repeat('D', 9) + repeat('L', 5) + repeat('D', 10) + repeat('L', 3) + repeat('D', 9));
  SleepStager::clear_short_deep_runs(modes);
  EXPECT_EQ(pattern_of(modes), repeat('L', 19) + repeat('D', 10) + repeat('L', 12));
}

}  // namespace
