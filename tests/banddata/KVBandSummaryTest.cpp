/*
 * Checks the two JSON texts of a day summary, one kept locally and one for the cloud, in both
 * directions. Writing keeps the full values, while reading cuts calories to whole numbers and
 * scores to single precision, so a round trip loses detail in a fixed way that asStored must
 * match. The texts are also compared byte for byte with what the JSON library prints for a tree of
 * the same members. Hand-made summaries serve the readable cases, and seeded random ones cover
 * extreme numbers. The cloud text takes its goals from the registered goal source, not from the
 * summary.
 */
#include "banddata/KVBandSummary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

#include "BandDataHome.h"

namespace {

using nlohmann::json;

// Times are minutes from midnight, so a start of -90 is 22:30 the evening before and 420 is 07:00.
// Stage ends are inclusive: the three sleep stages cover 61, 125 and 324 minutes, in all 510,
// which equals both 420 + 90 and the awake, deep and light counts added up (12 + 130 + 368). The
// calories have fractions so that a cut to whole numbers is visible.
KVBandSummary fullSummary() {
  KVBandSummary s;
  s.version = 8;
  s.sleepStart = -90;
  s.sleepStop = 420;
  s.sleepAwakeCount = 12;
  s.sleepDeepCount = 130;
  s.sleepLightCount = 368;
  s.sleepQualityIndex = 81.3;
  s.sleepDurationScore = 25;
  s.sleepStartScore = 13.1;
  s.deepSleepRatioScore = 4.4;
  s.awakeDurationScore = 15;
  s.awakeNumScore = 14.2;
  s.stepTotalCount = 10234;
  s.stepGoal = 9000;
  s.stepDistance = 7600;
  s.totalCalories = 1234.9;
  s.runCalories = 80.7;
  s.walkCalories = 120.2;
  s.basalCalories = 1000.5;
  s.stepWalkTime = 60;
  s.stepRunTime = 30;
  s.stepRunDistance = 4000;
  s.caloriesGoal = 2430;
  s.sleepStages = {KVSleepStage{-90, -30, false, true}, KVSleepStage{-29, 95, true, false},
                   KVSleepStage{96, 419, false, true}};
  s.sleepSections = {KVSleepSection{-90, 419, 368, 130}};
  s.stepStages = {KVStepStage{0, 59, 0, 40, true}, KVStepStage{60, 119, 320, 55, false}};
  s.activeStages = {KVActiveStage{480, 509, 3000, 2100, 130, false}, KVActiveStage{1080, 1109, 4800, 4000, 310, true}};
  return s;
}

// Any summary: reals of every size and kind (not finite ones too), whole
// numbers over the full 64 bits, up to three of each stage.
KVBandSummary randomSummary(std::mt19937_64& random) {
  // The four kinds are whole numbers up to a million scaled by powers of two from -100 to 99,
  // sevenths that have no exact binary form, raw 64-bit patterns, which can be NaN, infinite or
  // subnormal, and plain 32-bit whole numbers.
  auto real = [&] {
    switch (random() % 4) {
      case 0:
        return std::ldexp(static_cast<double>(random() % 2000001) - 1e6, static_cast<int>(random() % 200) - 100);
      case 1:
        return static_cast<double>(static_cast<int64_t>(random() % 20000)) / 7 - 1000;
      case 2:
        return std::bit_cast<double>(random());
      default:
        return static_cast<double>(static_cast<int32_t>(random()));
    }
  };
  // Values with the top bit set become negative, so about half of the whole numbers are below
  // zero.
  auto whole = [&] { return static_cast<int64_t>(random()); };
  KVBandSummary s;
  // The fields are filled independently, so a stop may lie before its start. The text forms have
  // to carry such values as they are.
  for (int64_t* n :
       {&s.version, &s.sleepStart, &s.sleepStop, &s.sleepAwakeCount, &s.sleepDeepCount, &s.sleepLightCount,
        &s.stepTotalCount, &s.stepGoal, &s.stepDistance, &s.stepWalkTime, &s.stepRunTime, &s.stepRunDistance}) {
    *n = whole();
  }
  for (double* d : {&s.sleepQualityIndex, &s.sleepDurationScore, &s.sleepStartScore, &s.deepSleepRatioScore,
                    &s.awakeDurationScore, &s.awakeNumScore, &s.remRatioScore, &s.questionaireScore, &s.totalCalories,
                    &s.runCalories, &s.walkCalories, &s.basalCalories, &s.caloriesGoal}) {
    *d = real();
  }
  // Each round adds one entry to all four lists, so they share a length of 0 to 3, and the empty
  // lists are covered too.
  for (int k = static_cast<int>(random() % 4); k > 0; --k) {
    s.sleepStages.push_back(KVSleepStage{whole(), whole(), random() % 2 == 0, random() % 2 == 0});
    s.stepStages.push_back(KVStepStage{whole(), whole(), whole(), whole(), random() % 2 == 0});
    s.sleepSections.push_back(KVSleepSection{whole(), whole(), whole(), whole()});
    s.activeStages.push_back(KVActiveStage{whole(), whole(), whole(), whole(), whole(), random() % 2 == 0});
  }
  return s;
}

// The two forms as the JSON library prints them from a tree of the same
// members: what the texts written directly must equal, byte for byte.
json localTree(const KVBandSummary& s) {
  // The library keeps object keys sorted by name, so the order written here has no effect on the
  // print. The text written directly, however, must have its keys in that sorted order to match.
  json sleeps = json::array();
  for (const KVSleepStage& e : s.sleepStages) {
    sleeps.push_back(
        {{"startTime", e.startTime}, {"endTime", e.endTime}, {"isDeepSleep", e.isDeepSleep}, {"hkSynced", e.hkSynced}});
  }
  json steps = json::array();
  for (const KVStepStage& e : s.stepStages) {
    steps.push_back({{"startTime", e.startTime},
                     {"endTime", e.endTime},
                     {"stepCount", e.stepCount},
                     {"calories", e.calories},
                     {"hkSynced", e.hkSynced}});
  }
  json sections = json::array();
  for (const KVSleepSection& e : s.sleepSections) {
    sections.push_back({{"startTime", e.startTime},
                        {"endTime", e.endTime},
                        {"lightSleepTime", e.lightSleepTime},
                        {"deepSleepTime", e.deepSleepTime}});
  }
  json actives = json::array();
  for (const KVActiveStage& e : s.activeStages) {
    actives.push_back({{"startTime", e.startTime},
                       {"endTime", e.endTime},
                       {"stepCount", e.stepCount},
                       {"stepDistance", e.stepDistance},
                       {"stepCalories", e.stepCalories},
                       {"isRun", e.isRun}});
  }
  // The total calories go under "stepCalories", the one key here that differs from its field's
  // name.
  return {{"version", s.version},
          {"sleepStart", s.sleepStart},
          {"sleepStop", s.sleepStop},
          {"sleepAwakeCount", s.sleepAwakeCount},
          {"sleepDeepCount", s.sleepDeepCount},
          {"sleepLightCount", s.sleepLightCount},
          {"sleepQualityIndex", s.sleepQualityIndex},
          {"sleepDurationScore", s.sleepDurationScore},
          {"sleepStartScore", s.sleepStartScore},
          {"deepSleepRatioScore", s.deepSleepRatioScore},
          {"awakeDurationScore", s.awakeDurationScore},
          {"awakeNumScore", s.awakeNumScore},
          {"remRatioScore", s.remRatioScore},
          {"questionaireScore", s.questionaireScore},
          {"stepTotalCount", s.stepTotalCount},
          {"stepGoal", s.stepGoal},
          {"stepDistance", s.stepDistance},
          {"stepCalories", s.totalCalories},
          {"runCalories", s.runCalories},
          {"walkCalories", s.walkCalories},
          {"basalCalories", s.basalCalories},
          {"stepWalkTime", s.stepWalkTime},
          {"stepRunTime", s.stepRunTime},
          {"stepRunDistance", s.stepRunDistance},
          {"caloriesGoal", s.caloriesGoal},
          {"sleepStages", sleeps},
          {"stepStages", steps},
          {"sleepSections", sections},
          {"activeStages", actives}};
}

// The goals are arguments because the cloud text does not use the summary's own stepGoal and
// caloriesGoal. Sync marks, sleep sections and active stages have no place in this form.
json cloudTree(const KVBandSummary& s, int64_t goal, int64_t calorieGoal) {
  json sleeps = json::array();
  for (const KVSleepStage& e : s.sleepStages) {
    // The mode is 5 for deep sleep and 4 for the rest.
    sleeps.push_back({{"start", e.startTime}, {"stop", e.endTime}, {"mode", e.isDeepSleep ? 5 : 4}});
  }
  json steps = json::array();
  for (const KVStepStage& e : s.stepStages) {
    // Stages without steps are left out, even if they have calories. The time is the hour, from a
    // division that cuts towards zero: 420 gives 7, and a random start of -59 gives 0, so the
    // direct writer must round negative times the same way.
    if (e.stepCount > 0) steps.push_back({{"time", e.startTime / 60}, {"step", e.stepCount}, {"cal", e.calories}});
  }
  // The key "wk" appears twice with different contents: awake minutes under "slp" and walking time
  // under "stp". The calorie goal is turned into a real number, so 2100 prints as 2100.0, and
  // without the cast the texts would differ.
  return {{"v", s.version},
          {"slp",
           {{"st", s.sleepStart},
            {"ed", s.sleepStop},
            {"wk", s.sleepAwakeCount},
            {"dp", s.sleepDeepCount},
            {"lt", s.sleepLightCount},
            {"sqi", s.sleepQualityIndex},
            {"sds", s.sleepDurationScore},
            {"sss", s.sleepStartScore},
            {"dsrs", s.deepSleepRatioScore},
            {"ads", s.awakeDurationScore},
            {"ans", s.awakeNumScore},
            {"rrs", s.remRatioScore},
            {"qs", s.questionaireScore},
            {"stage", sleeps}}},
          {"stp",
           {{"ttl", s.stepTotalCount},
            {"dis", s.stepDistance},
            {"cal", s.totalCalories},
            {"rcal", s.runCalories},
            {"wcal", s.walkCalories},
            {"bcal", s.basalCalories},
            {"wk", s.stepWalkTime},
            {"rn", s.stepRunTime},
            {"runDist", s.stepRunDistance},
            {"stage", steps}}},
          {"goal", goal},
          {"calGoal", static_cast<double>(calorieGoal)}};
}

// The output is compact, and bytes that are not valid UTF-8 would be replaced instead of raising
// an exception. NaN and infinities have no form in JSON, and the library prints them as null.
std::string printed(const json& tree) { return tree.dump(-1, ' ', false, json::error_handler_t::replace); }

TEST(KVBandSummaryTest, FreshSummaryWritesNoSleepAndEmptyLists) {
  json local = json::parse(KVBandSummary().localJson());
  EXPECT_EQ(local["version"], 8);
  // The smallest 32-bit number marks a night without sleep. Zero cannot do that, because it is
  // midnight and so a possible start.
  EXPECT_EQ(local["sleepStart"], -2147483648LL);
  EXPECT_EQ(local["sleepStop"], -2147483648LL);
  for (const char* list : {"sleepStages", "stepStages", "sleepSections", "activeStages"}) {
    EXPECT_EQ(local[list], json::array()) << list;
  }
  for (const char* key : {"sleepAwakeCount", "stepTotalCount", "stepCalories", "basalCalories", "caloriesGoal"}) {
    // The library compares numbers by value, so 0 also matches a field printed as 0.0.
    EXPECT_EQ(local[key], 0) << key;
  }
  EXPECT_EQ(local.size(), 29u) << "every key is always written";
}

TEST(KVBandSummaryTest, LocalFormRoundTripKeepsIntegersFlagsAndOrderButCutsCalories) {
  const KVBandSummary original = fullSummary();
  KVBandSummary back = KVBandSummary::initWithLocalJson(original.localJson());

  // Only the values that change are overwritten below. Scores such as 25 and 15 and the calorie
  // goal of 2430 fit single precision exactly and come back as they were.
  KVBandSummary expected = original;
  // Calories come back as whole kilocalories, scores and the goal at single precision.
  expected.totalCalories = 1234;
  expected.runCalories = 80;
  expected.walkCalories = 120;
  expected.basalCalories = 1000;
  expected.sleepQualityIndex = static_cast<float>(81.3);
  expected.sleepStartScore = static_cast<float>(13.1);
  expected.deepSleepRatioScore = static_cast<float>(4.4);
  expected.awakeNumScore = static_cast<float>(14.2);
  EXPECT_EQ(back, expected);
  // The text still holds the fraction, so the cut to 1234 happens on reading and not on writing.
  EXPECT_EQ(json::parse(original.localJson())["stepCalories"], 1234.9) << "the total is stored under stepCalories";
}

// The pipeline rounds a summary directly instead of writing and reading it;
// both must give the same summary, at the edges and on arbitrary summaries.
TEST(KVBandSummaryTest, AsStoredIsTheLocalFormRoundTrip) {
  auto roundTrip = [](const KVBandSummary& s) { return KVBandSummary::initWithLocalJson(s.localJson()); };
  const double kInf = std::numeric_limits<double>::infinity();
  // The edges lie around the limits of the narrower types. 1e-310 is too small for single
  // precision, and 3.5e38 is too large. 9.2e18 still fits a signed 64-bit number, whose limit is
  // about 9.223e18, while 1.8e19 does not. 16777217 is 2^24 + 1, which single precision rounds to
  // 16777216.
  const double kEdges[] = {0.0,
                           -0.0,
                           0.4999,
                           -0.5,
                           1234.9,
                           -1234.9,
                           1e-310,
                           3.4028234e38,
                           3.5e38,
                           -1e39,
                           1e300,
                           9.1999e18,
                           9.2e18,
                           -9.2e18,
                           1.8e19,
                           -1e19,
                           9007199254740993.0,
                           kInf,
                           -kInf,
                           std::numeric_limits<double>::quiet_NaN(),
                           16777217.0,
                           0.1};
  for (double v : kEdges) {
    KVBandSummary s = fullSummary();
    // Each edge goes through both kinds of field, since scores are narrowed to single precision
    // and calories are cut to whole numbers. The negated copies try the opposite sign in the same
    // round.
    s.sleepQualityIndex = v;
    s.questionaireScore = -v;
    s.caloriesGoal = v;
    s.totalCalories = v;
    s.basalCalories = -v;
    EXPECT_EQ(s.asStored(), roundTrip(s)) << v;
  }

  std::mt19937_64 random(21);
  for (int i = 0; i < 500; ++i) {
    KVBandSummary s = randomSummary(random);
    // The written text is printed on failure, so the random summary can be read without running
    // the generator again.
    ASSERT_EQ(s.asStored(), roundTrip(s)) << s.localJson();
  }
}

TEST(KVBandSummaryTest, LocalReadTreatsMissingAndForeignValuesAsZero) {
  // One text mixes several kinds of damage. A text or a list where a number belongs gives 0, an
  // object in place of a list gives no stages, and the 7 among the step stages is skipped without
  // losing the entry before it. In that entry 1.9 calories are cut to 1, and the number 1 counts
  // as true.
  KVBandSummary s = KVBandSummary::initWithLocalJson(
      R"({"version": 8, "sleepStart": "x", "stepTotalCount": [1], "sleepStages": {"a": 1},
          "stepStages": [{"startTime": 60, "endTime": 119, "stepCount": 5, "calories": 1.9, "hkSynced": 1}, 7]})");
  EXPECT_EQ(s.version, 8);
  EXPECT_EQ(s.sleepStart, 0);
  EXPECT_EQ(s.stepTotalCount, 0);
  EXPECT_TRUE(s.sleepStages.empty());
  EXPECT_TRUE(s.sleepSections.empty()) << "no key, no sections";
  ASSERT_EQ(s.stepStages.size(), 1u);
  EXPECT_EQ(s.stepStages[0], (KVStepStage{60, 119, 5, 1, true}));

