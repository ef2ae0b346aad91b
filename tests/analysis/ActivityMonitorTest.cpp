/*
 * Checks the activity analysis, first rule by rule through static functions and then as a whole
 * through analyze(). Minutes are classified by their steps, priced in distance and calories, and
 * grouped: separators cut the day, the stretches between them become candidate spans, and accepted
 * spans become segments with a kind. A whole analysis also fills hourly records and daily totals,
 * which count movement that no segment holds. analyze() changes the minutes it is given, and the
 * bucket size has to be set before the call.
 */
#include "analysis/ActivityMonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/DayBuilder.h"

namespace {

using analysis_test::idle_minutes;
using analysis_test::male_person;
using analysis_test::set_minutes;

// Minutes from a pattern: '0' idle, 'W' walk, 'R' run, '3' not worn, 'S' light sleep.
std::vector<MinuteRecord> pattern(const std::string& modes) {
  // Steps and level stay zero, so functions fed from a pattern can judge by the mode alone.
  std::vector<MinuteRecord> minutes;
  for (char c : modes) {
    const uint8_t mode = c == 'W' ? 1 : c == 'R' ? 2 : c == '3' ? 3 : c == 'S' ? 4 : 0;
    minutes.push_back(MinuteRecord{mode, 0, 0, 0});
  }
  return minutes;
}

// The day's 1547.5 kcal are 10 x 60 + 6.25 x 170 - 5 x 24 + 5, spread here over 1440 minutes.
const double kMaleBasal = 1547.5 / 1440;  // 170 cm, 60 kg, 24 years

TEST(ActivityMonitorTest, ClassifiesMinutesByTheirSteps) {
  struct Case {
    uint8_t mode;
    int steps;
    uint8_t expected;
  };
  // Modes 1, 2 and 7 are decided again from the steps: walking starts at 15 and running at 132.
  // Mode 2 is the exception at the low end, where 0 steps still give a walk and not an idle
  // minute. Modes 0, 3, 4 and 126 pass through whatever their steps.
  const Case cases[] = {
      {1, 14, 0}, {1, 15, 1}, {1, 131, 1}, {1, 132, 2}, {2, 131, 1}, {2, 132, 2}, {2, 0, 1},
      {7, 14, 0}, {7, 15, 1}, {7, 132, 2}, {0, 200, 0}, {4, 50, 4},  {3, 200, 3}, {126, 0, 126},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActivityMonitor::classify_minute(c.mode, c.steps), c.expected)
        << "mode " << int(c.mode) << " steps " << c.steps;
  }
}

TEST(ActivityMonitorTest, CountsOnlyModesThatCarryActivity) {
  for (int mode = 0; mode < 16; ++mode) {
    // That leaves 0 to 5, 7, 11 and 12.
    const bool counted = mode == 11 || mode == 12 || (mode < 8 && mode != 6);
    EXPECT_EQ(ActivityMonitor::is_counted(mode), counted) << "mode " << mode;
  }
  EXPECT_FALSE(ActivityMonitor::is_counted(MinuteMode::kNoData));
}

TEST(ActivityMonitorTest, DistanceOfAMinuteFollowsTheCadenceBands) {
  struct Case {
    int steps;
    double metres;
  };
  // At 170 cm a step measures 0.6426 m at both 10 and 90 steps a minute, then lengthens with the
  // cadence to 0.714 m at 100 and 0.8568 m at 120. At 121 it drops to about 0.691 m, so one step
  // more gives a shorter minute: 83.6 m after 102.8 m.
  const Case cases[] = {{10, 6.426}, {90, 57.834}, {91, 59.12634}, {100, 71.4}, {120, 102.816}, {121, 83.629392}};
  for (const Case& c : cases) {
    EXPECT_NEAR(ActivityMonitor::minute_distance(170, c.steps), c.metres, 1e-9) << c.steps << " steps";
  }
}

