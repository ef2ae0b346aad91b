/*
 * Checks that the person and result models can be written and read by field name, and how the
 * person describes itself. Values go in through setValueForKey() as JSON numbers, texts or
 * booleans and come back from valueForKey() as numbers of the field's own kind. Unknown names do
 * not fail the call but leave a line in the log, which the tests read through ScaleTestWorld.
 */
#include "scale/HTPeopleModel.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ScaleTestWorld.h"
#include "scale/HTBodyfatModel.h"

namespace {

using tarlin::test::ScaleTestWorld;

TEST(HTPeopleModelTest, FieldsByNameTakeNumbersAndTexts) {
  ScaleTestWorld world;
  HTPeopleModel p;
  struct Case {
    const char* key;
    base::json value;
    base::json read;
  };
  const Case cases[] = {
      {"weight", 70.5, 70.5},
      {"weight", "68.25", 68.25},
      {"height", 1.7, 1.7},
      {"height", "1.62m", 1.62},  // the leading number of a text
      {"sex", 1, 1},
      {"sex", "0", 0},
      {"age", "30", 30},
      {"age", 25.7, 25},  // "25.7" read into a whole number
      {"age", "abc", 0},
      {"peopleType", 2, 2},
      {"impedanceCoefficient", "20738", 20738},
      {"impedanceCoefficient", true, 1},
  };
  // All the cases write to the same person, so each value must overwrite what the case before it
  // left in the field.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
    p.setValueForKey(c.value, c.key);
    EXPECT_EQ(p.valueForKey(c.key), c.read);
  }
  EXPECT_TRUE(world.logs.empty());
}

TEST(HTPeopleModelTest, NullLeavesTheFieldAndUnknownKeysAreLogged) {
  ScaleTestWorld world;
  HTPeopleModel p;
  p.weight = 60;
  p.setValueForKey(nullptr, "weight");
  EXPECT_EQ(p.weight, 60);

  p.setValueForKey(3, "shoeSize");
  EXPECT_TRUE(world.logged("HTPeopleModel设置未定义字段shoeSize!"));
  EXPECT_TRUE(p.valueForKey("shoeSize").is_null());
  EXPECT_TRUE(world.logged("HTPeopleModel访问字段未定义shoeSize!"));

  HTBodyfatModel r;
  // A text with a fraction is cut for a whole-number field, so "1500.9" gives 1500 and not 1501.
  r.setValueForKey("1500.9", "bmrValue");
  EXPECT_EQ(r.bmrValue, 1500);
  r.setValueForKey(23.75, "bodyfatPercentage");
  EXPECT_EQ(r.valueForKey("bodyfatPercentage"), 23.75);
  r.setValueForKey(1, "fat");
  EXPECT_TRUE(world.logged("HTBodyfatModel设置未定义字段fat!"));
  EXPECT_TRUE(r.valueForKey("fat").is_null());
  EXPECT_TRUE(world.logged("HTBodyfatModel访问字段未定义fat!"));
}

TEST(HTPeopleModelTest, DescriptionNamesSexAndPeopleType) {
  HTPeopleModel p;
  p.weight = 70;
  p.height = 1.75;
  p.age = 30;
  p.impedanceCoefficient = 20738;
  // Only sex 1 reads as male, so 2 is described as female like 0. A people type outside the known
  // ones, such as 7, falls to athlete.
  const std::tuple<int64_t, int64_t, const char*> cases[] = {
      {1, 0, "sex:male peopleType:manual]"},
      {0, 1, "sex:female peopleType:mental]"},
      {2, 2, "sex:female peopleType:athlete]"},
      {1, 7, "sex:male peopleType:athlete]"},
  };
  for (auto [sex, type, tail] : cases) {
    p.sex = sex;
    p.peopleType = type;
    std::string d = p.description();
    EXPECT_EQ(d.substr(0, 15), "[<HTPeopleModel");
    EXPECT_NE(d.find(" weight:70.000000kg height:1.750000m age:30 impedanceCoefficient:20738\u03a9 "),
              std::string::npos)
        << d;
    EXPECT_EQ(d.substr(d.size() - std::string(tail).size()), tail);
  }
}

}  // namespace
