/*
 * Checks how a week model is filled from a JSON dictionary, a type and a date, and how its two tab
 * models turn the figures into text. Type 0 takes the figures from the dictionary and passes them
 * on to the steps and sleep tabs; the other types tested leave them at zero. The expected texts
 * come from the style helper that formats the same figures, so the comparison covers attributes as
 * well as characters. Times of day are checked apart, through a static formatter.
 */
#include "activity/KVWeekModel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/Localization.h"
#include "ui/style/KVMDStyleHelper.h"

namespace {

// Monday 2026-03-02, 00:00 UTC, in Unix seconds.
const base::Date kMonday{1772409600};

TEST(KVWeekModelTest, KindsAndTheirDates) {
  // Type 5 falls back to kind 3, and the given date is kept for kinds 1 and 2 alone.
  const std::tuple<int64_t, int64_t, bool> cases[] = {{1, 1, true}, {2, 2, true}, {3, 3, false}, {5, 3, false}};
  for (auto [given, kind, dated] : cases) {
    // The dictionary carries 5 steps on purpose: the zero expected below shows that these kinds
    // ignore it.
    auto week = KVWeekModel::initWithDicWithTypeWithDataDate(base::json{{"weekStepsNum", 5}}, given, kMonday);
    EXPECT_EQ(week->type, kind) << given;
    EXPECT_EQ(week->dataDate.has_value(), dated) << given;
    EXPECT_EQ(week->weekStepsNum, 0);
    EXPECT_FALSE(week->weekStepsArray);
    EXPECT_EQ(week->stepsModel.type, 0);
    EXPECT_EQ(week->sleepModel.type, 1);
    EXPECT_EQ(week->sleepModel.leftText, 0);
    EXPECT_FALSE(week->animated);
  }
}

TEST(KVWeekModelTest, AWeekWithOnlyItsWednesday) {
  base::json dict = {{"weekStepsArray", {0, 0, 8000, 0, 0, 0, 0}},
                     {"weekSleepArray", {0, 0, 0, 0, 0, 0, 0}},
                     {"weekGoalsArray", {0, 0, 10000, 0, 0, 0, 0}},
                     {"weekStepsNum", 8000},
                     {"weekDistanceNum", 5600},
                     {"weekCaloriesNum", 1234.9},
                     {"averageSleepTime", 0},
                     {"lastSleepTime", 0},
                     {"earlyWakeTime", 0}};
  auto week = KVWeekModel::initWithDicWithTypeWithDataDate(dict, 0, kMonday);
  EXPECT_EQ(week->type, 0);
  EXPECT_EQ(week->weekGoalsArray, base::json({0, 0, 10000, 0, 0, 0, 0}));
  EXPECT_EQ(week->stepsModel.leftText, 8000);
  EXPECT_EQ(week->stepsModel.leftContent(), KVMDStyleHelper::dayStepCountAttributedStringWithStepsFontNum(8000, 19));
  EXPECT_EQ(week->stepsModel.middleContent(), KVMDStyleHelper::dayDistanceAttributedStringWithMinutesFontNum(5600, 19));
  // The fraction is cut off, not rounded: 1234.9 shows as 1234.
  EXPECT_EQ(week->stepsModel.rightContent(), KVMDStyleHelper::dayCaloriesAttributedStringWithCaloriesFontNum(1234, 19));
  // 5600 metres appear as 5.60, so the text is in kilometres with two decimals.
  EXPECT_NE(week->stepsModel.middleContent().string().find("5.60"), std::string::npos);
  EXPECT_EQ(week->sleepModel.leftContent(), KVMDStyleHelper::dayTimeCountAttributedStringWithMinutesFontNum(0, 19));
  // A night of zero minutes still has a text to show.
  EXPECT_FALSE(week->sleepModel.leftContent().string().empty());
  EXPECT_EQ(week->stepsModel.titleContent(), base::localized("dayShare_weekSteps", "Localizable"));
  EXPECT_EQ(week->sleepModel.middleTitleLabelStr(), base::localized("weekDetail_lateSleepTime", "Localizable"));
  EXPECT_EQ(week->sleepModel.titleImageName(), "sleep_icon");
  EXPECT_EQ(week->stepsModel.titleImageName(), "shose_icon");
}

// Minutes wrap around a day of 1440: -90 becomes 1350, which is 22:30, and 1500 becomes 60, which
// is 01:00. INT64_MIN leaves 352, or 05:52; it has to be reduced before any change of sign, since
// its negation does not fit the type.
TEST(KVWeekModelTest, TimesOfDay) {
  const std::pair<int64_t, const char*> cases[] = {
      {-90, "22: 30"},   {1380, "23: 00"}, {0, "00: 00"},  {1440, "00: 00"},
      {-1440, "00: 00"}, {1500, "01: 00"}, {-1, "23: 59"}, {INT64_MIN, "05: 52"},
  };
  for (auto [minutes, text] : cases) {
    EXPECT_EQ(KVWeekDetailTabModel::dayTimePointAttributedStringWithMinutesFontNum(minutes, 19).string(), text)
        << minutes;
  }
  auto time = KVWeekDetailTabModel::dayTimePointAttributedStringWithMinutesFontNum(-90, 19);
  EXPECT_EQ(time.attributesAt(0).value().font->name, "AvenirNextCondensed-DemiBold");
  // Position 3 is the space after the colon in "22: 30", part of the smaller separator between the
  // digits.
  EXPECT_EQ(time.attributesAt(3).value().font->name, "AvenirNextCondensed-Medium");
  EXPECT_EQ(time.attributesAt(3).value().font->pointSize, 14);
}

}  // namespace