  // Whatever is not an object reads like an object without members, whether it fails to parse or
  // is valid JSON of another kind, such as a list or null.
  for (const char* text : {"not json", "[1, 2]", "", "null"}) {
    EXPECT_EQ(KVBandSummary::initWithLocalJson(text), KVBandSummary::initWithLocalJson("{}")) << text;
  }
  KVBandSummary empty = KVBandSummary::initWithLocalJson("not json");
  // A fresh summary has version 8, so version 0 tells text that could not be read from a summary
  // that was just created.
  EXPECT_EQ(empty.version, 0);
  EXPECT_EQ(empty.sleepStart, 0) << "the local reader starts from zeros, not from the fresh defaults";
}

// Writing the cloud text asks the goal source and needs a date, which these tests get from the
// fixture. Tests that only use the local text or read cloud text do without it.
class KVBandSummaryCloudTest : public tarlin::test::BandDataHome {};

TEST_F(KVBandSummaryCloudTest, CloudFormCarriesStagesModesAndTheGoalHistorysGoals) {
  // Both numbers differ from the summary's own goals of 9000 and 2430, so the checks can tell
  // which ones were written.
  KVDayGoalSource::registerSource(std::make_shared<tarlin::test::FixedGoals>(12000, 2100));
  KVBandSummary s = fullSummary();
  s.sleepStages = {KVSleepStage{30, 95, true, true}, KVSleepStage{96, 140, false, false}};
  // The first stage has calories but no steps and must be missing from the cloud text; the second
  // starts at minute 420 and is sent as hour 7.
  s.stepStages = {KVStepStage{0, 59, 0, 12, false}, KVStepStage{420, 479, 700, 33, true}};

  json cloud = json::parse(s.serverJsonWithDate(day("2026-03-01")));
  EXPECT_EQ(cloud["goal"], 12000) << "from the goal history, not stepGoal";
  EXPECT_EQ(cloud["calGoal"], 2100.0);
  EXPECT_TRUE(cloud["calGoal"].is_number_float());
  EXPECT_EQ(cloud["slp"]["stage"],
            json::parse(R"([{"start":30,"stop":95,"mode":5},{"start":96,"stop":140,"mode":4}])"));
  EXPECT_EQ(cloud["stp"]["stage"], json::parse(R"([{"time":7,"step":700,"cal":33}])"))
      << "stages without steps stay out";
  EXPECT_EQ(cloud["stp"]["cal"], 1234.9);
  // The members are the version, the sleep part, the step part and the two goals.
  EXPECT_EQ(cloud.size(), 5u);

  KVBandSummary back = KVBandSummary::initWithServerJson(cloud.dump());
  ASSERT_EQ(back.sleepStages.size(), 2u);
  EXPECT_EQ(back.sleepStages[0], (KVSleepStage{30, 95, true, false})) << "marks are not part of the cloud form";
  EXPECT_EQ(back.sleepStages[1], (KVSleepStage{96, 140, false, false}));
  ASSERT_EQ(back.stepStages.size(), 1u);
  // Hour 7 opens out again to minutes 420 to 479, the last minute of the hour included. The mark
  // was true before and comes back false.
  EXPECT_EQ(back.stepStages[0], (KVStepStage{420, 479, 700, 33, false}));
  EXPECT_EQ(back.stepGoal, 12000);
  EXPECT_EQ(back.caloriesGoal, 2100);
  // The cloud reader cuts calories to whole numbers just as the local one does: 1234.9 was sent.
  EXPECT_EQ(back.totalCalories, 1234);
  EXPECT_EQ(back.sleepStart, -90);
  EXPECT_EQ(back.sleepStop, 420);
  EXPECT_EQ(back.sleepQualityIndex, static_cast<float>(81.3));
  EXPECT_TRUE(back.activeStages.empty());
  EXPECT_TRUE(back.sleepSections.empty());
  // Lists the cloud does not carry are still written locally as empty lists, so the local text
  // keeps all its keys.
  json local = json::parse(back.localJson());
  EXPECT_EQ(local["activeStages"], json::array());
  EXPECT_EQ(local["sleepSections"], json::array());
}

