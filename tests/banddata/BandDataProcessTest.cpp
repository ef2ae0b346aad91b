/*
 * Checks the bridge that turns a day's raw minutes into the summary kept on a band data row. Most
 * tests run the analysis library directly on the same bytes and compare its figures with what
 * new_data_post_process() wrote, so they test the conversion and not the library's own numbers.
 * The rest cover what the bridge adds: scaling for an unfinished day, marks and sleep figures
 * carried over from an earlier summary, the default calorie goal, goal limits and refused input.
 * The fixture registers fixed goals, and the library helper uses the same step goal, so both sides
 * start from equal input.
 */
#include "banddata/BandDataProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "BandDataHome.h"
#include "DayMinutes.h"
#include "analysis/ActivityMonitor.h"
#include "analysis/BandMonitor.h"
#include "banddata/KVBandDataModel.h"
#include "banddata/bandconfig/KVBandInfo.h"
#include "base/Format.h"
#include "foundation/KVLogger.h"
#include "foundation/KVLoggerDump.h"
#include "foundation/KVUserInfo.h"
#include "foundation/LogMask.h"
#include "platform/Console.h"

namespace {

struct LibraryRun {
  SleepResult sleep;
  ActivityResult activity;
};

class BandDataProcessTest : public tarlin::test::BandDataHome {
 protected:
  void SetUp() override {
    BandDataHome::SetUp();
    KVDayGoalSource::registerSource(std::make_shared<tarlin::test::FixedGoals>(10000, 2100));
  }

  // The analysis library run directly on the same days: the figures the
  // bridge starts from.
  static LibraryRun library(const base::Bytes& yesterday, const base::Bytes& today, const base::Bytes& tomorrow = {}) {
    // The goal must equal the step goal registered in SetUp(), or the direct run and the bridge
    // would analyse different persons.
    PersonInfo person = banddata::personFromProfile(10000);
    BandMonitor monitor;
    monitor.set_data(&person, 60, yesterday, today, tomorrow);
    monitor.run();
    LibraryRun run;
    monitor.get_results(run.sleep, run.activity);
    return run;
  }

