/*
 * Checks the steps of the sleep analysis one by one, on small inputs placed right at the limits of
 * each rule. The early steps mark and smooth a Copy, whose vectors hold one value per minute; the
 * later ones find, prune, merge, trim and select candidates and write stages into the mode of the
 * minute records. Scoring is tested by setting the monitor's fields directly. One randomized test
 * holds the combined marking against the single rules.
 */
#include "analysis/SleepMonitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using Copy = SleepMonitor::Copy;

// A copy of `length` minutes of one intensity, no steps, mode 0.
Copy copy_of(int length, int intensity) {
  Copy copy;
  copy.intensity.assign(length, intensity);
  copy.steps.assign(length, 0);
  copy.mode.assign(length, 0);
  return copy;
}

// Counts from first to last, both included.
int count_mode(const std::vector<int>& modes, int mode, int first, int last) {
  int n = 0;
  for (int i = first; i <= last; ++i) n += modes[i] == mode;
  return n;
}

std::vector<MinuteRecord> still_minutes(int count) {
  return std::vector<MinuteRecord>(count, MinuteRecord{0, 0, 0, 0});
}

TEST(SleepMonitorTest, MinutesWithoutDataBeforeTheLastRecordedOneAreNotWorn) {
  Copy copy = copy_of(6, 0);
  // Minute 3 is the last with data, so the result is 4, the number of minutes up to and including
  // it. The 126s behind it stay as they are.
  copy.mode = {126, 0, 126, 0, 126, 126};
  EXPECT_EQ(SleepMonitor::mark_no_data(copy), 4);
  EXPECT_EQ(copy.mode, (std::vector<int>{3, 0, 3, 0, 126, 126}));

  // With no recorded minute at all the result is 1, not 0.
  copy.mode.assign(5, 126);
  EXPECT_EQ(SleepMonitor::mark_no_data(copy), 1) << "the first minute alone is marked";
  EXPECT_EQ(copy.mode[0], 3);
}

TEST(SleepMonitorTest, StillBandsOfEightyMinutesAreNotWorn) {
  struct Case {
    std::vector<int> nonZero;  // intensities of the first minutes, the rest are 0
    bool notWorn;
  };
  // Both limits must be met. Four minutes at 1 have a mean of 0.05 but only 95 % zeros, so they
  // fail; a single 8 leaves 79 zeros but has a mean of 8 / 80 = 0.1, so it fails too. A single 7
  // gives 0.0875 and passes.
  const Case cases[] = {
      {{}, true},
      {{1, 1, 1}, true},      // 77 zeros: above 95 %
      {{1, 1, 1, 1}, false},  // 76 zeros: exactly 95 %
      {{7}, true},
      {{8}, false},  // mean exactly 0.1
  };
  for (const Case& c : cases) {
    Copy copy = copy_of(80, 0);
    for (size_t i = 0; i < c.nonZero.size(); ++i) copy.intensity[i] = c.nonZero[i];
    // The copy is exactly one window long, so either the whole of it is marked, moving minutes
    // included, or nothing.
    SleepMonitor::mark_still_bands(copy, 80);
    EXPECT_EQ(count_mode(copy.mode, 3, 0, 79), c.notWorn ? 80 : 0) << c.nonZero.size() << " moving minutes";
  }
  Copy shortRange = copy_of(100, 0);
  // The copy has 100 still minutes, but with n = 79 no window of 80 fits.
  SleepMonitor::mark_still_bands(shortRange, 79);
  EXPECT_EQ(count_mode(shortRange.mode, 3, 0, 99), 0) << "windows lie within the first n minutes";
}

// 20 busy minutes, `quiet` quiet minutes (of which `zeros` at 0, the others
// at 1), then busy again so the quiet stretch ends.
Copy busy_then_quiet(int busyIntensity, int quiet, int zeros) {
  // The filling value of 16 remains in the last 20 minutes and ends the quiet stretch, which
  // therefore lies at 20 to 19 + quiet.
  Copy copy = copy_of(20 + quiet + 20, 16);
  for (int i = 0; i < 20; ++i) copy.intensity[i] = busyIntensity;
  for (int i = 20; i < 20 + quiet; ++i) copy.intensity[i] = i - 20 < zeros ? 0 : 1;
  return copy;
}