TEST(ActivityMonitorTest, MetScalesTheFirstFasterTableRow) {
  struct Case {
    double speed;
    double met;
  };
  // The row is the first whose speed is not below the given one, and its MET is scaled by given
  // speed over row speed. For 71.4 m a minute that is the 80.467 row: 71.4 x 3.3 / 80.467 = 2.928.
  // Beyond the table the same scaling goes on past the last row's own value: 400 gives about 24.5
  // against its 23.
  const Case cases[] = {
      {71.4, 71.4 * 3.3 / 80.467},  // row 3
      {6.426, 1.5},                 // slower than walking: the floor
      {40.233, 2.0},                // exactly a row's speed picks that row
      {53.0, 53.0 * 2.5 / 53.645},
      {400.0, 400.0 * 23.0 / 375.52},  // beyond the table: the last row
  };
  for (const Case& c : cases) EXPECT_NEAR(ActivityMonitor::met_for_speed(c.speed), c.met, 1e-12) << c.speed;
  EXPECT_NEAR(ActivityMonitor::met_for_speed(71.4), 2.928, 1e-3);
}

TEST(ActivityMonitorTest, BasalRateFollowsSexWeightHeightAndAge) {
  const PersonInfo male{0, 175, 70, 30, 0};
  const PersonInfo female{1, 175, 70, 30, 0};
  // 10 x 70 + 6.25 x 175 - 5 x 30 + 5 = 1648.75 kcal a day. The daily figure is 1.06875 times
  // that, and the female rate lies 166 kcal a day lower.
  EXPECT_NEAR(ActivityMonitor::basal_calories_per_minute(&male), 1648.75 / 1440, 1e-12);
  EXPECT_NEAR(ActivityMonitor::daily_calories(&male), 1762.1015625, 1e-9);
  EXPECT_NEAR(ActivityMonitor::basal_calories_per_minute(&female), 1.0296875, 1e-12);
  EXPECT_NEAR(ActivityMonitor::daily_calories(&female), 1584.6890625, 1e-9);
  const PersonInfo young{0, 170, 60, 24, 0};
  EXPECT_NEAR(ActivityMonitor::daily_calories(&young), 1653.890625, 1e-9);
}

TEST(ActivityMonitorTest, UnusableBodyFiguresFallBackToTheDefaultRate) {
  const PersonInfo noHeight{0, 0, 70, 30, 0};
  const PersonInfo noWeight{0, 170, 0, 30, 0};
  // Both figures are present here, but the formula goes below zero: 10 + 62.5 - 1000 - 161 =
  // -1088.5.
  const PersonInfo negativeRate{1, 10, 1, 200, 0};
  // The cast gives the braced list a single element type; a bare nullptr beside the addresses
  // would keep it from being deduced.
  for (const PersonInfo* person : {static_cast<const PersonInfo*>(nullptr), &noHeight, &noWeight, &negativeRate}) {
    // The default is 1560 kcal a day over 1440 minutes, and 1560 x 1.06875 = 1667.25 is its daily
    // figure.
    EXPECT_DOUBLE_EQ(ActivityMonitor::basal_calories_per_minute(person), 1.0833333333333333);
    EXPECT_NEAR(ActivityMonitor::daily_calories(person), 1667.25, 1e-9);
  }
}

// A level is wiped when neither neighbour has one. Two levelled minutes side by side, like the 3
// and 4 in the second case, hold each other up.
TEST(ActivityMonitorTest, ClearsOnlyOneMinuteRunsOfLevels) {
  struct Case {
    std::vector<uint8_t> levels;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      {{0, 3, 0, 0}, {0, 0, 0, 0}}, {{0, 3, 4, 0}, {0, 3, 4, 0}},
      {{5, 0, 0, 0}, {0, 0, 0, 0}},  // no previous minute in the scan
      {{0, 0, 0, 5}, {0, 0, 0, 0}},  // no next minute at all
      {{2, 0, 6, 6}, {0, 0, 6, 6}},
  };
  for (const Case& c : cases) {
    std::vector<MinuteRecord> minutes;
    for (uint8_t level : c.levels) minutes.push_back(MinuteRecord{1, 20, 0, level});
    ActivityMonitor::clear_isolated_levels(minutes, 0, static_cast<int32_t>(minutes.size()));
    for (size_t i = 0; i < minutes.size(); ++i) EXPECT_EQ(minutes[i].level, c.expected[i]) << "minute " << i;
  }
  // The next minute counts even when it lies past the scan (tomorrow's first).
  std::vector<MinuteRecord> minutes{{1, 20, 0, 0}, {1, 20, 0, 3}, {1, 20, 0, 4}};
  // The end of the scan is exclusive, so minute 2 is not scanned itself, yet its level 4 saves the
  // 3 before it.
  ActivityMonitor::clear_isolated_levels(minutes, 0, 2);
  EXPECT_EQ(minutes[1].level, 3);
}

