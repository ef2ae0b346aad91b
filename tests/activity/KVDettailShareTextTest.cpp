// The share cards' sentences: which keys each rule can give, over many draws of the pinned
// random source, and the table's texts (a missing one reads empty).
#include "activity/KVDettailShareText.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "base/Localization.h"
#include "base/Random.h"

namespace {

using Text = KVDettailShareText;

// Every key a rule gives over 300 draws.
std::set<std::string> keysOf(const std::function<std::string()>& pick) {
  // The pin holds for this call only, and each call starts again from the same seed, so a rule
  // gives the same set on every run.
  base::Random::Pin pin(63);
  std::set<std::string> keys;
  // The set drops repeats; 300 draws leave ample room for each of a handful of candidates to turn
  // up.
  for (int k = 0; k < 300; ++k) keys.insert(pick());
  return keys;
}

using Keys = std::set<std::string>;

TEST(KVDettailShareTextTest, TheDaySentenceCollectsItsCandidatesByTheThresholds) {
  struct Case {
    const char* name;
    // Bedtime and wake time count minutes from midnight, with evening times negative: -60 is 23:00
    // and 120 is 02:00. The rows use 0 where a sleep value should trigger no rule.
    int64_t steps, goal, asleep, bedtime, wake;
    Keys keys;
  };
  // Most rows miss the goal and set one sleep value, so a single rule shows. The limits 360, 600,
  // 300, -60 and 120 themselves still count as matches. In the second row 0 steps meet a goal of
  // 0, so the goal's keys and the key for no steps are pooled.
  const std::vector<Case> cases = {
      {"a special count ignores every rule", 10000, 20000, 700, -100, 300, {"dayDetail_steps_10000"}},
      {"no steps against a goal of 0",
       0,
       0,
       0,
       0,
       0,
       {"dayDetail_steps_target_1", "dayDetail_steps_target_2", "dayDetail_steps_0"}},
      {"no sleep record and the goal missed", 5000, 8000, 0, 0, 0, {"dayDetail_steps_default"}},
      {"a wake time of 360 is before six", 5000, 8000, 0, 0, 360, {"dayDetail_sleep_beforeSix"}},
      {"a wake time of 600 is after ten", 5000, 8000, 0, 0, 600, {"dayDetail_sleep_afterTen"}},
      {"a bedtime of -60 is before eleven",
       5000,
       8000,
       0,
       -60,
       0,
       {"dayDetail_sleep_beforeEleven_1", "dayDetail_sleep_beforeEleven_2"}},
      {"a bedtime of -59 is not", 5000, 8000, 0, -59, 0, {"dayDetail_steps_default"}},
      {"a bedtime of 120 is after two", 5000, 8000, 0, 120, 0, {"dayDetail_sleep_afterTwo"}},
      {"600 minutes asleep is more than ten hours",
       5000,
       8000,
       600,
       0,
       0,
       {"dayDetail_sleep_moreThanTen_1", "dayDetail_sleep_moreThanTen_2", "dayDetail_sleep_moreThanTen_3"}},
      {"300 minutes asleep is less than five",
       5000,
       8000,
       300,
       0,
       0,
       {"dayDetail_sleep_lessThanFive_1", "dayDetail_sleep_lessThanFive_2", "dayDetail_sleep_lessThanFive_3"}},
  };
  for (const Case& c : cases) {
    // Comparing whole sets makes an unexpected key fail as well as a missing one.
    EXPECT_EQ(keysOf([&] { return Text::dayKey(c.steps, c.goal, c.asleep, c.bedtime, c.wake); }), c.keys) << c.name;
  }
  EXPECT_EQ(Text::textOf("dayDetail_steps_10000"), "Exactly 10,000 steps, right on the mark!");
}

TEST(KVDettailShareTextTest, TheWeekSentencesFollowTheirFirstMatchingRow) {
  EXPECT_EQ(keysOf([] { return Text::weekStepsKey(7); }),
            (Keys{"weekDetail_steps_target7_1", "weekDetail_steps_target7_2"}));
  EXPECT_EQ(keysOf([] { return Text::weekStepsKey(0); }), Keys{"weekDetail_steps_target0"});
  EXPECT_EQ(keysOf([] { return Text::weekStepsKey(3); }), Keys{"weekDetail_steps_default"});
  // 420 is seven o'clock: a second argument of 400 is before it, 421 is past it and falls to the
  // defaults.
  EXPECT_EQ(keysOf([] { return Text::weekSleepKey(0, 400, 30); }), Keys{"weekDetail_sleep_beforeSeven"});
  EXPECT_EQ(keysOf([] { return Text::weekSleepKey(0, 421, 30); }),
            (Keys{"weekDetail_sleep_default_1", "weekDetail_sleep_default_2", "weekDetail_sleep_default_3"}));
  // 400 would also match the row for before seven, so this shows that the row for a third argument
  // of 0 is tried earlier. The 600 below comes ahead of both in turn.
  EXPECT_EQ(keysOf([] { return Text::weekSleepKey(420, 400, 0); }), Keys{"weekDetail_sleep_beforeZero_1"});
  EXPECT_EQ(keysOf([] { return Text::weekSleepKey(600, 400, 0); }),
            (Keys{"weekDetail_sleep_moreThanTen_2", "weekDetail_sleep_moreThanTen_3"}));
  EXPECT_EQ(keysOf([] { return Text::weekSleepKey(300, 400, 0); }).size(), 3u);
  EXPECT_NE(Text::shareText().getWeekStepsTextWithGoalDays(3).find('&'), std::string::npos) << "two lines";
}

TEST(KVDettailShareTextTest, AMissingTextReadsEmptyAndASpecialCountWithoutOneFallsBackToTheRules) {
  EXPECT_EQ(Text::textOf("no_such_key"), "");
  // The language is set for the whole process, so it must go back to "en" before the test ends, or
  // later lookups would find no texts.
  base::setLocalizationLanguage("ko");  // no tables in this language
  // With no text for 214 the ordinary rules apply: 214 steps meet the goal of 100, and the zeros
  // for sleep add no candidate.
  EXPECT_EQ(keysOf([] { return Text::dayKey(214, 100, 0, 0, 0); }),
            (Keys{"dayDetail_steps_target_1", "dayDetail_steps_target_2"}));
  EXPECT_EQ(Text::shareText().getDayTextWithStepsNumStepTargetSleepNumSleepTimeWakeTime(214, 100, 0, 0, 0), "");
  base::setLocalizationLanguage("en");

  // The pinned source repeats its picks.
  auto run = [] {
    // Pinning inside the lambda restarts the sequence for each run; one pin around both would let
    // the second run continue where the first stopped.
    base::Random::Pin pin(5);
    std::string picks;
    for (int k = 0; k < 8; ++k) picks += Text::dayKey(9000, 8000, 200, -90, 300) + ";";
    return picks;
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
