/*
 * Runs the whole band analysis on raw day bytes: yesterday, today and tomorrow go in through
 * set_data(), run() works on them, and get_results() hands out sleep and activity. The days are
 * laid end to end as minutes, so with a whole yesterday in front today starts at index 1440. Sleep
 * is found first in effect, since the sleeping minutes are left out of the hourly records and
 * charged at a lower basal rate. Days that are missing, partial or full of extreme values must
 * still give defined results.
 */
#include "analysis/BandMonitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/DayBuilder.h"

namespace {

using analysis_test::kRestIntensity;
using analysis_test::kRunCategory;
using analysis_test::kWalkCategory;
using analysis_test::male_person;

// An empty buffer stands for a day that is not there.
const std::vector<uint8_t> kAbsent;

// Awake all day: moving a little, no steps.
DayBuffer awake_day() { return DayBuffer(0).fill(0, kMinutesPerDay - 1, 0, kRestIntensity, 0); }

// Yesterday: awake until 23:00, then the first light phase of the night.
DayBuffer yesterday_before_night() { return awake_day().light_phase(1380, 1439); }

// Today: the night goes on until 07:00 in alternating hours of deep and light
// sleep, then a day with a 30-minute walk at 08:00 and a 30-minute run at 18:00.
DayBuffer today_after_night() {
  // The calls overwrite parts of a full awake day, so whatever they leave out, such as the hour
  // between waking and the walk, stays awake and without steps.
  DayBuffer day = awake_day();
  day.fill(0, 59, 0, 0, 0).light_phase(60, 119).fill(120, 179, 0, 0, 0).light_phase(180, 239);
  day.fill(240, 299, 0, 0, 0).light_phase(300, 359).fill(360, 419, 0, 0, 0);
  day.fill(480, 509, kWalkCategory, 60, 100);
  day.fill(1080, 1109, kRunCategory, 120, 160);
  return day;
}

struct Analysis {
  SleepResult sleep;
  ActivityResult activity;
};

// The caller supplies the monitor so that a test can look at its minutes and counters afterwards.
// The order is fixed: data, run, results.
Analysis analyse(const std::vector<uint8_t>& yesterday, const std::vector<uint8_t>& today,
                 const std::vector<uint8_t>& tomorrow, BandMonitor& monitor) {
  const PersonInfo person = male_person();
  monitor.set_data(&person, 60, yesterday, today, tomorrow);
  monitor.run();
  Analysis result;
  monitor.get_results(result.sleep, result.activity);
  return result;
}

// For tests that need the results alone; a fresh monitor keeps anything from an earlier analysis
// out.
Analysis analyse(const std::vector<uint8_t>& yesterday, const std::vector<uint8_t>& today,
                 const std::vector<uint8_t>& tomorrow = kAbsent) {
  BandMonitor monitor;
  return analyse(yesterday, today, tomorrow, monitor);
}

TEST(BandMonitorTest, RefusedDataLeavesNothingToRun) {
  const auto day = awake_day().bytes();
  const PersonInfo person = male_person();
  struct Case {
    const char* what;
    const PersonInfo* person;
    int32_t bucket;
    const std::vector<uint8_t>* today;
  };
  for (const Case& c : {Case{"no person", nullptr, 60, &day}, Case{"no bucket", &person, 0, &day},
                        Case{"negative bucket", &person, -5, &day}, Case{"no today", &person, 60, &kAbsent}}) {
    BandMonitor monitor;
    monitor.set_data(c.person, c.bucket, day, *c.today, day);
    EXPECT_FALSE(monitor.has_data()) << c.what;
    EXPECT_EQ(monitor.count(), 0) << c.what;
    monitor.run();
    SleepResult sleep;
    ActivityResult activity;
    // A stale value put in on purpose: the zero below shows that get_results() clears the caller's
    // result even when there was no data.
    activity.steps = 99;
    monitor.get_results(sleep, activity);
    EXPECT_EQ(activity.steps, 0) << c.what;
    EXPECT_TRUE(activity.hourly.empty()) << c.what;
    EXPECT_EQ(sleep.hasSleep, 0) << c.what;
  }
}

TEST(BandMonitorTest, LaysTheDaysOutFromYesterdaysMidnight) {
  auto today = awake_day();
  today.fill(0, 0, 0x8C, 30, 20);
  BandMonitor monitor;
  const PersonInfo person = male_person();
  monitor.set_data(&person, 60, awake_day().bytes(), today.bytes(), DayBuffer().bytes());
  ASSERT_TRUE(monitor.has_data());
  // set_data() alone fills the minutes; the checks below look at them before any run has
  // classified or repaired them.
  EXPECT_EQ(monitor.count(), 3 * kMinutesPerDay);
  EXPECT_EQ(monitor.today_length(), kDayBytes);
  EXPECT_FALSE(monitor.sleep_monitor().noYesterday);
  EXPECT_FALSE(monitor.sleep_monitor().noTomorrow);
  // The sample's first byte, 0x8C, is split on loading into mode 1, level 8 and a flag of 1.
  EXPECT_EQ(monitor.minutes()[1440].mode, 1);
  EXPECT_EQ(monitor.minutes()[1440].level, 8);
  EXPECT_EQ(monitor.flags()[1440], 1);
  EXPECT_EQ(monitor.minutes()[2880].mode, MinuteMode::kNoData);
}

TEST(BandMonitorTest, NeighboursThatAreNotWholeDaysAreLeftOut) {
  // A part of yesterday would shift today off the position every rule assumes.
  const std::vector<uint8_t> partial(3000, 0);
  BandMonitor monitor;
  const PersonInfo person = male_person();
  monitor.set_data(&person, 60, partial, awake_day().bytes(), awake_day().bytes());
  // At three bytes a minute 3000 bytes are 1000 minutes, not a whole day. Yesterday is dropped
  // completely, and the count of two days is today and tomorrow.
  EXPECT_TRUE(monitor.sleep_monitor().noYesterday);
  EXPECT_EQ(monitor.count(), 2 * kMinutesPerDay);
  // Tomorrow is left out when today is partial, so it is never read as today.
  const std::vector<uint8_t> shortToday(300, 0);
  // The same monitor is filled again, so the flags and the count must describe the new days and
  // keep nothing of the previous call.
  monitor.set_data(&person, 60, awake_day().bytes(), shortToday, awake_day().bytes());
  EXPECT_FALSE(monitor.sleep_monitor().noYesterday);
  EXPECT_TRUE(monitor.sleep_monitor().noTomorrow);
  // The 300 bytes of today are 100 minutes. A partial today is kept, unlike a partial neighbour.
  EXPECT_EQ(monitor.count(), kMinutesPerDay + 100);
}

TEST(BandMonitorTest, FullNightFromYesterdayEvening) {
  const Analysis a = analyse(yesterday_before_night().bytes(), today_after_night().bytes(), awake_day().bytes());
  const SleepResult& s = a.sleep;
  ASSERT_EQ(s.hasSleep, 1);
  EXPECT_EQ(s.status, 0);
  // Sleep times count from today's midnight, so falling asleep at 23:00 is -60 and waking at 07:00
  // is 420.
  EXPECT_EQ(s.sleepStart, -60);
  EXPECT_EQ(s.sleepStop, 420);
  EXPECT_EQ(s.sleepMinutes, 480);
  // Deep hours stay deep; the last ten minutes of the night are light.
  EXPECT_EQ(s.deepMinutes, 60 + 60 + 60 + 50);
  EXPECT_EQ(s.lightMinutes, 250);
  EXPECT_EQ(s.awakeMinutes, 0);
  EXPECT_EQ(s.awakeCount, 0);
  // Stage positions count from yesterday's midnight. The last deep hour, 1800 to 1859, is split at
  // 1850, where the final ten light minutes begin. Stages follow each other without gaps, light
  // (4) at even places and deep (5) at odd ones.
  const std::vector<int32_t> bounds{1380, 1440, 1500, 1560, 1620, 1680, 1740, 1800, 1850, 1860};
  ASSERT_EQ(s.stages.size(), bounds.size() - 1);
  for (size_t k = 0; k + 1 < bounds.size(); ++k) {
    EXPECT_EQ(s.stages[k].start, bounds[k]);
    EXPECT_EQ(s.stages[k].end, bounds[k + 1] - 1);
    EXPECT_EQ(s.stages[k].mode, k % 2 == 0 ? 4 : 5);
  }
  EXPECT_NEAR(s.durationScore, 25, 1e-9);
  // The start is scored by its squared distance from hour 22: 23:00 is one hour off, hence 1 / 8
  // in the exponent.
  EXPECT_NEAR(s.startScore, 15 * std::exp(-1.0 / 8), 1e-9);
  const double deepShare = 230.0 / 480;
  EXPECT_NEAR(s.deepRatioScore, 5 * (1 - std::exp(-deepShare * deepShare / 0.01387778)), 1e-9);
  EXPECT_NEAR(s.awakeDurationScore, 15, 1e-9);
  EXPECT_NEAR(s.awakeNumScore, 15, 1e-9);
  // The parts can reach 25 + 15 + 5 + 15 + 15 = 75, and the index scales their sum to 100. The 30
  // stands for the two awake scores, both full here.
  EXPECT_NEAR(s.qualityIndex, (25 + 15 * std::exp(-1.0 / 8) + s.deepRatioScore + 30) * 100 / 75, 1e-9);
  EXPECT_TRUE(s.sections.empty());
}

TEST(BandMonitorTest, ActivityOfTheDayAfterTheNight) {
  BandMonitor monitor;
  const Analysis a = analyse(yesterday_before_night().bytes(), today_after_night().bytes(), kAbsent, monitor);
  const ActivityResult& r = a.activity;
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.steps, 30 * 100 + 30 * 160);
  ASSERT_EQ(r.segments.size(), 2u);
  EXPECT_EQ(r.segments[0].start, 480);
  EXPECT_EQ(r.segments[0].end, 509);
  EXPECT_EQ(r.segments[0].kind, ActivitySegment::kWalk);
  EXPECT_EQ(r.segments[0].steps, 3000);
  EXPECT_EQ(r.segments[1].start, 1080);
  EXPECT_EQ(r.segments[1].end, 1109);
  EXPECT_EQ(r.segments[1].kind, ActivitySegment::kRun);
  EXPECT_EQ(r.segments[1].steps, 4800);
  // Levels 1 and 5: 30 x 10 s + 30 x 50 s of running; 60 active minutes.
  EXPECT_EQ(r.runMinutes, 30);
  // Walking is what remains of the active minutes: 60 less the 30 of running.
  EXPECT_EQ(r.walkMinutes, 30);
  // After get_results() this field holds 1800 / 60 = 30, so it must not be read as seconds from
  // then on.
  EXPECT_EQ(monitor.activity_monitor().runSeconds, 30) << "read results fold seconds into minutes";
  ASSERT_EQ(r.hourly.size(), 24u);
  EXPECT_EQ(r.hourly[8].steps, 3000);
  EXPECT_EQ(r.hourly[18].steps, 4800);
  EXPECT_EQ(r.hourly[3].restBasal, 0) << "sleeping hours are left out of the hourly records";
  // 420 sleeping minutes at 0.9 of the basal rate, 1,020 at the full rate.
  const double basal = 1547.5 / 1440;
  // The weights add up to 1020 + 378 = 1398 minutes, which gives 1502.36 and rounds to 1502.
  EXPECT_EQ(r.basalCalories, std::floor(basal * (1020 + 0.9 * 420) + 0.5));
  EXPECT_NEAR(r.dailyCalories, 1653.890625, 1e-9);
  EXPECT_EQ(r.activeBasalCalories, std::floor(60 * basal + 0.5));
}