TEST(SleepMonitorTest, QuietAfterActivityIsNotWorn) {
  struct Case {
    const char* what;
    int busy, quiet, zeros;
    bool notWorn;
  };
  // The drop compares 20 minutes of activity with the quiet after them: 20 * 60 = 1200 is enough,
  // 20 * 59 = 1180 is not. Ten quiet minutes are needed, and more than 80 % of them at 0: 17 of 20
  // passes, 16 of 20 does not.
  const Case cases[] = {
      {"drop of 1200", 60, 10, 10, true}, {"drop of 1180", 59, 10, 10, false}, {"nine quiet minutes", 60, 9, 9, false},
      {"85 % still", 70, 20, 17, true},   {"80 % still", 70, 20, 16, false},
  };
  for (const Case& c : cases) {
    Copy copy = busy_then_quiet(c.busy, c.quiet, c.zeros);
    SleepMonitor::mark_quiet_after_activity(copy, static_cast<int>(copy.mode.size()));
    EXPECT_EQ(count_mode(copy.mode, 3, 20, 19 + c.quiet), c.notWorn ? c.quiet : 0) << c.what;
    EXPECT_EQ(count_mode(copy.mode, 3, 0, 19), 0) << c.what;
  }
  // Intensity is 0 in the busy part here, so steps alone must make it count as activity.
  Copy withSteps = busy_then_quiet(0, 10, 10);
  for (int i = 0; i < 20; ++i) withSteps.steps[i] = 60;  // steps of 30 or more count as activity
  SleepMonitor::mark_quiet_after_activity(withSteps, static_cast<int>(withSteps.mode.size()));
  EXPECT_EQ(count_mode(withSteps.mode, 3, 20, 29), 10);
}

TEST(SleepMonitorTest, QuietBeforeActivityNeedsNinetyPercentStill) {
  struct Case {
    int quiet, zeros;
    bool notWorn;
  };
  // Stricter than the rule after activity: 17 of 20 still minutes, 85 %, pass there but fail here,
  // while 9 of 10 and 18 of 20 reach 90 %.
  for (const Case& c : {Case{10, 9, true}, Case{20, 17, false}, Case{20, 18, true}}) {
    // Mirror of busy_then_quiet: busy again, quiet, then 20 busy minutes.
    Copy forward = busy_then_quiet(70, c.quiet, c.zeros);
    Copy copy = forward;
    // Reversing intensity is enough, since steps and mode are 0 throughout. With 20 minutes on
    // either side, the quiet stretch still starts at 20.
    std::reverse(copy.intensity.begin(), copy.intensity.end());
    SleepMonitor::mark_quiet_before_activity(copy, static_cast<int>(copy.mode.size()));
    const int first = 20;
    EXPECT_EQ(count_mode(copy.mode, 3, first, first + c.quiet - 1), c.notWorn ? c.quiet : 0)
        << c.zeros << " of " << c.quiet;
  }
}

