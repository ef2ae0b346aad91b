/*
 * Exercises goal lookup and goal updates by date against a goal table stored in a temporary home.
 * The tests begin with a signed-in user and no rows; rows then come from addRow, which writes to
 * the store directly, or from the handler's update calls. A lookup takes the latest row dated on
 * or before the day asked for and falls back to defaults when there is none. An update writes a
 * row for its own day, so earlier days keep their goals. The calorie updater and the goal observer
 * are installed through static setters, and a test sets them before the calls that depend on them.
 */
#include "cloud/user/KVUserGoalHandler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/Calendar.h"
#include "base/SharedInstance.h"
#include "foundation/KVUserInfo.h"
#include "platform/Files.h"
#include "platform/Preferences.h"
#include "support/TestSupport.h"

namespace {

// A temp home with a signed-in user and an empty goal history.
class KVUserGoalHandlerTest : public tarlin::test::TempHome {
 protected:
  // The home has to exist before signIn, which stores a preference and creates a directory under
  // the documents directory.
  void SetUp() override {
    TempHome::SetUp();
    signIn("1000000001");
  }
  // The goal database lives in the home: it closes before the home goes.
  void TearDown() override {
    base::resetSharedInstances();
    TempHome::TearDown();
  }
  // Signs a user in by storing the id in the preferences, creating the user's own directory and
  // switching the profile. The directory is where that user's data.s3db ends up. A second call
  // with another id acts as a user switch.
  static void signIn(const std::string& userId) {
    platform::Preferences::standard().setObjectForKey(userId, "TARLIN_USERINFO_SAVE_STR");
    std::filesystem::create_directories(platform::Files::documentsDirectory() + "/" + userId);
    KVUserInfo::defaultUserInfo()->updateUserId(userId);
  }
  // Noon of that day in the test's time zone.
  static base::Date day(int year, int month, int d) {
    // Twelve o'clock keeps the moment well away from both ends of the day, so the row is dated
    // with the day that was asked for.
    return base::Calendar::dateFromComponents(base::DateComponents{year, month, d, 12, 0, 0, 0, 0}).value();
  }
  // Goes around the handler, so it can store values an update would replace, such as a step goal
  // of 0. The assertion leaves this helper alone, not the calling test, though it still marks the
  // test as failed.
  static void addRow(base::Date date, int64_t goal, int64_t consumption, int64_t headline) {
    KVUserGoal row;
    row.setDate(date);
    row.setGoal(goal);
    row.setConsumptionGoal(consumption);
    row.setDefaultGoal(headline);
    ASSERT_TRUE(foundation::ModelStore<KVUserGoal>::saveToDB(row).ok());
  }
  // A failed count gives -1, which can't be mistaken for an empty table.
  static int64_t rowCount() { return foundation::ModelStore<KVUserGoal>::rowCountWithWhere().valueOr(-1); }
  // The updater returns nothing: it stores its figure in the profile, and the handler then reads
  // the default from there.
  static void setCalorieDefault(int64_t calories) {
    KVUserGoalHandler::setDefaultCaloriesGoalUpdater(
        [calories] { KVUserInfo::defaultUserInfo()->updateDefaultDailyCaloriesGoal(calories); });
  }
};

TEST_F(KVUserGoalHandlerTest, WithoutRowsTheDefaultsFollowAgeAndTheBodyFigures) {
  setCalorieDefault(1650);
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day(2026, 3, 2)), 8000) << "no birthday reads as 24 years";
  EXPECT_EQ(KVUserGoalHandler::consumptionGoalOnDate(day(2026, 3, 2)), 1650);
  EXPECT_EQ(KVUserGoalHandler::defaultGoalOnDate(day(2026, 3, 2)), KVGoalTypeSteps) << "the steps lead";
  // The three lookups above leave no row behind: defaults are worked out on reading, not stored.
  EXPECT_FALSE(KVUserGoalHandler::userGoalBeforeDate(day(2026, 3, 2)));

  // Counted by calendar year the birthdays give ages of 4, 5, 17, 18 and 0, which puts cases on
  // both sides of the changes at 5 and 18: 5000 below 5, 12000 from 5 to 17, 8000 from 18.
  struct AgeCase {
    const char* birthday;  // the test world's year is 2026
    int64_t goal;
  };
  for (const AgeCase& c : {AgeCase{"2022-05", 5000}, AgeCase{"2021-01", 12000}, AgeCase{"2009-12", 12000},
                           AgeCase{"2008-01", 8000}, AgeCase{"2026-02", 5000}}) {
    KVUserInfo::defaultUserInfo()->setBrithday(c.birthday);
    EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day(2026, 3, 2)), c.goal) << c.birthday;
  }
  EXPECT_EQ(KVUserGoalHandler::defaultStepGoalForAge(std::nullopt), 8000);
}