TEST(BandMonitorTest, ActiveMinutesWithoutDistanceAreNoWalk) {
  // Steps of an uncounted mode make active minutes but no distance.
  BandMonitor monitor;
  const Analysis a = analyse(kAbsent, awake_day().fill(600, 609, 0x18, 60, 100).bytes(), kAbsent, monitor);
  EXPECT_EQ(monitor.activity_monitor().activeMinutes, 10);
  // Without distance the ten active minutes are not turned into walking time, though hour 10 still
  // lists their 10 x 100 steps.
  EXPECT_EQ(a.activity.distance, 0);
  EXPECT_EQ(a.activity.walkMinutes, 0);
  EXPECT_EQ(a.activity.hourly[10].steps, 1000);
}

TEST(BandMonitorTest, NightWithoutYesterdayStartsAtMidnight) {
  const Analysis a = analyse(kAbsent, today_after_night().bytes());
  const SleepResult& s = a.sleep;
  ASSERT_EQ(s.hasSleep, 1);
  EXPECT_EQ(s.sleepStart, 0);
  EXPECT_EQ(s.sleepStop, 420);
  ASSERT_FALSE(s.stages.empty());
  // The minutes start with today here, so stage positions are shifted by a day to keep the axis
  // they have when yesterday is present. The last one, 1859, is minute 419 of today.
  EXPECT_EQ(s.stages.front().start, 1440) << "stage positions put today's midnight at 1440";
  EXPECT_EQ(s.stages.back().end, 1859);
  // Hour 0 is taken as 22 hours away from 22, not two, which leaves the score close to zero.
  EXPECT_NEAR(s.startScore, 15 * std::exp(-22.0 * 22.0 / 8), 1e-12) << "scored on today's hours";
}