// The one-pass marking against the four rules run one after the other, over
// ranges that mix lost minutes (also at the ends), still bands, busy and quiet
// stretches of every length.
TEST(SleepMonitorTest, OnePassMarksAsTheFourRulesInTurn) {
  // A fixed start makes the trials the same on each run; unsigned arithmetic wraps without
  // undefined behaviour.
  uint32_t state = 12345;
  auto between = [&](int low, int high) {
    state = state * 1664525u + 1013904223u;
    // Drops the low eight bits, which repeat after short periods in a generator of this kind.
    return low + static_cast<int>((state >> 8) % static_cast<uint32_t>(high - low + 1));
  };
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<MinuteRecord> range;
    // Length 0 can be drawn as well, so both ways must also agree on an empty range.
    const int length = between(0, 400);
    while (static_cast<int>(range.size()) < length) {
      const int kind = between(0, 4);
      // Still stretches may last up to 100 minutes, since a still band needs 80; the other kinds
      // stop at 40.
      const int stretch = between(1, kind == 1 ? 100 : 40);
      for (int k = 0; k < stretch; ++k) {
        MinuteRecord m{0, 0, 0, 0};
        if (kind == 0) m.mode = MinuteMode::kNoData;
        if (kind == 2) m.intensity = static_cast<uint8_t>(between(40, 120));
        if (kind == 2) m.steps = static_cast<uint8_t>(between(0, 90));
        // About half of these minutes become 0 through the first factor, which gives quiet
        // stretches of varying stillness.
        if (kind == 3) m.intensity = static_cast<uint8_t>(between(0, 1) * between(0, 16));
        if (kind == 4) m.mode = static_cast<uint8_t>(between(0, 7));
        if (kind == 1 && between(0, 60) == 0) m.intensity = 1;
        range.push_back(m);
      }
    }
    // The last stretch can overshoot, so the range is cut back to the drawn length.
    range.resize(length);
    if (length > 0 && between(0, 3) == 0) range.back().mode = MinuteMode::kNoData;

    Copy inTurn;
    for (const MinuteRecord& m : range) {
      inTurn.intensity.push_back(m.intensity);
      inTurn.steps.push_back(m.steps);
      inTurn.mode.push_back(m.mode);
    }
    // Must run first: its result n bounds the three rules after it. The order of the four is what
    // the single pass has to reproduce.
    const int n = SleepMonitor::mark_no_data(inTurn);
    SleepMonitor::mark_still_bands(inTurn, n);
    SleepMonitor::mark_quiet_after_activity(inTurn, n);
    SleepMonitor::mark_quiet_before_activity(inTurn, n);

    Copy onePass;
    // The count is asserted before the vectors, as a different n would make their comparison
    // pointless.
    ASSERT_EQ(SleepMonitor::copy_and_mark_not_worn(range, onePass), n) << "trial " << trial;
    EXPECT_EQ(onePass.mode, inTurn.mode) << "trial " << trial;
    EXPECT_EQ(onePass.intensity, inTurn.intensity) << "trial " << trial;
    EXPECT_EQ(onePass.steps, inTurn.steps) << "trial " << trial;
  }
}

TEST(SleepMonitorTest, SingleMinutesBetweenNotWornMinutesAreClosed) {
  Copy copy = copy_of(6, 0);
  // Minute 1 stands alone between two 3s and is closed; minutes 3 and 4 are two in a row and stay.
  copy.mode = {3, 0, 3, 0, 0, 3};
  SleepMonitor::close_gaps(copy);
  EXPECT_EQ(copy.mode, (std::vector<int>{3, 3, 3, 0, 0, 3}));
}