  // Stores `today` on a new row and analyses it with no minutes for the day after. A failed
  // analysis is only recorded as a test failure and the row is still returned, so callers that
  // dereference its summary depend on success.
  static KVBandDataModel analysed(const std::string& date, const base::Bytes& today,
                                  const base::Bytes& yesterday = {}) {
    KVBandDataModel row(day(date));
    row.dataOfBand = KVBandData::initWithRawData(today).value();
    EXPECT_TRUE(new_data_post_process(row, yesterday, today, {}).ok());
    return row;
  }
};

TEST_F(BandDataProcessTest, TodayIsScaledToTheTimeOfDay) {
  // 10:30 is minute 630 of 1440, so the day is 43.75% over and hour 10 is half over. The first
  // walk lies in that running hour (10:00 to 10:40), the second in the finished hour 8.
  tarlin::test::virtualClock().setNow(at("2026-03-02", 10, 30));
  const base::Bytes minutes = DayBuffer::awake().walk(600, 640).walk(500, 520).bytes();
  const LibraryRun lib = library({}, minutes);
  ASSERT_EQ(lib.activity.hourly.size(), 24u);

  KVBandDataModel today = analysed("2026-03-02", minutes);
  const KVBandSummary& s = *today.summaryOfBand;
  EXPECT_DOUBLE_EQ(s.basalCalories, lib.activity.basalCalories * 630.0 / 1440.0);
  // Only the basal part is scaled by the time of day; the calories of activity are added whole.
  EXPECT_DOUBLE_EQ(s.totalCalories, s.basalCalories + lib.activity.activityCalories + lib.activity.activeBasalCalories);
  ASSERT_EQ(s.stepStages.size(), 11u) << "hours 0 to 10";
  EXPECT_GT(lib.activity.hourly[10].calories, 1);
  // The running hour's calories are multiplied by 30/60 and cut to a whole number, so 7 would
  // become 3. The finished hour 8 and the step counts are taken as they are.
  EXPECT_EQ(s.stepStages[10].calories, static_cast<int64_t>(lib.activity.hourly[10].calories * 0.5));
  EXPECT_EQ(s.stepStages[8].calories, lib.activity.hourly[8].calories);
  EXPECT_EQ(s.stepStages[10].stepCount, lib.activity.hourly[10].steps);
  EXPECT_EQ(s.stepStages[10].startTime, 600);
  // Stage ends are inclusive: hour 10 covers minutes 600 to 659.
  EXPECT_EQ(s.stepStages[10].endTime, 659);

  // The same minutes on a day before the clock's: nothing is scaled and all 24 hours get a stage.
  KVBandDataModel past = analysed("2026-02-27", minutes);
  const KVBandSummary& p = *past.summaryOfBand;
  EXPECT_DOUBLE_EQ(p.basalCalories, lib.activity.basalCalories);
  ASSERT_EQ(p.stepStages.size(), 24u);
  for (size_t h = 0; h < 24; ++h) {
    EXPECT_EQ(p.stepStages[h].calories, lib.activity.hourly[h].calories) << h;
    EXPECT_EQ(p.stepStages[h].stepCount, lib.activity.hourly[h].steps) << h;
  }
  EXPECT_EQ(p.stepTotalCount, lib.activity.steps);
  EXPECT_EQ(p.stepDistance, lib.activity.distance);
  EXPECT_EQ(p.stepGoal, 10000);
  EXPECT_EQ(p.caloriesGoal, 2100);
}

// A record's day is today by the calendar day of its date, whatever its time
// of day; the local midnights on either side belong to the days they start.
TEST_F(BandDataProcessTest, TodayIsTheCalendarDayOfTheClock) {
  tarlin::test::virtualClock().setNow(at("2026-03-02", 10, 30));
  const base::Bytes minutes = DayBuffer::awake().walk(600, 640).bytes();
  const struct {
    base::Date date;
    bool today;
  } cases[] = {
      {at("2026-03-02", 0, 0), true},    {at("2026-03-02", 23, 59), true}, {at("2026-03-02", 10, 31), true},
      {at("2026-03-01", 23, 59), false}, {at("2026-03-03", 0, 0), false},  {at("2025-03-02", 10, 30), false},
  };
  for (const auto& c : cases) {
    KVBandDataModel row(c.date);
    row.date = c.date;  // a record read from elsewhere need not start at midnight
    row.dataOfBand = KVBandData::initWithRawData(minutes).value();
    ASSERT_TRUE(new_data_post_process(row, {}, minutes, {}).ok());
    // The number of stages shows how the day was taken: hours 0 to 10 for today, the full 24 for
    // another day. The last case has the same month, day and time a year earlier, so a comparison
    // without the year would fail.
    EXPECT_EQ(row.summaryOfBand->stepStages.size(), c.today ? 11u : 24u) << c.date.timeIntervalSince1970();
  }
}

TEST_F(BandDataProcessTest, NightFromTheEveningBefore) {
  const base::Bytes evening = tarlin::test::eveningBeforeNight().bytes();
  const base::Bytes morning = tarlin::test::dayAfterNight().bytes();
  KVBandDataModel withYesterday = analysed("2026-02-27", morning, evening);
  const KVBandSummary& s = *withYesterday.summaryOfBand;
  // Sleep times count from the midnight that starts the row's day, so -60 is 23:00 the evening
  // before and 420 is 07:00.
  EXPECT_EQ(s.sleepStart, -60);
  EXPECT_EQ(s.sleepStop, 420);
  const LibraryRun lib = library(evening, morning);
  EXPECT_EQ(s.sleepDeepCount, lib.sleep.deepMinutes);
  EXPECT_EQ(s.sleepLightCount, lib.sleep.lightMinutes);
  EXPECT_EQ(s.sleepQualityIndex, lib.sleep.qualityIndex);
  ASSERT_FALSE(s.sleepStages.empty());
  EXPECT_EQ(s.sleepStages.front().startTime, -60);
  EXPECT_FALSE(s.sleepStages.front().isDeepSleep);
  // `kept` walks the summary's stages while the loop walks the library's nodes, which also hold
  // other modes. The final comparison of `kept` with the size catches a surplus stage.
  size_t kept = 0;
  for (const SleepStageNode& node : lib.sleep.stages) {
    if (node.mode != 4 && node.mode != 5) continue;
    ASSERT_LT(kept, s.sleepStages.size());
    // With a day before, the library counts from that day's midnight; taking off 1440 moves the
    // origin to the row's day. The first stage's node starts at 1380, which gives -60. Mode 5 is
    // deep, mode 4 light.
    EXPECT_EQ(s.sleepStages[kept], (KVSleepStage{node.start - 1440, node.end - 1440, node.mode == 5, false}));
    ++kept;
  }
  EXPECT_EQ(kept, s.sleepStages.size()) << "only light and deep nodes become stages";
  EXPECT_TRUE(s.sleepSections.empty());

  // The walk at 08:00 and the run at 18:00.
  ASSERT_EQ(s.activeStages.size(), lib.activity.segments.size());
  ASSERT_FALSE(s.activeStages.empty());
  for (size_t k = 0; k < s.activeStages.size(); ++k) {
    const ActivitySegment& seg = lib.activity.segments[k];
    // A stage's calories are the sum of three library figures: activity, active basal and rest
    // basal. The first is widened so that the sum is made in 64 bits.
    EXPECT_EQ(s.activeStages[k], (KVActiveStage{seg.start, seg.end, seg.steps, seg.distance,
                                                int64_t{seg.activityCalories} + seg.activeBasal + seg.restBasal,
                                                seg.kind == ActivitySegment::kRun}));
  }
  EXPECT_TRUE(s.activeStages.back().isRun);

  KVBandDataModel withoutYesterday = analysed("2026-02-27", morning);
  EXPECT_GE(withoutYesterday.summaryOfBand->sleepStart, 0) << "the search does not look before midnight";
}

// The messages of the debug lines written since `console` started, in order.
std::vector<std::string> debugMessages(const platform::ConsoleCapture& console) {
  std::vector<std::string> messages;
  for (const std::string& line : console.lines()) {
    size_t at = line.find("} => ");
    // The message starts five characters after the first "} => ", the length of that separator; a
    // later one inside the message stays. Lines without the "[DBG] " prefix are dropped, among
    // them the continuation lines of a message that spans several.
    if (line.starts_with("[DBG] ") && at != std::string::npos) messages.push_back(line.substr(at + 5));
  }
  return messages;
}

// Whether `part` appears in `all` as one unbroken run.
bool containsRun(const std::vector<std::string>& all, const std::vector<std::string>& part) {
  // An empty `part` counts as found as long as `all` has a line, so a day without active stages
  // passes.
  return std::search(all.begin(), all.end(), part.begin(), part.end()) != all.end();
}

TEST_F(BandDataProcessTest, DebugLinesOfADayReadAsTheirFormatsPrintThem) {
  struct Day {
    const char* date;
    base::Bytes yesterday;
    base::Bytes today;
    std::string deviceid;
    int64_t state;
    bool withSummary;
  };
  // The days differ in what could upset the printing: with and without a day before, an empty, a
  // short and a longer device id, a state of zero, below zero and at the 64-bit maximum, and a
  // summary present or absent.
  const Day days[] = {
      {"2026-02-27", tarlin::test::eveningBeforeNight().bytes(), tarlin::test::dayAfterNight().bytes(), "band-77", 2,
       true},
      {"2026-02-28", {}, tarlin::test::dayAfterNight().bytes(), "", 0, false},
      {"2026-03-01", {}, DayBuffer::awake().walk(600, 640).walk(500, 520).bytes(), "x", -1, false},
      {"2026-03-02", DayBuffer::awake().bytes(), DayBuffer::awake().bytes(), "band-77", INT64_MAX, true},
  };
  for (const Day& d : days) {
    KVBandDataModel row(day(d.date));
    row.dataOfBand = KVBandData::initWithRawData(d.today).value();
    row.deviceid = d.deviceid;
    row.state = d.state;
    // Gives a negative value as well; even INT64_MAX can be negated without overflow.
    row.newDataStartIndex = -d.state;
    row.newDataEndIndex = 1439;
    row.qqHealthState = 1;
    row.hkUnsynced = d.withSummary;
    row.source = KVBandDataModel::kSourceBand;
    if (d.withSummary) row.summaryOfBand = KVBandSummary();
    // Dumped before the analysis, because the log shows the row as it came in. Afterwards
    // `hasSummary` would be true for each of these days.
    const std::string record = KVLogger::dump(base::json{
        {"date", row.dateText()},
        {"source", row.source},
        {"deviceid", foundation::maskedIdentity(row.deviceid)},
        {"newDataStartIndex", row.newDataStartIndex},
        {"newDataEndIndex", row.newDataEndIndex},
        {"state", row.state},
        {"qqHealthState", row.qqHealthState},
        {"hkUnsynced", row.hkUnsynced},
        {"minuteBytes", static_cast<int64_t>(d.today.size())},
        {"hasSummary", row.summaryOfBand.has_value()},
    });
    platform::ConsoleCapture console = platform::Console::capture();
    ASSERT_TRUE(new_data_post_process(row, d.yesterday, d.today, {}).ok());
    const LibraryRun lib = library(d.yesterday, d.today);
    const PersonInfo person = banddata::personFromProfile(10000);
    // The lines as the formats print the same figures.
    std::vector<std::string> inputs = {
        base::stringWithFormat("[ALGO PROCESS] yDataSize = %d, tDataSize = %d, toDataSize = %d",
                               static_cast<int64_t>(d.yesterday.size()), static_cast<int64_t>(d.today.size()), 0),
        "{"};
    std::vector<std::string> results = {
        base::stringWithFormat("[ALGO PROCESS] persion info: gender = %d, goal = %d, height = %d, weight = %d",
                               person.gender, person.goal, person.height, person.weight),
        base::stringWithFormat("start Sleep: %d", lib.sleep.sleepStart),
        base::stringWithFormat("stop Sleep: %d", lib.sleep.sleepStop),
        base::stringWithFormat("has Sleep: %d", lib.sleep.hasSleep)};
    // The log prints each node whatever its mode, unlike the summary, which keeps only modes 4 and
    // 5.
    for (const SleepStageNode& node : lib.sleep.stages) {
      results.push_back(
          base::stringWithFormat("sleep stage: start = %d, stop = %d, mode = %d", node.start, node.end, node.mode));
    }
    results.push_back(base::stringWithFormat("[******DATA PROCESS******]steps: %d", lib.activity.steps));
    results.push_back(base::stringWithFormat("walktime: %d", lib.activity.walkMinutes));
    results.push_back(base::stringWithFormat("runtime: %d", lib.activity.runMinutes));
    for (const ActivitySegment& segment : lib.activity.segments) {
      results.push_back(
          base::stringWithFormat("active list: start = %d, stop = %d, mode = %d, flag = %d, distance = %d",
                                 segment.start, segment.end, segment.kind, 0, segment.distance));
    }
    for (const HourlyActivity& hour : lib.activity.hourly) {
      results.push_back(base::stringWithFormat("stage steps: hour = %d, steps = %d", hour.hour, hour.steps));
    }
    std::vector<std::string> actives;
    // These lines come from the finished summary, not from the library's segments, so they can be
    // built only after the run.
    for (const KVActiveStage& stage : row.summaryOfBand->activeStages) {
      actives.push_back(base::stringWithFormat("%@ active:%@-%@ %@", std::string(d.date), stage.startTime,
                                               stage.endTime, stage.stepCount));
    }
    std::vector<std::string> messages = debugMessages(console);
    EXPECT_TRUE(containsRun(messages, inputs)) << d.date;
    // The dump spans several lines and only its first, "{", carries the prefix. The whole record
    // is therefore looked up in the raw text, while `inputs` ends with that lone brace.
    EXPECT_NE(console.text().find("} => " + record + "\n"), std::string::npos) << d.date << "\n" << record;
    EXPECT_TRUE(containsRun(messages, results)) << d.date;
    EXPECT_TRUE(containsRun(messages, actives)) << d.date;
    // Seven fixed lines and 24 hourly ones make 31, so the limit holds even for a day with no
    // sleep nodes and no segments.
    EXPECT_GT(results.size(), 30u) << d.date;
    // Each line names where it was written, as KVDBG does.
    for (const std::string& line : console.lines()) {
      // results[1] is the "start Sleep" line. If it were missing this loop would check nothing,
      // but the search for `results` above would already have failed.
      if (!line.ends_with("} => " + results[1])) continue;
      EXPECT_TRUE(line.starts_with("[DBG] {BandDataProcess.cpp:")) << line;
      EXPECT_NE(line.find("logResults("), std::string::npos) << line;
    }
  }
}

TEST_F(BandDataProcessTest, HealthMarksFollowTheirStagesAcrossAReanalysis) {
  const base::Bytes evening = tarlin::test::eveningBeforeNight().bytes();
  const base::Bytes morning = tarlin::test::dayAfterNight().bytes();
  KVBandDataModel row = analysed("2026-02-27", morning, evening);
  // A copy, since the row's summary is changed and analysed again below. At least three stages are
  // needed so that a mark put on the wrong one, stage 2, would show.
  const std::vector<KVSleepStage> stages = row.summaryOfBand->sleepStages;
  ASSERT_GE(stages.size(), 3u);

  // The earlier analysis had one more stage in front: positions are shifted.
  std::vector<KVSleepStage> previous{KVSleepStage{-200, -100, true, true}};
  previous.insert(previous.end(), stages.begin(), stages.end());
  previous[2].hkSynced = true;  // stages[1] was exported
  row.summaryOfBand->sleepStages = previous;
  row.summaryOfBand->stepStages[5].hkSynced = true;

  ASSERT_TRUE(new_data_post_process(row, evening, morning, {}).ok());
  const KVBandSummary& s = *row.summaryOfBand;
  ASSERT_EQ(s.sleepStages.size(), stages.size());
  for (size_t k = 0; k < stages.size(); ++k) {
    EXPECT_EQ(s.sleepStages[k].startTime, stages[k].startTime);
    // The mark sat at position 2 of the earlier list, on the stage that is now number 1. Carrying
    // marks over by position would set stage 2 instead.
    EXPECT_EQ(s.sleepStages[k].hkSynced, k == 1) << "stage " << k;
  }
  for (size_t h = 0; h < s.stepStages.size(); ++h) EXPECT_EQ(s.stepStages[h].hkSynced, h == 5) << "hour " << h;

  // A second run on the same minutes keeps every mark.
  ASSERT_TRUE(new_data_post_process(row, evening, morning, {}).ok());
  EXPECT_TRUE(row.summaryOfBand->sleepStages[1].hkSynced);
  EXPECT_TRUE(row.summaryOfBand->stepStages[5].hkSynced);
}

TEST_F(BandDataProcessTest, DayWithoutSleepKeepsTheEarlierNightsFigures) {
  const base::Bytes evening = tarlin::test::eveningBeforeNight().bytes();
  KVBandDataModel row = analysed("2026-02-27", tarlin::test::dayAfterNight().bytes(), evening);
  // Copied by value, because the next run rewrites the summary on the row.
  const KVBandSummary night = *row.summaryOfBand;
  ASSERT_EQ(night.sleepStop, 420);

  const base::Bytes awake = DayBuffer::awake().walk(700, 720).bytes();
  // The row's dataOfBand still holds the first run's minutes. The analysis works on the minutes
  // passed in, as the step count below shows.
  ASSERT_TRUE(new_data_post_process(row, {}, awake, {}).ok());
  const KVBandSummary& s = *row.summaryOfBand;
  EXPECT_EQ(s.sleepStart, night.sleepStart);
  EXPECT_EQ(s.sleepStop, night.sleepStop);
  EXPECT_EQ(s.sleepQualityIndex, night.sleepQualityIndex);
  EXPECT_EQ(s.sleepDeepCount, night.sleepDeepCount);
  // The figures of the night stay but its stages do not, so here a sleep start and stop can stand
  // beside an empty stage list.
  EXPECT_TRUE(s.sleepStages.empty());
  EXPECT_EQ(s.stepTotalCount, library({}, awake).activity.steps);
}

TEST_F(BandDataProcessTest, DefaultCalorieGoalFollowsTheDayAndIsSaved) {
  const base::Bytes minutes = DayBuffer::awake().walk(500, 560).bytes();
  // Run for its effect on the shared profile; the returned row is not needed.
  analysed("2026-02-27", minutes);
  const LibraryRun lib = library({}, minutes);
  std::shared_ptr<KVUserInfo> profile = KVUserInfo::defaultUserInfo();
  EXPECT_EQ(profile->getDefaultDailyCaloriesGoal(), banddata::roundDownToTens(lib.activity.dailyCalories));
  EXPECT_TRUE(std::filesystem::exists(documents() + "/1001/UserConfig/" + KVUserInfo::storeFileName()));

  // No day is given here, so the goal is worked out from the person alone and replaces the one the
  // analysed day left.
  update_default_calories_goal();
  PersonInfo person = banddata::personFromProfile(0);
  EXPECT_EQ(profile->getDefaultDailyCaloriesGoal(),
            banddata::roundDownToTens(ActivityMonitor::daily_calories(&person)));

  struct Case {
    double calories;
    int64_t goal;
  };
  // Rounding goes towards zero, also below it: 2437.8 gives 2430, 9.99 gives 0, and -15.5 gives
  // -10, not -20.
  for (const Case& c : {Case{2437.8, 2430}, Case{2430.0, 2430}, Case{9.99, 0}, Case{-15.5, -10}}) {
    EXPECT_EQ(banddata::roundDownToTens(c.calories), c.goal) << c.calories;
  }
}

TEST_F(BandDataProcessTest, ProfileAndGoalsMakeThePerson) {
  KVUserInfo::defaultUserInfo()->setGender(1);
  KVUserInfo::defaultUserInfo()->setHeight(165.9);
  KVUserInfo::defaultUserInfo()->setWeight(54.7);
  // Height and weight lose their fractions and are not rounded: 165.9 becomes 165 and 54.7 becomes
  // 54. The goal is passed through unchanged.
  PersonInfo person = banddata::personFromProfile(9000);
  EXPECT_EQ(person.gender, 1);
  EXPECT_EQ(person.height, 165);
  EXPECT_EQ(person.weight, 54);
  EXPECT_EQ(person.age, 24);
  EXPECT_EQ(person.goal, 9000);

  // Takes the place of the source registered in SetUp(). Only the step goal of 1999 is replaced by
  // the fallback; the calorie goal of 1800 is kept.
  KVDayGoalSource::registerSource(std::make_shared<tarlin::test::FixedGoals>(1999, 1800));
  KVBandDataModel row = analysed("2026-02-27", DayBuffer::awake().bytes());
  EXPECT_EQ(row.summaryOfBand->stepGoal, 8000) << "a goal out of range gives 8,000";
  EXPECT_EQ(row.summaryOfBand->caloriesGoal, 1800);
}

TEST_F(BandDataProcessTest, RefusedDaysLeaveTheRecordAlone) {
  KVBandDataModel row(day("2026-02-27"));
  // A full day is 1440 minutes of 3 bytes, 4320 in all. The sizes tried are none, one minute short
  // (4317) and one minute over (4323); each is refused before a summary is put on the row.
  for (const base::Bytes& today : {base::Bytes{}, base::Bytes(4317, 126), base::Bytes(4323, 126)}) {
    EXPECT_FALSE(new_data_post_process(row, {}, today, {}).ok()) << today.size();
    EXPECT_FALSE(row.summaryOfBand.has_value());
  }
}

TEST_F(BandDataProcessTest, HourOfImpossibleStepsGivesNoHourlyOrActiveStages) {
  // The fill covers minutes 720 to 779, the whole of hour 12; the walk at 400 is ordinary.
  const base::Bytes minutes =
      DayBuffer::awake().walk(400, 420).fill(720, 779, DayBuffer::kWalkCategory, 60, 255).bytes();
  const LibraryRun lib = library({}, minutes);
  // Makes sure the library really rejected the day, so the empty lists below have that cause. The
  // analysis still succeeds and leaves a summary, but one bad hour costs the whole day its stages,
  // the ordinary walk included.
  ASSERT_EQ(lib.activity.status, ActivityMonitor::kStatusInvalidData);
  KVBandDataModel row = analysed("2026-02-27", minutes);
  EXPECT_TRUE(row.summaryOfBand->stepStages.empty());
  EXPECT_TRUE(row.summaryOfBand->activeStages.empty());
}

}  // namespace