TEST(BandMonitorTest, TwoAwakeStretchesCountTwice) {
  auto today = today_after_night();
  // Two minutes of strong movement in each of two light hours. They split the night without ending
  // it: 480 - 4 = 476 minutes of sleep.
  today.fill(200, 201, 0, 70, 0).fill(320, 321, 0, 70, 0);
  const Analysis a = analyse(yesterday_before_night().bytes(), today.bytes());
  ASSERT_EQ(a.sleep.hasSleep, 1);
  EXPECT_EQ(a.sleep.sleepStart, -60);
  EXPECT_EQ(a.sleep.sleepStop, 420);
  EXPECT_EQ(a.sleep.awakeMinutes, 4);
  EXPECT_EQ(a.sleep.awakeCount, 2);
  EXPECT_EQ(a.sleep.sleepMinutes, 476);
  // The number of awakenings enters squared, so two of them give the 4 in the exponent.
  EXPECT_NEAR(a.sleep.awakeNumScore, 15 * std::exp(-4 / 3.55537778), 1e-9);
}

TEST(BandMonitorTest, OneLostMinuteAtMidnightIsRepaired) {
  auto yesterday = awake_day();
  yesterday.fill(1439, 1439, MinuteMode::kNoData, 0, 0);
  BandMonitor monitor;
  analyse(yesterday.bytes(), awake_day().bytes(), kAbsent, monitor);
  EXPECT_EQ(monitor.minutes()[1439].mode, MinuteMode::kIdle);

  // Widens the gap to two minutes. That is no longer patched to idle, and both minutes end up as
  // not worn.
  yesterday.fill(1438, 1439, MinuteMode::kNoData, 0, 0);
  BandMonitor twoLost;
  analyse(yesterday.bytes(), awake_day().bytes(), kAbsent, twoLost);
  EXPECT_EQ(twoLost.minutes()[1438].mode, MinuteMode::kNotWorn);
  EXPECT_EQ(twoLost.minutes()[1439].mode, MinuteMode::kNotWorn);
}