TEST_F(KVUserGoalHandlerTest, TheDefaultCalorieGoalIsRecomputedAndKeptWithinItsBounds) {
  // The figure is held between 100 and 5000: 5230 comes down to 5000, 80 and 0 go up to 100, and
  // the bounds themselves pass unchanged.
  for (const auto& [computed, expected] : std::vector<std::pair<int64_t, int64_t>>{
           {5230, 5000}, {5000, 5000}, {80, 100}, {100, 100}, {2190, 2190}, {0, 100}}) {
    setCalorieDefault(computed);
    EXPECT_EQ(KVUserGoalHandler::defaultGoalWithType(KVGoalTypeCalories), expected) << computed;
  }
  // Without the band data layer's computation the stored default is read as it is.
  KVUserGoalHandler::setDefaultCaloriesGoalUpdater(nullptr);
  // The last updater left 0 in the profile, so 1800 can come from this direct write alone.
  KVUserInfo::defaultUserInfo()->updateDefaultDailyCaloriesGoal(1800);
  EXPECT_EQ(KVUserGoalHandler::defaultGoalWithType(KVGoalTypeCalories), 1800);
  EXPECT_EQ(KVUserGoalHandler::defaultGoalWithType(7), 8000) << "every type but 1 is the step goal";
}

TEST_F(KVUserGoalHandlerTest, AnUpdateStartsANewRowThatKeepsEarlierDaysAsTheyWere) {
  addRow(day(2026, 1, 1), 10000, 2000, 0);
  // The new March row takes the step goal 10000 and the headline 0 from the January row and
  // changes the calories alone.
  KVUserGoalHandler::updateConsumptionGoalOnDate(2500, day(2026, 3, 1));
  auto row = KVUserGoalHandler::userGoalBeforeDate(day(2026, 3, 1));
  ASSERT_TRUE(row);
  EXPECT_EQ(KVUserGoal::dateText(*row->date()), "2026-03-01");
  EXPECT_EQ(row->goal(), 10000);
  EXPECT_EQ(row->consumptionGoal(), 2500);
  EXPECT_EQ(row->defaultGoal(), 0);
  // 1 February lies between the two rows and still reads January's, while 9 April lies after both
  // and reads March's.
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day(2026, 2, 1)), 10000);
  EXPECT_EQ(KVUserGoalHandler::consumptionGoalOnDate(day(2026, 2, 1)), 2000);
  EXPECT_EQ(KVUserGoalHandler::consumptionGoalOnDate(day(2026, 4, 9)), 2500);
  EXPECT_EQ(rowCount(), 2);

  // A second update on the same day changes that day's row.
  KVUserGoalHandler::updateStepGoalOnDate(12000, day(2026, 3, 1));
  KVUserGoalHandler::updateDefaultGoalOnDate(KVGoalTypeCalories, day(2026, 3, 1));
  EXPECT_EQ(rowCount(), 2);
  // 5 March has no row of its own, so this finds the row of 1 March with the results of all three
  // updates in it.
  row = KVUserGoalHandler::userGoalBeforeDate(day(2026, 3, 5));
  EXPECT_EQ(row->goal(), 12000);
  EXPECT_EQ(row->consumptionGoal(), 2500);
  EXPECT_EQ(row->defaultGoal(), KVGoalTypeCalories);
}