TEST(ActivityMonitorTest, SeparatorsAreLongIdleRunsAndNonMovingModes) {
  struct Case {
    std::string modes;
    int32_t today;
    std::vector<MinuteSpan> expected;
  };
  // Spans include both ends. Idle time needs ten minutes to separate, while a single not-worn
  // minute is enough. Runs that end before today's first minute are dropped, and one that reaches
  // across it is clipped: with today at 5 the run 0 to 9 becomes 5 to 9. It still separates
  // although five minutes are left, so its length is judged before the clipping.
  const Case cases[] = {
      {"0000000000WWW", 0, {{0, 9}}},
      {"000000000WWW", 0, {}},  // nine idle minutes do not separate
      {"WW3WW", 0, {{2, 2}}},
      {"WWSSW", 0, {{2, 3}}},
      {"WWW0000000000", 0, {}},  // the last run never separates
      {"0000000000WW0000000000WW", 5, {{5, 9}, {12, 21}}},
      {"0000000000WW0000000000WW", 12, {{12, 21}}},
  };
  for (const Case& c : cases) {
    const auto minutes = pattern(c.modes);
    EXPECT_EQ(ActivityMonitor::find_separators(minutes, 0, c.today, static_cast<int32_t>(minutes.size())), c.expected)
        << c.modes;
  }
}

TEST(ActivityMonitorTest, SpansLieBetweenSeparatorsAndEndAtTheLastMovingMinute) {
  const auto minutes = pattern("0000000000WW0000000000W0W000");
  const auto separators = ActivityMonitor::find_separators(minutes, 0, 0, 28);
  const auto spans = ActivityMonitor::candidate_spans(minutes, separators, 28);
  // The separators are 0 to 9 and 12 to 21. The three idle minutes at the end are no separator, so
  // the second span runs towards the end of the day and is cut back to minute 24, its last moving
  // one.
  EXPECT_EQ(spans, (std::vector<MinuteSpan>{{10, 11}, {22, 24}}));
  // Without a separator there is no candidate at all, however much movement the day holds.
  EXPECT_TRUE(ActivityMonitor::candidate_spans(minutes, {}, 28).empty());
}

TEST(ActivityMonitorTest, AcceptsSpansWithEnoughMovement) {
  struct Case {
    std::string modes;
    std::optional<MinuteSpan> expected;
  };
  // The cases fit two ways in: three minutes of one mode in a row, or five moving minutes that
  // make up at least half of the span, halved in whole numbers. WWRR has neither, with pairs alone
  // and four moving minutes. 0WRWRW00 has five of eight, and the idle ends are trimmed afterwards.
  const Case cases[] = {
      {"WWW", MinuteSpan{0, 2}},
      {"WW", std::nullopt},
      {"RRR", MinuteSpan{0, 2}},
      {"000", std::nullopt},
      {"WW00WW", std::nullopt},             // W = 4
      {"00WWW0", MinuteSpan{2, 4}},         // idle ends trimmed
      {"W0W0W0W0W", MinuteSpan{0, 8}},      // five scattered of nine
      {"W000W000W000W000W", std::nullopt},  // five scattered of seventeen
      {"W0W00W00W0W", MinuteSpan{0, 10}},   // five of eleven: 11 / 2 = 5
      {"W0W000W000WW", std::nullopt},       // five of twelve
      {"WWRR", std::nullopt},
      {"WWRRW", MinuteSpan{0, 4}},
      {"0WRWRW00", MinuteSpan{1, 5}},
  };
  for (const Case& c : cases) {
    const auto minutes = pattern(c.modes);
    const MinuteSpan span{0, static_cast<int32_t>(minutes.size()) - 1};
    EXPECT_EQ(ActivityMonitor::accept_span(minutes, span), c.expected) << c.modes;
  }
}