TEST(KVBandSummaryTest, CloudNightWithoutWindowReadsAsNoSleep) {
  struct Case {
    const char* text;
    int64_t start;
    int64_t stop;
  };
  // A start and stop that are both 0 count as missing, the same as absent keys or a broken sleep
  // part. A start of 0 with a stop of 420 is a real night that began at midnight, so a zero start
  // alone must not be taken as no sleep.
  for (const Case& c : {Case{R"({"slp": {"wk": 3}})", KVBandSummary::kNoSleep, KVBandSummary::kNoSleep},
                        Case{R"({"slp": {"st": 0, "ed": 0}})", KVBandSummary::kNoSleep, KVBandSummary::kNoSleep},
                        Case{R"({"slp": {"st": 0, "ed": 420}})", 0, 420},
                        Case{R"({"slp": "broken"})", KVBandSummary::kNoSleep, KVBandSummary::kNoSleep},
                        Case{"not json", KVBandSummary::kNoSleep, KVBandSummary::kNoSleep}}) {
    KVBandSummary s = KVBandSummary::initWithServerJson(c.text);
    EXPECT_EQ(s.sleepStart, c.start) << c.text;
    EXPECT_EQ(s.sleepStop, c.stop) << c.text;
  }
}

TEST(KVBandSummaryTest, CloudStagesArrivingOutOfOrderAreStoredAscending) {
  // Both lists arrive in the wrong order. Hours 9 and 7 become minutes 540 and 420 and must be
  // swapped, and hour 99 is beyond the 24 hours of a day.
  KVBandSummary s = KVBandSummary::initWithServerJson(R"({
      "slp": {"st": -60, "ed": 400, "stage": [{"start": 200, "stop": 399, "mode": 4}, {"start": -60, "stop": 199, "mode": 5}]},
      "stp": {"stage": [{"time": 9, "step": 10, "cal": 1}, {"time": 7, "step": 20, "cal": 2}, {"time": 99, "step": 5}]}})");
  ASSERT_EQ(s.sleepStages.size(), 2u);
  EXPECT_EQ(s.sleepStages[0], (KVSleepStage{-60, 199, true, false}));
  EXPECT_EQ(s.sleepStages[1], (KVSleepStage{200, 399, false, false}));
  ASSERT_EQ(s.stepStages.size(), 2u) << "an hour outside the day is dropped";
  EXPECT_EQ(s.stepStages[0].startTime, 420);
  EXPECT_EQ(s.stepStages[0].endTime, 479);
  EXPECT_EQ(s.stepStages[1].startTime, 540);
}