TEST(SleepMonitorTest, NoiseFilterJoinsStillMinutesAndRaisesOffWristOnes) {
  Copy scattered = copy_of(15, 0);
  // The values sum to 27, a mean of 1.8 over 15 minutes. Those at 2, 3 and 5 lie between still
  // minutes and drop to 0, while the 9 at the very start has no still minute before it and stays.
  scattered.intensity = {9, 0, 5, 5, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  SleepMonitor::filter_noise(scattered);
  EXPECT_EQ(scattered.intensity, (std::vector<int>{9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  Copy offWrist = copy_of(15, 0);
  offWrist.mode.assign(15, 3);
  // Mode 6 among the 3s does not stop the window from being raised to 20, whereas mode 0 in the
  // same place does, as the next part shows.
  offWrist.mode[7] = 6;
  SleepMonitor::filter_noise(offWrist);
  EXPECT_EQ(offWrist.intensity, std::vector<int>(15, 20));
  Copy mostlyOffWrist = copy_of(15, 0);
  mostlyOffWrist.mode.assign(15, 3);
  mostlyOffWrist.mode[7] = 0;
  SleepMonitor::filter_noise(mostlyOffWrist);
  EXPECT_EQ(mostlyOffWrist.intensity, std::vector<int>(15, 0)) << "one worn minute keeps the window as it is";

  Copy busy = copy_of(15, 0);
  for (int i = 0; i < 11; ++i) busy.intensity[i] = 30;  // 330 / 15 = 22 > 20
  const auto before = busy.intensity;
  SleepMonitor::filter_noise(busy);
  EXPECT_EQ(busy.intensity, before);

  Copy burst = copy_of(15, 0);
  burst.intensity[5] = 100;
  // The minute before has 30 steps in both runs, so only the minute's own count decides: 21 steps
  // keep the burst, 20 let it drop to 0.
  burst.steps[4] = 30;
  burst.steps[5] = 21;
  SleepMonitor::filter_noise(burst);
  EXPECT_EQ(burst.intensity[5], 100) << "a burst with steps is real movement";
  burst.steps[5] = 20;
  SleepMonitor::filter_noise(burst);
  EXPECT_EQ(burst.intensity[5], 0);
}

TEST(SleepMonitorTest, ShortStillRunsCountOnlyAsAfternoonNaps) {
  struct Case {
    const char* what;
    int first, length;
    bool candidate;
  };
  // Today only: the copy starts at today's midnight, offset -1440.
  const Case cases[] = {
      {"45 minutes from 13:00", 780, 45, true},
      {"45 minutes from 09:00", 540, 45, false},
      {"ending at 11:00", 640, 20, false},
      {"ending at 11:01", 641, 20, true},
      {"19 minutes in the afternoon", 780, 19, false},
      {"starting at 16:00", 960, 30, true},
      {"starting at 16:01", 961, 30, false},
      {"an hour in the morning", 540, 60, true},
  };
  // Below an hour, three limits apply: at least 20 minutes, an end after 11:00 and a start no
  // later than 16:00. From 640, 20 minutes end at 660, which is 11:00 and too early; from 641 they
  // end at 661. A run of an hour counts at any time of the cases here.
  for (const Case& c : cases) {
    std::vector<int> intensity(kMinutesPerDay, 10);
    for (int i = c.first; i < c.first + c.length; ++i) intensity[i] = 0;
    const auto found = SleepMonitor::find_candidates(intensity, kMinutesPerDay, 0, -kMinutesPerDay);
    if (c.candidate) {
      ASSERT_EQ(found.size(), 1u) << c.what;
      // A candidate is start, length and last minute, so the last is start + length - 1.
      EXPECT_EQ(found[0], (SleepCandidate{c.first, c.length, c.first + c.length - 1})) << c.what;
    } else {
      EXPECT_TRUE(found.empty()) << c.what;
    }
  }
}

TEST(SleepMonitorTest, CandidatesAreOnTheMinuteArrayAndOpenRunsNeedAnHour) {
  std::vector<int> intensity(1800, 10);
  for (int i = 300; i < 360; ++i) intensity[i] = 0;    // yesterday 23:00, position 1380
  for (int i = 1741; i < 1800; ++i) intensity[i] = 0;  // 59 minutes open at the end
  // The third argument is the position of index 0: index 300 becomes 300 + 1080 = 1380.
  auto found = SleepMonitor::find_candidates(intensity, 1800, 1080, 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], (SleepCandidate{1380, 60, 1439}));
  // Makes the open run 60 minutes long; it starts at 1740 + 1080 = 2820.
  intensity[1740] = 0;
  found = SleepMonitor::find_candidates(intensity, 1800, 1080, 0);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1], (SleepCandidate{2820, 60, 2879}));
  // With n = 1790 only 50 minutes of the open run are seen, so it is dropped again.
  EXPECT_EQ(SleepMonitor::find_candidates(intensity, 1790, 1080, 0).size(), 1u) << "only the first n minutes";
}

TEST(SleepMonitorTest, KeepsAtMostOneHundredCandidates) {
  // Builds 120 runs of an hour, each ended by one moving minute, so that more are found than are
  // kept.
  std::vector<int> intensity;
  for (int k = 0; k < 120; ++k) {
    intensity.insert(intensity.end(), 60, 0);
    intensity.push_back(1);
  }
  const auto found = SleepMonitor::find_candidates(intensity, static_cast<int>(intensity.size()), 0, 0);
  EXPECT_EQ(found.size(), SleepMonitor::kMaxCandidates);
}

TEST(SleepMonitorTest, PrunesCandidatesWithoutSlightMovement) {
  struct Case {
    int length, moving;
    bool kept;
  };
  // From an hour on, 5 % must move slightly: 6 of 120 and 3 of 60 pass, 3 of 61 is 4.9 % and
  // fails. A shorter candidate gets by with less: 2 of 50, 4 %, pass.
  for (const Case& c : {Case{120, 6, true}, Case{120, 5, false}, Case{61, 3, false}, Case{60, 3, true},
                        Case{50, 2, true}, Case{50, 1, false}}) {
    auto minutes = still_minutes(200);
    // Alternates 59 and 6, so high and low slight movement both have to count.
    for (int i = 0; i < c.moving; ++i) minutes[10 + i * 5].intensity = i % 2 ? 6 : 59;
    // If this minute counted, the case with 5 of 120 would reach 6 and be kept.
    minutes[11].intensity = 60;  // too much to be slight movement
    std::vector<SleepCandidate> candidates{{10, c.length, 10 + c.length - 1}};
    SleepMonitor::prune_candidates(candidates, minutes);
    EXPECT_EQ(candidates.size(), c.kept ? 1u : 0u) << c.moving << " of " << c.length;
  }
}

TEST(SleepMonitorTest, MostlyNotWornGapIsSleptThrough) {
  auto minutes = still_minutes(500);
  // 80 % of the gap from 220 to 279 is not worn, so both candidates become one from 100 to 399
  // before staging.
  for (int i = 220; i < 268; ++i) minutes[i].mode = MinuteMode::kNotWorn;  // 48 of 60
  std::vector<SleepCandidate> candidates{{100, 120, 219}, {280, 120, 399}};
  SleepMonitor::merge_and_stage(candidates, minutes);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0], (SleepCandidate{100, 300, 399}));
  // Covers the gap as well: its not-worn minutes must have been replaced by sleep stages.
  for (int i = 100; i <= 399; ++i) {
    ASSERT_TRUE(minutes[i].mode == 4 || minutes[i].mode == 5) << "minute " << i << " is staged";
  }
}