TEST(ActivityMonitorTest, SegmentKindNeedsThreeRunMinutesInARow) {
  struct Case {
    std::string modes;
    int levelSum;
    int32_t kind;
  };
  // Run minutes have to be consecutive: RRWRR has four of them but no three in a row, so it is a
  // walk. The full-level kind needs a level sum of 6 for each minute, so four minutes need 24 and
  // 23 falls back to a run. The sum is passed in because pattern minutes have level 0.
  const Case cases[] = {
      {"WWW", 3, ActivitySegment::kWalk},        {"RRR", 15, ActivitySegment::kRun},
      {"RRWRR", 10, ActivitySegment::kWalk},     {"RRRW", 10, ActivitySegment::kRun},
      {"WRRR", 10, ActivitySegment::kRun},       {"RRRWRR", 10, ActivitySegment::kRun},
      {"RRRR", 24, ActivitySegment::kFullLevel}, {"RRRR", 23, ActivitySegment::kRun},
  };
  for (const Case& c : cases) {
    const auto minutes = pattern(c.modes);
    const MinuteSpan segment{0, static_cast<int32_t>(minutes.size()) - 1};
    EXPECT_EQ(ActivityMonitor::segment_kind(minutes, segment, c.levelSum), c.kind) << c.modes;
  }
}

class ActivityDayTest : public testing::Test {
 protected:
  // Today only, idle all day; the tests add movement.
  std::vector<MinuteRecord> minutes = idle_minutes(kMinutesPerDay);
  PersonInfo person = male_person();
  ActivityMonitor monitor;

  // The default window, ending before it starts, is empty and means a day without sleep. The flag
  // says that the minutes begin with today and have no yesterday in front.
  void analyze(int32_t windowStart = 0, int32_t windowEnd = -1) {
    monitor.bucket = 60;
    monitor.analyze(minutes, &person, true, windowStart, windowEnd);
  }
};

TEST_F(ActivityDayTest, ThreeWalkMinutesMakeASegmentWithTheirFigures) {
  set_minutes(minutes, 600, 602, MinuteMode::kWalk, 100, 1);
  analyze();
  ASSERT_EQ(monitor.status, ActivityMonitor::kStatusNormal);
  EXPECT_EQ(monitor.steps, 300);
  EXPECT_NEAR(monitor.distance, 214.2, 1e-9);
  ASSERT_EQ(monitor.segments.size(), 1u);
  const ActivitySegment& s = monitor.segments[0];
  EXPECT_EQ(s.start, 600);
  EXPECT_EQ(s.end, 602);
  EXPECT_EQ(s.kind, ActivitySegment::kWalk);
  EXPECT_EQ(s.steps, 300);
  EXPECT_EQ(s.distance, 214);
  // The segment holds every step of the day, so its calories are rounded:
  // 3 x b x (2.928 - 1) = 6.22 and 3 x b = 3.22.
  EXPECT_EQ(s.activityCalories, 6);
  EXPECT_EQ(s.activeBasal, 3);
  EXPECT_EQ(s.restBasal, 0);
  // Level 1 is a third running.
  EXPECT_NEAR(monitor.runDistance, 71.4, 1e-9);
  // Each minute adds ten seconds of running per level: 3 x 1 x 10.
  EXPECT_EQ(monitor.runSeconds, 30);
  EXPECT_NEAR(monitor.activityCalories, 3 * kMaleBasal * (71.4 * 3.3 / 80.467 - 1), 1e-9);
}

TEST_F(ActivityDayTest, IdleMinutesInsideASegmentAddRestingBasal) {
  // Walks on minutes 600, 602 up to 608: five moving minutes of nine are enough for one segment,
  // and the four idle minutes between them stay inside it.
  for (int m = 600; m <= 608; m += 2) set_minutes(minutes, m, m, MinuteMode::kWalk, 100, 1);
  analyze();
  ASSERT_EQ(monitor.segments.size(), 1u);
  const ActivitySegment& s = monitor.segments[0];
  EXPECT_EQ(s.start, 600);
  EXPECT_EQ(s.end, 608);
  EXPECT_EQ(s.steps, 500);
  EXPECT_EQ(s.activeBasal, 5);  // 5 x 1.075
  EXPECT_EQ(s.restBasal, 4);    // 4 x 1.075
}

