/*
 * Checks the figures KVWeightModel gathers for one family member from the stored body fat records.
 * Each test saves records for m1 through KVBodyfatHandler and then builds the model, which is a
 * snapshot: after a change in the store it has to be built again. Covered are the empty case, the
 * differences to the previous record and to the goal, the user's weight unit, the order of the
 * series and the advice attached to the latest record.
 */
#include "scalecontrol/KVWeightModel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FamilyWorld.h"
#include "foundation/KVUserInfo.h"
#include "scale/KVDayDetailSuggestPercentDispose.h"
#include "scalecontrol/KVBodyfatHandler.h"
#include "scalecontrol/KVBodyfatSuggestionTable.h"
#include "scalecontrol/KVFamilyMemberHandler.h"

namespace scalecontroltest {
namespace {

constexpr double kT = 1772409600;  // 2026-03-02 08:00:00 in Asia/Shanghai

class KVWeightModelTest : public FamilyWorld {
 protected:
  void SetUp() override {
    FamilyWorld::SetUp();
    base::json member = memberDictionary("m1", "Ann");
    // A birth late in the previous year tells ways of counting apart: completed years would give
    // 0, but the model is expected to say 2.
    member["birthday"] = "2025-12";
    // Zero stands for no goal, which brings in the fallback of 50 kg from memberWeightGoal().
    member["weightGoal"] = 0;
    ASSERT_TRUE(KVFamilyMemberHandler::insertFamilyMemberWithMember(member));
  }

  // A record of m1 as the server would send it.
  static void storeRecord(double time, double kg, double fat, const std::string& adviceId = "") {
    // The summary is JSON dumped into a text inside the outer record. BMI and visceral value are
    // derived from the weight, so a row can be recognised in each series: 80 kg gives a visceral
    // value of 8.
    base::json record = {{"summary", base::json{{"weight", kg},
                                                {"bodyfatPercentage", fat},
                                                {"bmiValue", kg / 3},
                                                {"musclePercentage", 40},
                                                {"boneValue", 3},
                                                {"waterPercentage", 55},
                                                {"visceralValue", kg / 10}}
                                         .dump()},
                         {"generatedTime", time},
                         {"memberId", "m1"}};
    // Without an id both advice fields are left out altogether, not sent empty.
    if (!adviceId.empty()) {
      record["suggestionId"] = adviceId;
      record["suggestionV"] = "1";
    }
    // A failed ASSERT here leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(KVBodyfatHandler::insertBodyfatWithServerData(record));
  }
};

TEST_F(KVWeightModelTest, AMemberWithoutRecordsHasZerosAndEmptySeries) {
  KVWeightModel model = KVWeightModel::initWithMemberId("m1");
  ASSERT_TRUE(model.member);
  EXPECT_EQ(model.memberName, "Ann");
  EXPECT_EQ(model.memberGender, 1);
  EXPECT_EQ(model.memberAge, 2);  // born in December of last year
  EXPECT_EQ(model.weight, 0);
  EXPECT_EQ(model.BMIValue, 0);
  EXPECT_EQ(model.visceralFatValue, 0);
  EXPECT_EQ(model.weightCompareLastTime, 0);
  EXPECT_EQ(model.weightCompareGoal, 0);
  EXPECT_FALSE(model.suggestionModel);
  EXPECT_TRUE(model.allWeightRecords.empty());
  EXPECT_TRUE(model.allCreateTime.empty());
  EXPECT_DOUBLE_EQ(model.memberWeightGoal(), 50);
}

TEST_F(KVWeightModelTest, OneRecordHasNoDifferences) {
  storeRecord(kT, 72.5, 20);
  KVWeightModel model = KVWeightModel::initWithMemberId("m1");
  EXPECT_DOUBLE_EQ(model.weight, 72.5);
  EXPECT_DOUBLE_EQ(model.BFRValue, 20);
  // With a single record there is nothing to compare with, and the difference to the goal stays 0
  // as well.
  EXPECT_EQ(model.weightCompareLastTime, 0);
  EXPECT_EQ(model.weightCompareGoal, 0);
}

TEST_F(KVWeightModelTest, TheLatestWeightIsInTheUsersUnitAndTheRestInKilograms) {
  struct Case {
    KVWeightUnit unit;
    double weight;
    double goal;  // memberWeightGoal with no stored goal
  };
  // The fallback goal is converted too: 50 kg is 100 jin, or 50 * 2.2046226 = 110.23113 pounds.
  const Case cases[] = {
      {KVWeightUnit::kilogram, 71.9, 50},
      {KVWeightUnit::jin, 143.8, 100},
      {KVWeightUnit::pound, 71.9 * 2.2046226, 110.23113},
  };
  storeRecord(kT, 72.4, 21);
  // A day later, so this is the latest record and the one above the previous: 71.9 - 72.4 = -0.5.
  storeRecord(kT + 86400, 71.9, 20.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unit));
    // Set before the model is built, so that each round loads the same two records under another
    // unit.
    weightUnit = c.unit;
    KVWeightModel model = KVWeightModel::initWithMemberId("m1");
    EXPECT_NEAR(model.weight, c.weight, 1e-4);
    EXPECT_NEAR(model.weightCompareLastTime, -0.5, 1e-5);
    // No goal of its own: measured against the user's weight, as the forms show it.
    EXPECT_NEAR(model.weightCompareGoal, 71.9 - KVUserInfo::defaultUserInfo()->getUserWeight(), 1e-5);
    EXPECT_NEAR(model.memberWeightGoal(), c.goal, 1e-4);
    // The series stays in kilograms in each round, unlike model.weight, which is 143.8 for jin.
    EXPECT_NEAR(model.allWeightRecords.at(0), 71.9, 1e-5);
  }
}