TEST(SleepMonitorTest, MostlyWornGapIsAwakeAndMergedAfterStaging) {
  auto minutes = still_minutes(500);
  // Only 20 % of the gap is not worn, so the sleeper counts as awake in it and the whole gap gets
  // mode 7.
  for (int i = 220; i < 232; ++i) minutes[i].mode = MinuteMode::kNotWorn;  // 12 of 60
  std::vector<SleepCandidate> candidates{{100, 120, 219}, {280, 120, 399}};
  SleepMonitor::merge_and_stage(candidates, minutes);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0], (SleepCandidate{100, 301, 399}));
  for (int i = 220; i < 280; ++i) ASSERT_EQ(minutes[i].mode, 7) << "minute " << i;
  // Staged separately: each candidate has its own light edges.
  EXPECT_EQ(minutes[219].mode, 4);
  // The light edge ends within ten minutes: 219 is light and 209 is deep, and likewise 280 and 290
  // on the other side.
  EXPECT_EQ(minutes[209].mode, 5);
  EXPECT_EQ(minutes[280].mode, 4);
  EXPECT_EQ(minutes[290].mode, 5);
}

TEST(SleepMonitorTest, CandidatesFarApartStaySeparate) {
  auto minutes = still_minutes(500);
  // The gap runs from 200 to 289, longer than the 60 minutes bridged in the two tests above.
  std::vector<SleepCandidate> candidates{{100, 100, 199}, {290, 100, 389}};
  SleepMonitor::merge_and_stage(candidates, minutes);
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(minutes[240].mode, 0) << "a gap of 90 minutes is left alone";
}