TEST_F(ActivityDayTest, WalkIdleWalkOfTwoMinutesEachIsNoSegment) {
  set_minutes(minutes, 600, 601, MinuteMode::kWalk, 100, 1);
  set_minutes(minutes, 604, 605, MinuteMode::kWalk, 100, 1);
  analyze();
  // Four moving minutes make no segment, but the day's steps are summed from the minutes and keep
  // all 400.
  EXPECT_EQ(monitor.steps, 400);
  EXPECT_TRUE(monitor.segments.empty());
}

TEST_F(ActivityDayTest, SegmentCaloriesAreRoundedOnlyWhenTheSegmentHoldsEveryStep) {
  // Seven walk minutes: 7 x 2.072 = 14.50 kcal above basal, 7 x b = 7.52 basal.
  set_minutes(minutes, 600, 606, MinuteMode::kWalk, 100, 1);
  // A copy from before the analysis, because analyze() edits the minutes in place and the second
  // half must start from the same input.
  auto walkOnly = minutes;
  analyze();
  ASSERT_EQ(monitor.segments.size(), 1u);
  EXPECT_EQ(monitor.segments[0].activityCalories, 15);
  EXPECT_EQ(monitor.segments[0].activeBasal, 8);

  minutes = walkOnly;
  // Ten steps on an idle minute bring the day to 710 against the segment's 700. The segment no
  // longer holds every step, so 14.50 and 7.52 are cut to 14 and 7 where they were rounded to 15
  // and 8.
  set_minutes(minutes, 900, 900, MinuteMode::kIdle, 10);
  analyze();
  ASSERT_EQ(monitor.segments.size(), 1u);
  EXPECT_EQ(monitor.segments[0].activityCalories, 14);
  EXPECT_EQ(monitor.segments[0].activeBasal, 7);
}

TEST_F(ActivityDayTest, AnHourOfMaximalStepsOutsideSleepIsInvalid) {
  set_minutes(minutes, 60, 119, MinuteMode::kWalk, 255, 5);
  analyze();
  EXPECT_EQ(monitor.status, ActivityMonitor::kStatusInvalidData);
  EXPECT_TRUE(monitor.segments.empty());
}

TEST_F(ActivityDayTest, OneMinuteShortOfMaximalStepsIsValid) {
  set_minutes(minutes, 60, 119, MinuteMode::kWalk, 255, 5);
  minutes[90].steps = 254;
  analyze();
  EXPECT_EQ(monitor.status, ActivityMonitor::kStatusNormal);
  // 15,299 steps, one below the 60 x 255 = 15,300 that make the hour invalid.
  EXPECT_EQ(monitor.hourly[1].steps, 59 * 255 + 254);
  EXPECT_EQ(monitor.hourly[1].activeMinutes, 60);
}

TEST_F(ActivityDayTest, SleepMinutesAreLeftOutOfHoursAndSteps) {
  set_minutes(minutes, 60, 119, MinuteMode::kLightSleep, 255);
  // The window covers the sleeping hour at 60 to 119, so its 15,300 steps reach neither the hourly
  // record nor the day's steps, nor the check for invalid data. allSteps still has them.
  analyze(50, 130);
  EXPECT_EQ(monitor.status, ActivityMonitor::kStatusNormal);
  EXPECT_EQ(monitor.hourly[1].steps, 0);
  EXPECT_EQ(monitor.steps, 0);
  EXPECT_EQ(monitor.allSteps, 60 * 255);
  // The same minutes outside the window are ordinary minutes.
  analyze(200, 300);
  EXPECT_EQ(monitor.status, ActivityMonitor::kStatusInvalidData);
}

