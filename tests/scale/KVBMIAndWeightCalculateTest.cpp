/*
 * Checks how BMI is computed, how it is sorted into classes under a Chinese and an international
 * rule, and how weights are converted and printed. ScaleTestWorld supplies the surroundings that
 * the static functions read at call time: the current date, the language family that picks the
 * rule, the user's weight unit and the log. Tests therefore set the family or the unit first and
 * call afterwards. Class limits lead to the weight bands by multiplying with the squared height,
 * so the rounding of the height in single precision shows up in the expected weights.
 */
#include "scale/KVBMIAndWeightCalculate.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ScaleTestWorld.h"
#include "scale/KVScaleIndexStandard.h"

namespace {

using Calc = KVBMIAndWeightCalculate;
using tarlin::test::ScaleTestWorld;

// Now is 2026-03-02: whole months from the first of the birth month, divided by 12.
constexpr const char* kAge6 = "2019-04";
// March 2019 lies 84 whole months back, which gives 7, while April 2019 lies 83 back and gives 6.
// The pair stands on both sides of the age where the Chinese child classes begin.
constexpr const char* kAge7 = "2019-03";
constexpr const char* kAge17 = "2008-04";
// The same step at the adult limit: 216 months give 18, and the 215 months of the constant above
// give 17.
constexpr const char* kAge18 = "2008-03";
constexpr const char* kAge30 = "1996-01";

class KVBMIAndWeightCalculateTest : public ::testing::Test {
 protected:
  // A new world for each test, so a family, a unit or log lines set in one test do not reach the
  // next.
  ScaleTestWorld world;
};

TEST_F(KVBMIAndWeightCalculateTest, AgesFromBirthdays) {
  // Texts that are empty or not in the year-month form give 0. A birthday in the future gives a
  // negative age, and the division cuts toward zero: almost four years ahead is -3, not -4.
  const std::pair<const char*, int64_t> cases[] = {
      {kAge6, 6}, {kAge7, 7}, {kAge17, 17}, {kAge18, 18}, {kAge30, 30}, {"", 0}, {"1990/05", 0}, {"2030-01", -3},
  };
  for (auto [birthday, age] : cases) EXPECT_EQ(scale::environment().agesWithBirthday(birthday), age) << birthday;
}

TEST_F(KVBMIAndWeightCalculateTest, BmiUsesSinglePrecisionHeight) {
  EXPECT_DOUBLE_EQ(Calc::calculateBMIWithKgWeightHeight(70, 175), 70 / 3.0625);
  // 1.7 m squared in single precision is 2.8900001, not 2.89.
  EXPECT_DOUBLE_EQ(Calc::calculateBMIWithKgWeightHeight(60, 170), 20.761244921127588);
  // 200 / 1.5^2 is about 88.9, so this result is the upper limit of 60 and not the quotient.
  EXPECT_EQ(Calc::calculateBMIWithKgWeightHeight(200, 150), 60);
  EXPECT_DOUBLE_EQ(Calc::calculateWeightWithHeightBMI(170, 25), 72.25000262260437);
  EXPECT_DOUBLE_EQ(Calc::calculateWeightWithHeightBMI(175, 18.5), 56.65625);
}

struct ClassCase {
  double bmi;
  int64_t chinese;
  int64_t international;
};

// A limit belongs to the class above it: 24.99 is class 2 and 25 is class 3. The rules part only
// at 32, where the international one goes on to class 5 and the Chinese one stays at 4.
TEST_F(KVBMIAndWeightCalculateTest, AdultClassesByBothRules) {
  const ClassCase cases[] = {
      {10, 1, 1},    {18.49, 1, 1}, {18.5, 2, 2},  {24.99, 2, 2}, {25, 3, 3},
      {27.99, 3, 3}, {28, 4, 4},    {31.99, 4, 4}, {32, 4, 5},    {60, 4, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bmi);
    EXPECT_EQ(Calc::calculateZHBMITypeWithBMIAgeGender(c.bmi, 30, 1), c.chinese);
    // Passes 18, the youngest age this rule classifies; 17 gives 0 in the child test below.
    EXPECT_EQ(Calc::calculateOverBMITypeWithBMIAge(c.bmi, 18), c.international);
  }
}

TEST_F(KVBMIAndWeightCalculateTest, ChineseRuleKeepsItsOwnAdultLimitsApartFromTheBodyIndexStandards) {
  // The standards put the adult overweight band from 24 on; this rule from 25 on. Each
  // keeps its own limits.
  EXPECT_EQ(Calc::calculateZHBMITypeWithBMIAgeGender(24.5, 30, 1), 2);
  EXPECT_EQ(KVScaleIndexStandard::getMatchValueWithGenderAgeWeightItemTypeNumber(1, 30, 70, BodyIndexItemTypeBMI, 24.5),
            BodyIndexBandHighSide);
}

TEST_F(KVBMIAndWeightCalculateTest, ChildClassesUnderTheChineseRule) {
  struct Case {
    double bmi;
    int64_t age, gender, type;
  };
  // For a boy of 10, class 3 runs from 19.6f up to 22.5f. 22.5 has an exact value in single
  // precision, so 22.5 itself already reaches class 4, unlike 19.6 at the lower limit.
  const Case cases[] = {
      {10, 10, 1, 2},    // children never get class 1
      {19.6, 10, 1, 2},  // 19.6 is stored as 19.6000004: exactly 19.6 is still below it
      {19.61, 10, 1, 3}, {22.5, 10, 1, 4}, {19.9, 10, 0, 2},  // gender 0 reads the female column (o 20.0)
      {20.0, 10, 0, 3},  {19.9, 10, 2, 3},                    // any other gender reads the male column
      {26.5, 14, 0, 3},                                       // female b at 14 is 26.9 here
      {27.9, 17, 0, 3},  {28.0, 17, 0, 4}, {17.3, 7, 1, 2},  {30, 6, 1, 0},  // below 7: no class
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bmi << " at " << c.age << " gender " << c.gender);
    EXPECT_EQ(Calc::calculateZHBMITypeWithBMIAgeGender(c.bmi, c.age, c.gender), c.type);
  }
  EXPECT_EQ(Calc::calculateOverBMITypeWithBMIAge(30, 17), 0);
  EXPECT_TRUE(world.logged("has not bmi value."));
}

