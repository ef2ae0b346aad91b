/*
 * Checks the tables that place a scale reading in a named band. Gender, age, weight and an item
 * index select a row of boundaries; the band a value falls in then selects a code and a title from
 * parallel lists. For n bands there are n + 1 boundaries, so the boundaries, names and codes of
 * one index must change together. An unknown index, or a value beyond the last boundary, gives no
 * band: code 0 and no title.
 */
#include "scale/KVScaleIndexStandard.h"

#include <gtest/gtest.h>

#include "ScaleTestWorld.h"

namespace {

using tarlin::test::ScaleTestWorld;
using V = std::vector<double>;
using Names = std::vector<std::string>;
using Codes = std::vector<int64_t>;

class KVScaleIndexStandardTest : public ::testing::Test {
 protected:
  ScaleTestWorld world;

  // Item numbers in the cases below: 0 bone, 1 water, 2 muscle, 3 body fat, 4 visceral, 5 BMI.
  static int64_t code(int64_t gender, int64_t age, double weight, int64_t item, double value) {
    return KVScaleIndexStandard::getMatchValueWithGenderAgeWeightItemTypeNumber(gender, age, weight, item, value);
  }
  static std::optional<std::string> title(int64_t gender, int64_t age, double weight, int64_t item, double value) {
    return KVScaleIndexStandard::getIndexStandardTitleWithGenderAgeWeightItemTypeNumber(gender, age, weight, item,
                                                                                        value);
  }
  static V bounds(int64_t gender, int64_t age, double weight, int64_t item) {
    return KVScaleIndexStandard::getIndexStandardDataArrayWithGenderAgeWeightItemType(gender, age, weight, item);
  }
};

TEST_F(KVScaleIndexStandardTest, BoundariesByIndexGenderAgeAndWeight) {
  struct Case {
    const char* name;
    int64_t gender, age;
    double weight;
    int64_t item;
    V expected;
  };
  // Many rows sit on both sides of a limit. A weight limit belongs to the heavier group: for bone
  // a man of 59.9 kg gets 2.5 and one of 60 kg gets 2.9, while women change at 45 and 60 kg.
  // Muscle changes for a man at 40, and from there also by weight; body fat changes for a man
  // between 58 and 59; BMI moves from the child rows to the adult row at 18. A negative age still
  // has body fat boundaries but no BMI ones.
  const Case cases[] = {
      {"bone, man of 60 kg", 1, 30, 60, 0, {0, 2.9, 10}},
      {"bone, man of 59.9 kg", 1, 30, 59.9, 0, {0, 2.5, 10}},
      {"bone, man of 44 kg", 1, 30, 44, 0, {0, 2.5, 10}},
      {"bone, man of 75 kg", 1, 30, 75, 0, {0, 3.2, 10}},
      {"bone, woman of 44.9 kg", 0, 30, 44.9, 0, {0, 1.8, 10}},
      {"bone, woman of 45 kg", 0, 30, 45, 0, {0, 2.2, 10}},
      {"bone, woman of 60 kg", 0, 30, 60, 0, {0, 2.5, 10}},
      {"bone, woman of 80 kg", 0, 30, 80, 0, {0, 2.5, 10}},
      {"bone, gender 2 is female", 2, 30, 60, 0, {0, 2.5, 10}},
      {"water, man", 1, 30, 60, 1, {0, 50, 65.1, 100}},
      {"water, woman", 0, 30, 60, 1, {0, 45, 60.1, 100}},
      {"muscle, man of 39", 1, 39, 80, 2, {0, 73, 82.1, 100}},
      {"muscle, man of 40 under 60 kg", 1, 40, 59, 2, {0, 70, 79.1, 100}},
      {"muscle, man of 40 at 60 kg", 1, 40, 60, 2, {0, 67, 77.1, 100}},
      {"muscle, woman of 39", 0, 39, 50, 2, {0, 68, 75.1, 100}},
      {"muscle, woman of 50 under 60 kg", 0, 50, 50, 2, {0, 65, 75.1, 100}},
      {"muscle, woman of 50 at 60 kg", 0, 50, 60, 2, {0, 62, 72.1, 100}},
      {"body fat, boy of 3", 1, 3, 20, 3, {0, 7, 25, 30, 100}},
      {"body fat, girl of 7", 0, 7, 20, 3, {0, 9, 25, 30, 100}},
      {"body fat, girl of 14", 0, 14, 40, 3, {0, 17, 35, 39, 100}},
      {"body fat, boy of 17", 1, 17, 60, 3, {0, 9, 23, 28, 100}},
      {"body fat, man of 18", 1, 18, 60, 3, {0, 10.1, 21.1, 26.1, 100}},
      {"body fat, man of 58", 1, 58, 60, 3, {0, 11.1, 22.1, 27.1, 100}},
      {"body fat, man of 59", 1, 59, 60, 3, {0, 13.1, 24.1, 29.1, 100}},
      {"body fat, woman of 40", 0, 40, 60, 3, {0, 21.1, 35.1, 40.1, 100}},
      {"body fat, woman of 90", 0, 90, 60, 3, {0, 22.1, 36.1, 41.1, 100}},
      {"body fat, negative age", 0, -3, 60, 3, {0, 8, 25, 29, 100}},
      {"visceral", 1, 30, 60, 4, {0, 10, 15, 60}},
      {"BMI, adult", 0, 18, 60, 5, {0, 18.5, 24, 28, 60}},
      {"BMI, boy of 17", 1, 17, 60, 5, {0, 23.8, 27.8, 60}},
      {"BMI, girl of 17", 0, 17, 60, 5, {0, 23.8, 27.7, 60}},
      {"BMI, girl of 14", 0, 14, 60, 5, {0, 23.0, 26.3, 60}},
      {"BMI, baby boy", 1, 0, 10, 5, {0, 18.3, 19.2, 60}},
      {"BMI, negative age", 1, -1, 10, 5, {}},
      {"index 6", 1, 30, 60, 6, {}},
      {"index -1", 1, 30, 60, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Doubles in a vector are compared exactly, so the boundaries must come back as the plain
    // decimals, without the rounding that the band lookup shows below for 65.1.
    EXPECT_EQ(bounds(c.gender, c.age, c.weight, c.item), c.expected);
  }
}

TEST_F(KVScaleIndexStandardTest, NamesAndCodesByIndex) {
  // Expected form of a looked-up string: a fixed prefix and the key. The adult BMI names below are
  // plain text and have no key.
  auto key = [](const char* k) { return std::string("Localizable:") + k; };
  struct Case {
    int64_t item, gender, age;
    Names names;
    Codes codes;
  };
  // Item comes first here, unlike in the other case tables. Each code belongs to the name at the
  // same position, and there is one fewer of them than boundaries: adult BMI has five boundaries
  // and four codes. Codes are single bits that grow with the band, but a list need not begin at 1:
  // muscle, visceral and child BMI start at 4.
  const Case cases[] = {
      {0, 1, 30, {key("scale_rate_pop_body_low_side"), key("scale_rate_pop_body_normal")}, {2, 4}},
      {1,
       1,
       30,
       {key("scale_rate_pop_body_low_side"), key("scale_rate_pop_body_normal"), key("scale_rate_pop_body_high_side")},
       {2, 4, 8}},
      {2,
       0,
       30,
       {key("scale_rate_pop_body_normal"), key("scale_rate_pop_body_high_side"), key("scale_rate_pop_body_high")},
       {4, 8, 16}},
      {3,
       0,
       30,
       {key("scale_rate_pop_body_overthin"), key("scale_rate_pop_body_normal"), key("scale_rate_pop_body_overobese"),
        key("scale_rate_pop_body_overobesemore")},
       {2, 4, 8, 16}},
      {3,
       1,
       30,
       {key("scale_rate_pop_body_low_side"), key("scale_rate_pop_body_normal"), key("scale_rate_pop_body_high_side"),
        key("scale_rate_pop_body_high")},
       {2, 4, 8, 16}},
      {4,
       1,
       30,
       {key("scale_rate_pop_body_normal"), key("scale_rate_pop_body_high_side"), key("scale_rate_pop_body_high")},
       {4, 8, 16}},
      {5, 1, 18, {"瘦", "正常", "偏胖", "肥胖"}, {1, 4, 8, 16}},
      {5,
       1,
       17,
       {key("scale_rate_pop_body_inweight"), key("scale_rate_pop_body_overweight"),
        key("scale_rate_pop_body_over_obese")},
       {4, 8, 16}},
      {6, 1, 30, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.item << " gender " << c.gender << " age " << c.age);
    EXPECT_EQ(KVScaleIndexStandard::getIndexStandardItemNameWithTypeGenderAge(c.item, c.gender, c.age), c.names);
    // The codes take no gender: body fat has different names for women and men but the same four
    // codes.
    EXPECT_EQ(KVScaleIndexStandard::getMatchValueWithTypeAge(c.item, c.age), c.codes);
  }
}

TEST_F(KVScaleIndexStandardTest, BandOfAValue) {
  struct Case {
    const char* name;
    int64_t gender, age;
    double weight;
    int64_t item;
    double value;
    int64_t code;
    std::optional<std::string> title;
  };
  // A band takes its upper boundary but not its lower one. For an adult BMI the boundaries are 0,
  // 18.5, 24, 28 and 60: 24 is still in the second band, code 4, and 24.01 is in the third, code
  // 8. The first band has no lower limit, so a body fat of -5 falls in it, while a BMI of 61 is
  // past the end and gets code 0. Boundaries are compared after rounding to single precision, so a
  // reading equal to the written decimal can land on either side.
  const Case cases[] = {
      {"adult BMI 18.5 is thin", 1, 30, 70, 5, 18.5, 1, "瘦"},
      {"adult BMI 24 is normal", 1, 30, 70, 5, 24, 4, "正常"},
      {"adult BMI 24.01 is overweight", 1, 30, 70, 5, 24.01, 8, "偏胖"},
      {"adult BMI 28.5 is obese", 1, 30, 70, 5, 28.5, 16, "肥胖"},
      {"adult BMI 60 is obese", 1, 30, 70, 5, 60, 16, "肥胖"},
      {"adult BMI 61 is in no band", 1, 30, 70, 5, 61, 0, std::nullopt},
      {"adult BMI of 0 is the first band", 1, 30, 70, 5, 0, 1, "瘦"},
      {"child BMI 23 at 17", 1, 17, 60, 5, 23, 4, "Localizable:scale_rate_pop_body_inweight"},
      {"child BMI 25 at 17", 1, 17, 60, 5, 25, 8, "Localizable:scale_rate_pop_body_overweight"},
      {"child BMI 28 at 17", 1, 17, 60, 5, 28, 16, "Localizable:scale_rate_pop_body_over_obese"},
      {"no BMI band at a negative age", 1, -1, 60, 5, 20, 0, std::nullopt},
      // 65.1 is stored as 65.0999985: exactly 65.1 lies above it
      {"man's water of 65.1 is high side", 1, 30, 70, 1, 65.1, 8, "Localizable:scale_rate_pop_body_high_side"},
      {"man's water of 65.09 is normal", 1, 30, 70, 1, 65.09, 4, "Localizable:scale_rate_pop_body_normal"},
      {"woman's water of 60.1 is high side", 0, 30, 60, 1, 60.1, 8, "Localizable:scale_rate_pop_body_high_side"},
      // 21.1 is stored as 21.1000004: exactly 21.1 lies below it
      {"man's body fat of 21.1 at 30 is normal", 1, 30, 70, 3, 21.1, 4, "Localizable:scale_rate_pop_body_normal"},
      {"man's body fat of 21.11 at 30 is high side", 1, 30, 70, 3, 21.11, 8,
       "Localizable:scale_rate_pop_body_high_side"},
      {"man's body fat of 10.1 at 30 is low", 1, 30, 70, 3, 10.1, 2, "Localizable:scale_rate_pop_body_low_side"},
      {"body fat of 0 is the first band", 1, 30, 70, 3, 0, 2, "Localizable:scale_rate_pop_body_low_side"},
      {"body fat below 0 is the first band", 1, 30, 70, 3, -5, 2, "Localizable:scale_rate_pop_body_low_side"},
      {"woman's body fat of 30 names her band", 0, 30, 60, 3, 30, 4, "Localizable:scale_rate_pop_body_normal"},
      {"woman's body fat of 36 is over-obese", 0, 30, 60, 3, 36, 8, "Localizable:scale_rate_pop_body_overobese"},
      {"man of 58 uses the middle row", 1, 58, 70, 3, 23, 8, "Localizable:scale_rate_pop_body_high_side"},
      {"man of 59 uses the last row", 1, 59, 70, 3, 23, 4, "Localizable:scale_rate_pop_body_normal"},
      {"bone of 2.9 for a man of 60 kg is low", 1, 30, 60, 0, 2.9, 2, "Localizable:scale_rate_pop_body_low_side"},
      {"bone of 2.9 for a man of 59.9 kg is normal", 1, 30, 59.9, 0, 2.9, 4, "Localizable:scale_rate_pop_body_normal"},
      {"visceral 10 is normal", 1, 30, 70, 4, 10, 4, "Localizable:scale_rate_pop_body_normal"},
      {"visceral 11 is high side", 1, 30, 70, 4, 11, 8, "Localizable:scale_rate_pop_body_high_side"},
      {"visceral 16 is high", 1, 30, 70, 4, 16, 16, "Localizable:scale_rate_pop_body_high"},
      {"muscle of 82.1 for a man of 30 is high", 1, 30, 70, 2, 82.1, 16, "Localizable:scale_rate_pop_body_high"},
      {"muscle of 82 for a man of 30 is high side", 1, 30, 70, 2, 82, 8, "Localizable:scale_rate_pop_body_high_side"},
      {"index 6 has no band", 1, 30, 70, 6, 10, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Code and title come from separate calls that must pick the same band; the title is absent in
    // just those cases where the code is 0.
    EXPECT_EQ(code(c.gender, c.age, c.weight, c.item, c.value), c.code);
    EXPECT_EQ(title(c.gender, c.age, c.weight, c.item, c.value), c.title);
  }
}

TEST_F(KVScaleIndexStandardTest, BodyFatNamesFollowGenderZeroWhileBoundariesFollowGenderOne) {
  // Gender 2 reads the female boundaries but the male names.
  EXPECT_EQ(title(2, 30, 60, 3, 36), "Localizable:scale_rate_pop_body_high_side");
  // The women's case above puts 36 in the third band, code 8. The adult men's rows end their third
  // band between 26.1 and 29.1, so they would give 16.
  EXPECT_EQ(code(2, 30, 60, 3, 36), 8);
}

}  // namespace