// One day of unusual input and the activity figures it must give. Every case also expects no
// segments and no sleep.
struct BadDay {
  const char* name;
  std::vector<uint8_t> yesterday, today, tomorrow;
  int32_t status;
  int32_t steps;
  size_t hourly;
};

// Cuts a day off after the given number of bytes, which must not exceed the day's size.
std::vector<uint8_t> head(const std::vector<uint8_t>& day, size_t bytes) {
  return std::vector<uint8_t>(day.begin(), day.begin() + bytes);
}

class BadInputTest : public testing::TestWithParam<BadDay> {};

TEST_P(BadInputTest, GivesTheTextsResultOrAnEmptyOne) {
  const BadDay& c = GetParam();
  const Analysis a = analyse(c.yesterday, c.today, c.tomorrow);
  EXPECT_EQ(a.activity.status, c.status);
  EXPECT_EQ(a.activity.steps, c.steps);
  EXPECT_EQ(a.activity.hourly.size(), c.hourly);
  EXPECT_TRUE(a.activity.segments.empty());
  EXPECT_EQ(a.sleep.hasSleep, 0);
  EXPECT_EQ(a.sleep.sleepStart, 0);
  EXPECT_EQ(a.sleep.sleepStop, 0);
  EXPECT_TRUE(a.sleep.stages.empty());
}