TEST(SleepMonitorTest, BusyPairsWakeTheSleeper) {
  const SleepCandidate night{100, 200, 299};
  auto minutes = still_minutes(400);
  // A pair is judged by its sum, 61 + 60 = 121 here. Far from both ends, only the two minutes
  // themselves are marked.
  minutes[200].intensity = 61;
  minutes[201].intensity = 60;
  SleepMonitor::mark_awake(night, minutes);
  EXPECT_EQ(minutes[199].mode, 0);
  EXPECT_EQ(minutes[200].mode, 7);
  EXPECT_EQ(minutes[201].mode, 7);
  EXPECT_EQ(minutes[202].mode, 0);

  minutes = still_minutes(400);
  // Steps count by pair too, 26 + 25 = 51. So close to the start, the marking reaches back to
  // minute 100.
  minutes[105].steps = 26;
  minutes[106].steps = 25;
  // One minute of 121 makes a busy pair with the still minute before it, so marking starts at 293
  // and runs on to the candidate's end.
  minutes[294].intensity = 121;
  SleepMonitor::mark_awake(night, minutes);
  for (int i = 100; i <= 106; ++i) EXPECT_EQ(minutes[i].mode, 7) << "near the start, minute " << i;
  EXPECT_EQ(minutes[107].mode, 0);
  EXPECT_EQ(minutes[292].mode, 0);
  for (int i = 293; i <= 299; ++i) EXPECT_EQ(minutes[i].mode, 7) << "near the end, minute " << i;
  EXPECT_EQ(minutes[300].mode, 0) << "nothing outside the candidate";
}

TEST(SleepMonitorTest, BusyPairsWithinTenMinutesOfTheLastMarkSpreadTheWaking) {
  const SleepCandidate night{100, 200, 299};
  for (int pair : {108, 109}) {
    auto minutes = still_minutes(400);
    minutes[pair].intensity = 61;
    minutes[pair + 1].intensity = 60;
    SleepMonitor::mark_awake(night, minutes);
    // Minute 99, just before the candidate, acts as the last mark. A pair at 108 is 9 minutes away
    // and fills back to 100; one at 109 is 10 away and marks only 109 and 110.
    const int firstAwake = pair - 99 < 10 ? 100 : pair;
    for (int i = 100; i <= pair + 2; ++i) {
      EXPECT_EQ(minutes[i].mode, i >= firstAwake && i <= pair + 1 ? 7 : 0) << "pair at " << pair << ", minute " << i;
    }
  }
}

TEST(SleepMonitorTest, TrimmingToTwentyOneMinutesKeepsAndToTwentyRemoves) {
  auto minutes = still_minutes(200);
  // Trimming moves the start to 29 and leaves 40 - 19 = 21 minutes, just enough. The second
  // candidate is left with 20 and goes.
  for (int i = 10; i < 29; ++i) minutes[i].mode = 7;    // 19 leading awake minutes of 40
  for (int i = 100; i < 120; ++i) minutes[i].mode = 7;  // 20 leading awake minutes of 40
  for (int i = 150; i < 190; ++i) minutes[i].mode = 7;  // awake throughout
  std::vector<SleepCandidate> candidates{{10, 40, 49}, {100, 40, 139}, {150, 40, 189}};
  SleepMonitor::trim_candidates(candidates, minutes);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0], (SleepCandidate{29, 21, 49}));
}

TEST(SleepMonitorTest, SelectsTheLongestCandidateOverlappingTheEarlyMorning) {
  // Yesterday present: today's midnight is 1440 and 06:00 is 1800.
  const std::vector<SleepCandidate> candidates{
      {1300, 100, 1399},  // ends before midnight
      {1380, 300, 1679},
      {1500, 300, 1799},  // as long: the first wins
      {1801, 900, 2700},  // starts after 06:00
  };
  // The result is an index into the list, not a position.
  EXPECT_EQ(SleepMonitor::select_window(candidates, 0), 1);
  // A start at exactly 06:00 still overlaps: both have length 21 and the first is returned.
  EXPECT_EQ(SleepMonitor::select_window({{1800, 21, 1820}, {1420, 21, 1440}}, 0), 0);
  // With offset -1440 positions count from today's midnight, so minute 0 is already in the early
  // morning.
  EXPECT_EQ(SleepMonitor::select_window({{0, 300, 299}}, -1440), 0);
  // An empty list gives -1, which callers must not use as an index.
  EXPECT_EQ(SleepMonitor::select_window({}, 0), -1);
}