// Both forms are written straight from the fields; they must be the text
// the JSON library prints for the same members (stored rows compare by text).
TEST_F(KVBandSummaryCloudTest, TextsAreTheJsonLibrarysPrintOfTheSameMembers) {
  const double kInf = std::numeric_limits<double>::infinity();
  // These values are chosen for how they print. 1e-5 and 1e-4 lie on either side of the change
  // from an exponent to plain decimals, 5e-324 and 1.7976931348623157e308 are the smallest and
  // largest positive doubles, and 9007199254740993 is 2^53 + 1, which a double can only hold as
  // 2^53. Negative zero must keep its sign.
  const double kEdges[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.1,
                           1234.9,
                           1e-5,
                           1e-4,
                           1e15,
                           1e16,
                           1e17,
                           123456789012345680.0,
                           1e-310,
                           5e-324,
                           1.7976931348623157e308,
                           3.4028234e38,
                           9007199254740993.0,
                           2.5e-7,
                           static_cast<float>(81.3),
                           kInf,
                           -kInf,
                           std::numeric_limits<double>::quiet_NaN()};
  // The smallest 64-bit number has no positive counterpart, so a writer that negates first and
  // then prints the digits would get it wrong.
  const int64_t kWholes[] = {0, -1, INT64_MIN, INT64_MAX, KVBandSummary::kNoSleep};
  std::vector<KVBandSummary> cases = {KVBandSummary(), fullSummary()};
  for (size_t i = 0; i < std::size(kEdges); ++i) {
    KVBandSummary s = fullSummary();
    s.sleepQualityIndex = kEdges[i];
    s.caloriesGoal = -kEdges[i];
    // Taking the neighbouring edge here puts different values in different fields, so two members
    // exchanged by the writer would not go unnoticed.
    s.totalCalories = kEdges[(i + 1) % std::size(kEdges)];
    s.stepTotalCount = kWholes[i % std::size(kWholes)];
    // The step count is 1 so that the stage is not left out of the cloud text and its extreme
    // start and calories are printed in both forms.
    s.stepStages.push_back(KVStepStage{kWholes[i % std::size(kWholes)], 59, 1, kWholes[(i + 2) % std::size(kWholes)]});
    cases.push_back(s);
  }
  std::mt19937_64 random(2104);
  // With 2 fixed summaries and 22 edge cases this makes 524, each compared in both forms for all
  // three calorie goals.
  for (int i = 0; i < 500; ++i) cases.push_back(randomSummary(random));

  // Zero must print as 0.0, and the largest 64-bit number is rounded when it becomes a double, so
  // the direct writer has to convert it before printing.
  for (int64_t calorieGoal : {int64_t{2100}, int64_t{0}, INT64_MAX}) {
    KVDayGoalSource::registerSource(std::make_shared<tarlin::test::FixedGoals>(12000, calorieGoal));
    for (const KVBandSummary& s : cases) {
      ASSERT_EQ(s.localJson(), printed(localTree(s)));
      ASSERT_EQ(s.serverJsonWithDate(day("2026-03-01")), printed(cloudTree(s, 12000, calorieGoal)));
    }
  }
}

TEST(KVBandSummaryTest, StageSleepItemDictionary) {
  EXPECT_EQ(StageSleepItem::itemWithDictionary(json::object()), (StageSleepItem{0, 0, 0}));
  // Here isDeepSleep is a number and the 2 survives, while the summary's sleep stages hold a true
  // or false. The end is called stopTime in this form, not endTime as in the local summary text.
  StageSleepItem item =
      StageSleepItem::itemWithDictionary(json{{"startTime", -30}, {"stopTime", 45}, {"isDeepSleep", 2}});
  EXPECT_EQ(item, (StageSleepItem{-30, 45, 2}));
  EXPECT_EQ(item.dictionary(), (json{{"startTime", -30}, {"stopTime", 45}, {"isDeepSleep", 2}}));
}

}  // namespace