TEST_F(KVBMIAndWeightCalculateTest, ClassFromWeightHeightAndBirthday) {
  struct Case {
    const char* name;
    int64_t family;
    double kg, cm;
    const char* birthday;
    int64_t type;
    // No class (0) gives the same word as class 1, so the word alone cannot tell a thin adult from
    // a person who was not classified.
    const char* word;
  };
  // 98 kg at 175 cm is exactly BMI 32, the one limit where the rules differ, so the same body is
  // class 4 for family 1 and class 5 for family 0. The child of 7 has 30 / 1.44 = 20.8, which is
  // fat for that age though normal for an adult.
  const Case cases[] = {
      {"too short for a class", 2, 30, 99.9, kAge30, 0, "THIN"},
      {"100 cm is enough", 0, 30, 100, kAge30, 4, "FAT"},
      {"a child of 6 under the Chinese rule", 2, 30, 120, kAge6, 0, "THIN"},
      {"a child of 7 under the Chinese rule", 2, 30, 120, kAge7, 4, "FAT"},
      {"a child of 7 with a normal BMI", 2, 22, 120, kAge7, 2, "NORMAL"},
      {"a 17-year-old under the international rule", 0, 70, 175, kAge17, 0, "THIN"},
      {"an 18-year-old under the international rule", 0, 70, 175, kAge18, 2, "NORMAL"},
      {"traditional Chinese uses the Chinese rule", 1, 98, 175, kAge30, 4, "FAT"},
      {"the international rule has class 5", 0, 98, 175, kAge30, 5, "FAT"},
      {"thin adult", 0, 50, 175, kAge30, 1, "THIN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the two calls, because they take no family argument and ask the world for
    // it.
    world.family = c.family;
    EXPECT_EQ(Calc::calculateBMITypeWithKgWeightHeightBirthdayGender(c.kg, c.cm, c.birthday, 1), c.type);
    EXPECT_EQ(Calc::bmiValueCalculateBMITypeWithKgWeightHeightBirthdayGender(c.kg, c.cm, c.birthday, 1), c.word);
  }
  // Rows above without a class may have logged the same message already. Emptying the log ties the
  // check below to this one call.
  world.logs.clear();
  world.family = 0;
  EXPECT_EQ(Calc::calculateBMITypeWithKgWeightHeightBirthdayGender(30, 99.9, kAge30, 1), 0);
  EXPECT_TRUE(world.logged("has not bmi value."));
}

TEST_F(KVBMIAndWeightCalculateTest, ClassLimits) {
  // Kept in single precision like the limits they stand for. A double 19.6 would not equal the
  // returned 19.6f, which is about 19.6000004.
  const float o = 19.6f, b = 22.5f;
  struct Case {
    int64_t type, age;
    double chineseMin, chineseMax, internationalMin, internationalMax;
  };
  // A 0 stands for a missing limit or a missing class. Class 4 of an adult ends at 32 under both
  // rules here, although the Chinese classification keeps 4 beyond that. The international
  // functions take no age, so their columns are the same at 10 and at 30.
  const Case cases[] = {
      {0, 30, 0, 0, 0, 0},   {1, 30, 0, 18.5, 0, 18.5}, {2, 30, 18.5, 25, 18.5, 25}, {4, 30, 28, 32, 28, 32},
      {5, 30, 32, 0, 32, 0}, {6, 30, 0, 0, 0, 0},       {1, 10, 0, 0, 0, 18.5},      {2, 10, 0, o, 18.5, 25},
      {3, 10, o, b, 25, 28}, {4, 10, b, 0, 28, 32},     {5, 10, 0, 0, 32, 0},        {3, 6, 0, 0, 25, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.type << " at " << c.age);
    EXPECT_EQ(Calc::calculateZHBMIWithBMITypeIsMaxBMIAgeGender(c.type, false, c.age, 1), c.chineseMin);
    EXPECT_EQ(Calc::calculateZHBMIWithBMITypeIsMaxBMIAgeGender(c.type, true, c.age, 1), c.chineseMax);
    EXPECT_EQ(Calc::calculateOverBMIWithBMITypeIsMaxBMI(c.type, false), c.internationalMin);
    EXPECT_EQ(Calc::calculateOverBMIWithBMITypeIsMaxBMI(c.type, true), c.internationalMax);
  }
  const char* age10 = "2016-01";
  // With family 2 the birthday makes the person 10 and the child limits apply. With family 0
  // below, the same birthday gives the adult limits 25 and 28.
  world.family = 2;
  EXPECT_EQ(Calc::calculateMinBMIWithBMITypeBirthdayGender(3, age10, 1), o);
  EXPECT_EQ(Calc::calculateMaxBMIWithBMITypeBirthdayGender(3, age10, 1), b);
  world.family = 0;
  EXPECT_EQ(Calc::calculateMinBMIWithBMITypeBirthdayGender(3, age10, 1), 25);
  EXPECT_EQ(Calc::calculateMaxBMIWithBMITypeBirthdayGender(3, age10, 1), 28);
}

// Takes the maximum before the minimum, for the weights as for the BMI, so swapped arguments would
// compile unnoticed.
base::json band(int64_t type, double maxKg, double minKg, double maxBmi, double minBmi) {
  return {{"type", type}, {"maxKgWeight", maxKg}, {"minKgWeight", minKg}, {"maxBmi", maxBmi}, {"minBmi", minBmi}};
}

TEST_F(KVBMIAndWeightCalculateTest, BandDictionaries) {
  // 175 cm: 1.75^2 = 3.0625 exactly.
  base::json chineseAdult = Calc::getZHBMIDataWithBirthdayGenderKgWeightHeight(kAge30, 1, 70, 175);
  // Each inner weight is a BMI limit times 3.0625: 18.5 gives 56.65625 and 25 gives 76.5625. The
  // outer ends are the fixed weights 3 and 120, not products: 32 x 3.0625 would be 98.
  EXPECT_EQ(chineseAdult, base::json::array({band(1, 56.65625, 3, 18.5, 0), band(2, 76.5625, 56.65625, 25, 18.5),
                                             band(3, 85.75, 76.5625, 28, 25), band(4, 120, 85.75, 32, 28)}));

  base::json international = Calc::getOverBMIDataWithBirthdayGenderKgWeightHeight(kAge30, 1, 130, 175);
  // The person weighs 130 kg, more than the usual end of 120, and the last band is drawn out to
  // 130 so that the weight still lies inside it.
  EXPECT_EQ(international,
            base::json::array({band(1, 56.65625, 3, 18.5, 0), band(2, 76.5625, 56.65625, 25, 18.5),
                               band(3, 85.75, 76.5625, 28, 25), band(4, 98, 85.75, 32, 28), band(5, 130, 98, 0, 32)}));

  // A boy of 10 at 140 cm: the child limits o = 19.6 and b = 22.5 in single precision.
  base::json child = Calc::getZHBMIDataWithBirthdayGenderKgWeightHeight("2016-01", 1, 35, 140);
  EXPECT_EQ(child, base::json::array({band(2, 38.41599915885922, 3, 19.6f, 0),
                                      band(3, 44.09999817609787, 38.41599915885922, 22.5f, 19.6f),
                                      band(4, 120, 44.09999817609787, 0, 22.5f)}));

  // Where no class applies, one band of type 0 covers the whole range from 3 to 120 kg. The
  // reasons below are a height under 100 cm, an age under 7 and, for the international rule, an
  // age under 18.
  const base::json none = base::json::array({band(0, 120, 3, 0, 0)});
  EXPECT_EQ(Calc::getZHBMIDataWithBirthdayGenderKgWeightHeight(kAge30, 1, 70, 99), none);
  EXPECT_EQ(Calc::getZHBMIDataWithBirthdayGenderKgWeightHeight(kAge6, 1, 20, 120), none);
  EXPECT_EQ(Calc::getOverBMIDataWithBirthdayGenderKgWeightHeight(kAge17, 1, 70, 175), none);

  world.family = 2;
  EXPECT_EQ(Calc::getBMIDataWithBirthdayGenderKgWeightHeight(kAge30, 1, 70, 175), chineseAdult);
  world.family = 0;
  EXPECT_EQ(Calc::getBMIDataWithBirthdayGenderKgWeightHeight(kAge30, 1, 130, 175), international);
}

TEST_F(KVBMIAndWeightCalculateTest, ConvertsBetweenScaleUnits) {
  struct Case {
    float weight;
    uint8_t from, to;
    float expected;
  };
  // Unit 1 is half a kilogram, 2 a kilogram and 3 a pound. So 10 in unit 1 is 5 kg, or 11.023
  // pounds.
  const Case cases[] = {
      {60, 2, 2, 60},         {60, 2, 1, 120},         {10, 2, 3, 22.0462265f}, {120, 1, 2, 60},
      {10, 1, 1, 10},         {10, 1, 3, 11.0231133f}, {10, 3, 2, 4.5359237f},  {10, 3, 1, 9.0718474f},
      {10, 3, 3, 10},         {10, 3, 0, 4.5359237f},                   // an unknown target means kilograms
      {10, 3, 9, 4.5359237f}, {10, 0, 1, 10},          {10, 4, 3, 10},  // an unknown source is left alone
  };
  for (const auto& c : cases) {
    // The braces turn the unit into an int; a uint8_t would be streamed as a character and not as
    // a number.
    SCOPED_TRACE(testing::Message() << c.weight << " from " << int{c.from} << " to " << int{c.to});
    EXPECT_FLOAT_EQ(
        Calc::getWeightWithSourceWeightSourceUnitTargetUnit(c.weight, ScaleWeightUnit(c.from), ScaleWeightUnit(c.to)),
        c.expected);
  }
}

TEST_F(KVBMIAndWeightCalculateTest, UnitTexts) {
  EXPECT_EQ(Calc::getStringWithWeightUnit(ScaleWeightUnit::jin), "PublicLocalizable:public_catty");
  EXPECT_EQ(Calc::getStringWithWeightUnit(ScaleWeightUnit::kilogram), "PublicLocalizable:public_kg");
  EXPECT_EQ(Calc::getStringWithWeightUnit(ScaleWeightUnit::pound), "PublicLocalizable:public_pound");
  EXPECT_EQ(Calc::getStringWithWeightUnit(ScaleWeightUnit(0)), "");
  EXPECT_EQ(Calc::getStringWithWeightUnit(ScaleWeightUnit(4)), "");
  EXPECT_EQ(Calc::getWeightUnitString(), "");
}

TEST_F(KVBMIAndWeightCalculateTest, DisplayWeightsInTheUsersUnitRoundedByPrinting) {
  struct Case {
    int64_t unit;
    float kg;
    int64_t decimals;
    float weight;
    const char* text;
  };
  // The user's unit has its own numbering, different from the scale units above: 0 is the
  // kilogram, 1 the pound and 2 the half kilogram. Hence 150 kg is printed as 331 for unit 1 and
  // as 300 for unit 2.
  const Case cases[] = {
      {0, 150, 0, 150, "150"},       {2, 150, 0, 300, "300"},       {1, 150, 0, 331, "331"},
      {1, 150, 1, 330.7f, "330.7"},  {0, 60.25f, 1, 60.2f, "60.2"},  // printing rounds the exact half to even
      {0, 60.26f, 1, 60.3f, "60.3"}, {0, 60.26f, -2, 60, "60"},      // a negative count of decimals counts as none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kg << " kg in unit " << c.unit << " with " << c.decimals);
    world.weightUnit = KVWeightUnit(c.unit);
    EXPECT_FLOAT_EQ(Calc::getWeightWithKGWeightPointReserved(c.kg, c.decimals), c.weight);
    EXPECT_EQ(Calc::getWeightStringWithKGWeightPointReserved(c.kg, c.decimals), c.text);
    EXPECT_EQ(Calc::getWeightStringAndUintStringWithKGWeightPointReserved(c.kg, c.decimals), c.text);
  }
}

TEST_F(KVBMIAndWeightCalculateTest, DifferenceOfTwoPrintedWeights) {
  const auto diff = [](float a, int64_t da, float b, int64_t db) {
    return Calc::diffBetweenKGWeightAPointReservedAAndKGWeightBPointReservedBOutputWeightStrAAndWeightStrB(a, da, b, db,
                                                                                                           "", "");
  };
  // Each weight is rounded to its own decimals before the subtraction, and the difference is
  // printed with one: 0.16 becomes 0.2. Subtracting the unrounded weights would give 0.12 and
  // print 0.1.
  EXPECT_EQ(diff(60.26f, 2, 60.14f, 1), "0.2");   // 60.26 - 60.1
  EXPECT_EQ(diff(60.26f, 0, 60.14f, 2), "-0.1");  // 60 - 60.14
  EXPECT_EQ(diff(70, 1, 70, 1), "0.0");
}

}  // namespace