TEST(SleepMonitorTest, ScoresOfANight) {
  struct Case {
    const char* what;
    int32_t start, end, deep, awake, awakeCount;
    double duration, startScore, deepRatio, awakeDuration, awakeNumber;
  };
  const double e = std::exp(1.0);
  // Both duration and start fall off as exp(-h * h / 8), h being the hours away from 8 hours of
  // sleep or from 22:00. Four hours off gives exp(-2), one hour off exp(-1 / 8). Awake minutes are
  // taken off first: 1320 to 1839 is 520 minutes, less 40 leaves 480, so the duration score stays
  // at 25.
  const Case cases[] = {
      {"8 hours from 22:00", 1320, 1799, 0, 0, 0, 25, 15, 0, 15, 15},
      {"7 hours from 23:00, 1 h deep", 1380, 1799, 60, 0, 0, 25 * std::exp(-1.0 / 8), 15 * std::exp(-1.0 / 8),
       5 * (1 - std::exp(-(60.0 / 420) * (60.0 / 420) / 0.01387778)), 15, 15},
      {"awake twice for 40 minutes", 1320, 1839, 0, 40, 2, 25, 15, 0, 15 / std::sqrt(e),
       15 * std::exp(-4 / 3.55537778)},
      {"4 hours from 02:00", 1560, 1799, 0, 0, 0, 25 / e / e, 15 * std::exp(-2.0), 0, 15, 15},
  };
  for (const Case& c : cases) {
    SleepMonitor monitor;
    monitor.windowStart = c.start;
    monitor.windowEnd = c.end;
    monitor.deepMinutes = c.deep;
    monitor.awakeMinutes = c.awake;
    monitor.awakeCount = c.awakeCount;
    monitor.score_quality();
    EXPECT_NEAR(monitor.durationScore, c.duration, 1e-9) << c.what;
    EXPECT_NEAR(monitor.startScore, c.startScore, 1e-9) << c.what;
    EXPECT_NEAR(monitor.deepRatioScore, c.deepRatio, 1e-9) << c.what;
    EXPECT_NEAR(monitor.awakeDurationScore, c.awakeDuration, 1e-9) << c.what;
    EXPECT_NEAR(monitor.awakeNumScore, c.awakeNumber, 1e-9) << c.what;
    const double sum = c.duration + c.startScore + c.deepRatio + c.awakeDuration + c.awakeNumber;
    // The five parts can reach 25 + 15 + 5 + 15 + 15 = 75, which is scaled to 100.
    EXPECT_NEAR(monitor.qualityIndex, sum * 100 / 75, 1e-9) << c.what;
    EXPECT_EQ(monitor.remRatioScore, 0);
    EXPECT_EQ(monitor.questionaireScore, 0);
  }
}

TEST(SleepMonitorTest, NoScoresWhenAwakeMinutesExceedTheWindow) {
  SleepMonitor monitor;
  // The window is inclusive and 20 minutes long, one less than the awake minutes, so the scores
  // stay at 0.
  monitor.windowStart = 1400;
  monitor.windowEnd = 1419;
  monitor.awakeMinutes = 21;
  monitor.score_quality();
  EXPECT_EQ(monitor.qualityIndex, 0);
  EXPECT_EQ(monitor.durationScore, 0);
}

TEST(SleepMonitorTest, DeepRunRanking) {
  using Stage = SleepMonitor::Stage;
  struct Case {
    Stage a, b;
    bool aHigher;
  };
  // A difference of 4 in length decides at once for the shorter run. Up to 3, as with 13 and 10,
  // the higher mean wins, and the length decides only between equal means. Two equal runs give
  // false, so neither ranks above the other.
  const Case cases[] = {
      {{0, 0, 10, 1.0f}, {0, 0, 14, 0.0f}, true},   // clearly shorter
      {{0, 0, 18, 9.0f}, {0, 0, 14, 0.0f}, false},  // clearly longer
      {{0, 0, 13, 2.0f}, {0, 0, 10, 1.0f}, true},   // similar length, busier
      {{0, 0, 10, 1.0f}, {0, 0, 13, 2.0f}, false},
      {{0, 0, 11, 1.0f}, {0, 0, 12, 1.0f}, true},  // equal means: the shorter
      {{0, 0, 12, 1.0f}, {0, 0, 12, 1.0f}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.has_higher_score_than(c.b), c.aHigher) << c.a.length << " vs " << c.b.length;
  }
}

}  // namespace