TEST_F(ActivityDayTest, HourlyRecordsRoundTheirFigures) {
  set_minutes(minutes, 600, 602, MinuteMode::kWalk, 100, 1);
  analyze();
  ASSERT_EQ(monitor.hourly.size(), 24u);
  const HourlyActivity& h = monitor.hourly[10];
  EXPECT_EQ(h.hour, 10);
  EXPECT_EQ(h.steps, 300);
  EXPECT_EQ(h.distance, 214);
  EXPECT_EQ(h.calories, 6);
  EXPECT_EQ(h.activeBasal, 3);
  // 57 x 1.0747 = 61.26. The full resting hour below gives 64.48, shown as 64.
  EXPECT_EQ(h.restBasal, 61);  // 57 resting minutes
  EXPECT_EQ(h.activeMinutes, 3);
  EXPECT_EQ(monitor.hourly[9].restBasal, 64);
  EXPECT_EQ(monitor.hourly[9].distance, 0);
}

TEST_F(ActivityDayTest, CadenceCarriesOverFromHourToHour) {
  // 61 steps lower the cadence from 1.5 to 1.25 steps a second, so three
  // minutes of 50 steps an hour later count 40 s each, not 33 s.
  set_minutes(minutes, 30, 30, MinuteMode::kWalk, 61);
  set_minutes(minutes, 100, 102, MinuteMode::kWalk, 50);
  analyze();
  EXPECT_EQ(monitor.hourly[0].activeMinutes, 1);
  // 3 x 40 s = 120 s, two whole minutes. At 33 s each it would be 100 s.
  EXPECT_EQ(monitor.hourly[1].activeMinutes, 2);
  EXPECT_EQ(monitor.activeMinutes, 3);
}

TEST_F(ActivityDayTest, ShortNotWornStretchesBecomeIdle) {
  set_minutes(minutes, 100, 129, MinuteMode::kNotWorn, 0);  // 30 minutes
  set_minutes(minutes, 200, 230, MinuteMode::kNotWorn, 0);  // 31 minutes
  analyze();
  // The stretch is rewritten in the caller's minutes, from its first to its last. Thirty minutes
  // is the longest that becomes idle.
  EXPECT_EQ(minutes[100].mode, MinuteMode::kIdle);
  EXPECT_EQ(minutes[129].mode, MinuteMode::kIdle);
  EXPECT_EQ(minutes[200].mode, MinuteMode::kNotWorn);
  EXPECT_EQ(minutes[230].mode, MinuteMode::kNotWorn);
}

TEST_F(ActivityDayTest, MinutesAtFullLevelMakeAFullLevelSegment) {
  set_minutes(minutes, 700, 704, MinuteMode::kRun, 160, 6);
  analyze();
  ASSERT_EQ(monitor.segments.size(), 1u);
  EXPECT_EQ(monitor.segments[0].kind, ActivitySegment::kFullLevel);
  // Five minutes at level 6 and ten seconds per level make 300 s, the full length of the segment.
  EXPECT_EQ(monitor.runSeconds, 5 * 60);
  EXPECT_NEAR(monitor.runDistance, monitor.distance, 1e-9) << "level 6 is all running";
}

TEST_F(ActivityDayTest, LevelsAboveSixRunWithoutRunDistance) {
  // Bit 7 of the sample lifts the level to 8 or more: running calories are
  // (2L + 3) / 15 of the minute's, but only levels 1 to 6 cover run distance.
  set_minutes(minutes, 600, 602, MinuteMode::kWalk, 100, 8);
  analyze();
  EXPECT_EQ(monitor.runDistance, 0);
  EXPECT_NEAR(monitor.runCalories, 19.0 / 15 * monitor.activityCalories, 1e-9);
  EXPECT_NEAR(monitor.walkCalories, -4.0 / 15 * monitor.activityCalories, 1e-9);
  EXPECT_EQ(monitor.runSeconds, 3 * 8 * 10);
}

TEST_F(ActivityDayTest, UncountedModesAddOnlyBasal) {
  set_minutes(minutes, 600, 609, 8, 100, 1);
  set_minutes(minutes, 610, 619, MinuteMode::kExcluded, 100, 1);
  analyze();
  EXPECT_EQ(monitor.steps, 0);
  EXPECT_EQ(monitor.distance, 0);
  // All 1440 minutes count as resting, the twenty with steps included, since their modes carry no
  // activity.
  EXPECT_NEAR(monitor.restBasal, kMinutesPerDay * kMaleBasal, 1e-9);
  EXPECT_EQ(monitor.hourly[10].steps, 2000) << "hours count steps whatever the mode";
}