// Walking from midnight to midnight. Without an idle stretch there is no separator, which is why
// the cases cut from it have steps but no segment.
const std::vector<uint8_t> kWalkingDay = DayBuffer(0).fill(0, 1439, 0x11, 60, 100).bytes();

// The first 300 bytes are 100 minutes of 100 steps, 10,000 in all; byte 301 starts a sample that
// is not complete and is ignored, and 2 bytes hold no sample at all. Steps at the maximum all day
// give status 3 with no hourly records, while the empty days keep status 0 and their 24 hours.
INSTANTIATE_TEST_SUITE_P(
    Days, BadInputTest,
    testing::Values(
        BadDay{"AllEmpty", kAbsent, DayBuffer().bytes(), kAbsent, 0, 0, 24},
        BadDay{"AllEmptyWithNeighbours", DayBuffer().bytes(), DayBuffer().bytes(), DayBuffer().bytes(), 0, 0, 24},
        BadDay{"OnlyByte127", DayBuffer(127).bytes(), DayBuffer(127).bytes(), kAbsent, 0, 0, 24},
        BadDay{"MaximalStepsAllDay", kAbsent, DayBuffer(0).fill(0, 1439, 0x21, 100, 255).bytes(), kAbsent, 3, 0, 0},
        BadDay{"HundredMinutes", kAbsent, head(kWalkingDay, 300), kAbsent, 0, 10000, 24},
        BadDay{"PartialSample", kAbsent, head(kWalkingDay, 301), kAbsent, 0, 10000, 24},
        BadDay{"LessThanOneSample", kAbsent, head(kWalkingDay, 2), kAbsent, 0, 0, 24},
        BadDay{"PartialYesterday", head(kWalkingDay, 3000), head(kWalkingDay, 300), kWalkingDay, 0, 10000, 24}),
    [](const testing::TestParamInfo<BadDay>& info) { return std::string(info.param.name); });

TEST(BandMonitorTest, HoursOfAShortDayStopWhereTheMinutesEnd) {
  const Analysis a = analyse(kAbsent, head(kWalkingDay, 300));
  // The 100 minutes fill hour 0 with 60 x 100 steps and hour 1 with the remaining 40 x 100. Later
  // hours exist but stay at zero.
  EXPECT_EQ(a.activity.hourly[0].steps, 6000);
  EXPECT_EQ(a.activity.hourly[1].steps, 4000);
  EXPECT_EQ(a.activity.hourly[2].steps, 0);
}

}  // namespace