TEST_F(KVWeightModelTest, SeriesRunLatestFirstAndTheLatestRecordCarriesTheAdvice) {
  ASSERT_TRUE(KVBodyfatSuggestionTable::insertRows({adviceRow("1", "7", "1"), adviceRow("2", "8", "1")}));
  // Reads the advice rows just inserted; this comes before the models that look advice up by id.
  KVDayDetailSuggestPercentDispose::getBodyfatSuggestionDataFromSql();
  storeRecord(kT, 70, 22, "7");
  storeRecord(kT + 100, 60, 21, "8");
  storeRecord(kT + 200, 80, 20);
  ASSERT_TRUE(KVFamilyMemberHandler::updateFamilyMemberWithMember(
      {{"memberId", "m1"}, {"nickname", "Ann"}, {"weightGoal", 65}}));

  KVWeightModel model = KVWeightModel::initWithMemberId("m1");
  // The weights rise and fall over time, so this order can come only from the times and not from
  // sorting by weight.
  EXPECT_EQ(model.allWeightRecords, (std::vector<double>{80, 60, 70}));
  EXPECT_EQ(model.allBFRRecords, (std::vector<double>{20, 21, 22}));
  EXPECT_EQ(model.allVisceralRateRecords, (std::vector<int64_t>{8, 6, 7}));
  EXPECT_EQ(model.allCreateTime, (std::vector<base::Date>{{kT + 200}, {kT + 100}, {kT}}));
  EXPECT_EQ(model.allBMIRecords.size(), 3u);
  EXPECT_EQ(model.allMuscleRateRecords, (std::vector<double>{40, 40, 40}));
  EXPECT_EQ(model.allBoneRateRecords, model.allBone());
  EXPECT_EQ(model.allWaterRateRecords, model.allWater());
  // Latest minus previous is 80 - 60 = 20; latest minus the goal set above is 80 - 65 = 15.
  EXPECT_DOUBLE_EQ(model.weightCompareLastTime, 20);
  EXPECT_DOUBLE_EQ(model.weightCompareGoal, 15);
  EXPECT_DOUBLE_EQ(model.memberWeightGoal(), 65);
  EXPECT_EQ(model.visceralFatValue, 8);
  // The latest record has no advice ids.
  EXPECT_FALSE(model.suggestionModel);

  // Removing the newest record makes the 60 kg one the latest, and with it advice 8 appears. The
  // older models' data does not change by itself, hence the new load.
  ASSERT_TRUE(KVBodyfatHandler::deleteBodyfatWithDate(base::Date{kT + 200}));
  model = KVWeightModel::initWithMemberId("m1");
  ASSERT_TRUE(model.suggestionModel);
  EXPECT_EQ(model.suggestionModel->suggestionId, "8");
  EXPECT_EQ(model.suggestionModel->content, "advice 8");
}

}  // namespace
}  // namespace scalecontroltest