TEST_F(ActivityDayTest, WithoutHeightOnlyTheDailyFigureIsSet) {
  set_minutes(minutes, 600, 602, MinuteMode::kWalk, 100, 1);
  person.height = 0;
  analyze();
  EXPECT_EQ(monitor.status, ActivityMonitor::kStatusNormal);
  // An unusable height brings in the default rate, here 1560 x 1.06875. The totals for steps and
  // resting basal stay at zero, although the hourly list still has its 24 entries.
  EXPECT_NEAR(monitor.dailyCalories, 1667.25, 1e-9);
  EXPECT_EQ(monitor.steps, 0);
  EXPECT_EQ(monitor.restBasal, 0);
  EXPECT_EQ(monitor.hourly.size(), 24u);
  // A missing person takes the same way as a missing height.
  monitor.analyze(minutes, nullptr, true, 0, -1);
  EXPECT_EQ(monitor.steps, 0);
  EXPECT_NEAR(monitor.dailyCalories, 1667.25, 1e-9);
}

TEST_F(ActivityDayTest, BucketsThatDoNotFitTheDayStayInsideTheRecords) {
  set_minutes(minutes, 1430, 1439, MinuteMode::kWalk, 100, 1);
  monitor.bucket = 7;
  monitor.analyze(minutes, &person, true, 0, -1);
  // 1440 / 7 gives 205 whole buckets, ending at minute 1434. The last record holds the walk
  // minutes 1430 to 1434, 5 x 100 steps; the five minutes after it belong to no record but still
  // count in the day's 1000.
  EXPECT_EQ(monitor.hourly.size(), 205u);
  EXPECT_EQ(monitor.steps, 1000);
  EXPECT_EQ(monitor.hourly[204].steps, 500);  // minutes 1428 to 1434
  monitor.bucket = 2000;
  monitor.analyze(minutes, &person, true, 0, -1);
  // A bucket longer than the day leaves no whole bucket, so the list is empty while the daily
  // total stands.
  EXPECT_TRUE(monitor.hourly.empty());
  EXPECT_EQ(monitor.steps, 1000);
}

TEST(ActivityMonitorYesterdayTest, MinutesBeforeMidnightAreClassifiedButNotCounted) {
  auto minutes = idle_minutes(2 * kMinutesPerDay);
  set_minutes(minutes, 1410, 1412, MinuteMode::kWalk, 100, 2);  // last evening, inside the scan
  set_minutes(minutes, 1300, 1302, MinuteMode::kWalk, 100, 2);  // before the scan
  const PersonInfo person = male_person();
  ActivityMonitor monitor;
  monitor.bucket = 60;
  // With yesterday in front today begins at index 1440. The window 1400 to 1399 holds no sleep,
  // but its start sets where the scan begins, so the walk at 1410 is seen and the one at 1300 is
  // not: 60 running seconds and not 120.
  monitor.analyze(minutes, &person, false, 1400, 1399);
  EXPECT_EQ(monitor.steps, 0);
  EXPECT_EQ(monitor.runSeconds, 3 * 2 * 10) << "a walk run before midnight still counts its levels";
  EXPECT_EQ(minutes[1410].mode, MinuteMode::kWalk);
  EXPECT_TRUE(monitor.segments.empty()) << "separators before midnight are dropped";
}

TEST(ActivityMonitorYesterdayTest, SegmentsAreOnTheDayAxis) {
  auto minutes = idle_minutes(2 * kMinutesPerDay);
  // Input positions count from yesterday's midnight, results from today's: index 1920 comes back
  // as minute 480, in hour 8.
  set_minutes(minutes, 1440 + 480, 1440 + 509, MinuteMode::kWalk, 100, 1);
  const PersonInfo person = male_person();
  ActivityMonitor monitor;
  monitor.bucket = 60;
  monitor.analyze(minutes, &person, false, 1440, 1439);
  ASSERT_EQ(monitor.segments.size(), 1u);
  EXPECT_EQ(monitor.segments[0].start, 480);
  EXPECT_EQ(monitor.segments[0].end, 509);
  EXPECT_EQ(monitor.hourly[8].steps, 3000);
}

}  // namespace