// A stored calorie goal of 0 is read as the default, but a stored step goal of 0 is returned as 0.
// A new row therefore needs a real step goal even when another field is being set.
TEST_F(KVUserGoalHandlerTest, AHeadlineOrCalorieGoalWrittenFirstNeverRecordsAStepGoalOfZero) {
  setCalorieDefault(1650);
  KVUserGoalHandler::updateDefaultGoalOnDate(KVGoalTypeSteps, day(2026, 3, 2));
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day(2026, 3, 2)), 8000);
  EXPECT_EQ(KVUserGoalHandler::consumptionGoalOnDate(day(2026, 3, 2)), 1650) << "0 stands for the default";
  EXPECT_EQ(KVUserGoalHandler::defaultGoalOnDate(day(2026, 3, 2)), KVGoalTypeSteps);

  // An update dated before every row takes the defaults, not zeros.
  KVUserGoalHandler::updateConsumptionGoalOnDate(1900, day(2026, 1, 10));
  auto early = KVUserGoalHandler::userGoalBeforeDate(day(2026, 1, 10));
  ASSERT_TRUE(early);
  EXPECT_EQ(early->goal(), 8000);
  EXPECT_EQ(early->consumptionGoal(), 1900);
  EXPECT_EQ(early->defaultGoal(), KVGoalTypeSteps);

  // A row stored earlier with a step goal of 0 does not pass the 0 on.
  addRow(day(2026, 4, 1), 0, 2100, 1);
  // The row of 1 April is the base for this one. Its step goal of 0 is replaced by 8000 in the new
  // row, without touching the old one.
  KVUserGoalHandler::updateConsumptionGoalOnDate(2200, day(2026, 4, 3));
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day(2026, 4, 3)), 8000);
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day(2026, 4, 2)), 0) << "the stored row itself is left as it was";
}

TEST_F(KVUserGoalHandlerTest, StepAndCalorieUpdatesTellTheGoalObserver) {
  std::vector<std::string> told;
  // The first callback belongs to the step goal, the second to the calorie goal; a headline update
  // calls neither. Both hold references to locals of this test.
  KVUserGoalHandler::setReachGoalObserver([&] { told.push_back("step"); }, [&] { told.push_back("burn"); });
  KVUserGoalHandler::updateStepGoalOnDate(9000, day(2026, 3, 2));
  KVUserGoalHandler::updateDefaultGoalOnDate(1, day(2026, 3, 2));
  KVUserGoalHandler::updateConsumptionGoalOnDate(2000, day(2026, 3, 2));
  EXPECT_EQ(told, (std::vector<std::string>{"step", "burn"}));
  // The observer reads the goal just written.
  told.clear();
  int64_t seen = 0;
  // The callback runs inside the update call, after the row is saved: it reads 11000, not the 9000
  // stored for the same day before. A null callback is accepted for the other goal.
  KVUserGoalHandler::setReachGoalObserver([&] { seen = KVUserGoalHandler::stepGoalOnDate(day(2026, 3, 2)); }, nullptr);
  KVUserGoalHandler::updateStepGoalOnDate(11000, day(2026, 3, 2));
  EXPECT_EQ(seen, 11000);
}

TEST_F(KVUserGoalHandlerTest, AUserSwitchReadsTheOtherUsersHistory) {
  KVUserGoalHandler::updateStepGoalOnDate(15000, day(2026, 3, 1));
  signIn("1000000002");
  // The second user has no rows yet, so the default appears rather than the first user's 15000.
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day(2026, 3, 2)), 8000);
  KVUserGoalHandler::updateStepGoalOnDate(6000, day(2026, 3, 1));
  signIn("1000000001");
  EXPECT_EQ(KVUserGoalHandler::stepGoalOnDate(day(2026, 3, 2)), 15000);
  EXPECT_TRUE(std::filesystem::exists(platform::Files::documentsDirectory() + "/1000000002/data.s3db"));
}

// The number used below is 16:00 UTC on 28 February, which is midnight of 1 March eight hours east
// of UTC. A text made from the UTC day would be one day early.
TEST_F(KVUserGoalHandlerTest, DateTextsReadBackInBothForms) {
  EXPECT_EQ(KVUserGoal::dateText(day(2026, 3, 1)), "2026-03-01");
  // Midnight in the phone's zone is still that day, though it is the day before in UTC.
  EXPECT_EQ(KVUserGoal::dateText(base::Date{1772294400.0}), "2026-03-01");
  // Month and day may come without a leading zero; writing the date again pads them.
  for (const char* text : {"2026-03-01", "2026-3-1"}) {
    auto date = KVUserGoal::dateFromText(text);
    ASSERT_TRUE(date) << text;
    EXPECT_EQ(KVUserGoal::dateText(*date), "2026-03-01");
  }
  EXPECT_FALSE(KVUserGoal::dateFromText(""));
  EXPECT_FALSE(KVUserGoal::dateFromText("yesterday"));

  // A row whose date column is empty reads back without a date.
  KVUserGoal row;
  // An empty date merges successfully and leaves the row undated, whereas a text that is no date
  // makes the whole merge fail.
  ASSERT_TRUE(row.mergeFromDictionary({{"date", ""}, {"goal", 5}}).ok());
  EXPECT_FALSE(row.date());
  EXPECT_FALSE(row.mergeFromDictionary({{"date", "soon"}}).ok());
}

}  // namespace
