/*
 * Runs the body fat calculator on persons worked out by hand and compares the figures it returns
 * or the errors it reports. A test packs ohms into a coefficient with pack(), sends it through the
 * fixture's calc(), and then reads the returned model or the calls that RecordingDelegate
 * collected. The calculator keeps the last person who passed the input check, so tests that read
 * its stored person or coefficients run a passing calculation first. The delegate's list grows
 * with every reported error and has to be emptied between cases that compare it whole.
 */
#include "scale/HTBodyfat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/ProfileGender.h"
#include "scale/KVScaleIndexStandard.h"

namespace {

// The scale's packing of ohms into the coefficient: decimal digits, thousands in the high
// byte, hundreds and tens in the two halves of the middle byte, units in the low byte.
int64_t pack(int ohms) {
  // For example, 1500 gives 1 << 16 | 5 << 12 = 0x15000, and 3001 gives 3 << 16 | 1 = 0x30001. The
  // units have the whole low byte, so the tens start at bit 8 and not at bit 4. The argument must
  // not be negative, as a negative digit would set bits across the other fields.
  return (int64_t{ohms / 1000} << 16) | (int64_t{(ohms / 100) % 10} << 12) | (int64_t{(ohms / 10) % 10} << 8) |
         (ohms % 10);
}

// Keeps the errors in the order they arrive, so a test can check the sequence of the calculator's
// checks as well as the codes.
class RecordingDelegate : public HTBodyfatDelegate {
 public:
  struct Call {
    int64_t code;
    std::string detail;
    // A plain pointer, kept only to compare identity. It does not hold the person alive, so it
    // must not be followed after the call.
    const HTPeopleModel* people;
  };
  std::vector<Call> calls;
  std::vector<int64_t> codes() const {
    std::vector<int64_t> out;
    for (const auto& c : calls) out.push_back(c.code);
    return out;
  }
  void bodyfatPeopleCatchError(HTBodyfat&, const std::shared_ptr<HTPeopleModel>& people,
                               const HTError& error) override {
    calls.push_back({error.type, error.detail, people.get()});
  }
};

class HTBodyfatTest : public ::testing::Test {
 protected:
  // Has to stay above bodyfat: members are initialised in the order they are declared, and
  // bodyfat's initialiser reads this pointer.
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  HTBodyfat bodyfat{delegate};

  std::optional<HTBodyfatModel> calc(double w, double h, int64_t sex, int64_t age, int64_t type, int64_t coefficient) {
    return bodyfat.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(w, h, sex, age, type, coefficient);
  }
};

// 512 becomes 5 << 12 | 1 << 8 | 2. Checking pack() against a fixed literal makes a slip in the
// helper show here, and not as puzzling figures in the tests built on it.
TEST_F(HTBodyfatTest, PackingOfTheExampleImpedance) { EXPECT_EQ(pack(512), 0x005102); }

struct Person {
  const char* name;
  double weight, height;
  int64_t sex, age, type;
  int ohms;
  // Expected figures, worked out by hand from the formulas.
  double bmi;
  // A whole number, cut like the others: an adjusted 9.3 is expected as 9 and 14.7 as 14.
  int64_t visceral;
  double fat, water, muscle, bone;
  int64_t bmr;
  // The ohms the calculation really used. They differ from the ohms above outside 200 to 1200, a
  // narrower range than the 50 to 3000 that the input check accepts.
  double impedance;
};

TEST_F(HTBodyfatTest, FiguresOfWorkedPersons) {
  const Person persons[] = {
      // muscle 42.15 and bone 2.777 are cut, not rounded
      {"man, manual labour", 70, 1.75, 1, 30, 0, 500, 22.8, 5, 23.0, 56.1, 42.1, 2.7, 1525, 500},
      // body fat 20.035 is stored 20.0 while water comes from 20.035: 58.37 -> 58.3
      {"woman, mental labour", 55, 1.62, 0, 45, 1, 620, 20.9, 2, 20.0, 58.3, 43.8, 2.2, 1263, 620},
      // raw visceral 11.64 x 0.8 = 9.3
      {"man, athlete", 90, 1.80, 1, 25, 2, 450, 27.7, 9, 23.9, 55.5, 41.6, 3.5, 2797, 450},
      // raw visceral 18.4 x 0.8 = 14.7
      {"woman, athlete", 120, 1.60, 0, 70, 2, 350, 46.8, 14, 42.5, 41.9, 31.4, 3.5, 2387, 350},
      // a light, tall person: body fat below 5 is 5.0, water (100 - 5) x 0.73 = 69.35 -> 69.3
      {"light, tall woman", 40, 1.70, 0, 20, 0, 700, 13.8, 1, 5.0, 69.3, 55.6, 2.0, 1081, 700},
      // every upper clamp: BMI 150 -> 90, visceral 63 -> 50, body fat 60, water 35
      {"heavy, short woman", 150, 1.0, 0, 80, 0, 500, 90.0, 50, 60.0, 35.0, 20.7, 2.9, 1859, 500},
      // lower clamps: BMI 2 -> 10, muscle -> 90, BMR 383 -> 500
      {"featherweight", 10, 2.2, 0, 80, 0, 500, 10.0, 1, 5.0, 69.3, 90.0, 2.4, 500, 500},
      // impedance 120 is used as 200, 1500 as 1200
      {"low impedance", 60, 1.7, 1, 30, 0, 120, 20.7, 2, 14.7, 62.2, 46.6, 2.6, 1380, 200},
      {"high impedance", 60, 1.7, 1, 30, 0, 1500, 20.7, 2, 26.1, 53.9, 40.4, 2.2, 1380, 1200},
      // 48 / 1.6^2 is 18.749999... in double precision: cut to 18.7
      {"girl of 15", 48, 1.6, 0, 15, 1, 480, 18.7, 1, 8.9, 66.4, 49.9, 2.2, 1398, 480},
  };
  for (const auto& p : persons) {
    SCOPED_TRACE(p.name);
    auto r = calc(p.weight, p.height, p.sex, p.age, p.type, pack(p.ohms));
    ASSERT_TRUE(r.has_value());
    // The comparison allows only rounding noise in the last bits, so the figure has to be cut
    // already: 70 / 1.75^2 is 22.857, which would not pass for 22.8.
    EXPECT_DOUBLE_EQ(r->bmiValue, p.bmi);
    EXPECT_EQ(r->visceralValue, p.visceral);
    EXPECT_DOUBLE_EQ(r->bodyfatPercentage, p.fat);
    EXPECT_DOUBLE_EQ(r->waterPercentage, p.water);
    EXPECT_DOUBLE_EQ(r->musclePercentage, p.muscle);
    EXPECT_DOUBLE_EQ(r->boneValue, p.bone);
    EXPECT_EQ(r->bmrValue, p.bmr);
    EXPECT_DOUBLE_EQ(r->impedance, p.impedance);
  }
  // The clamped rows report nothing either: pulling a figure or an impedance back into its range
  // is not an error.
  EXPECT_TRUE(delegate->calls.empty());
}

// The profile codes a man 0 and a woman 1; through its conversion the
// calculator and the index standards read the profile's man as a man.
TEST_F(HTBodyfatTest, AProfilesGenderReachesTheCalculatorAndTheStandardsThroughItsConversion) {
  struct Case {
    int64_t profile;
    double fat, water, muscle;
    std::vector<double> boneBands;  // of 60 kg
  };
  // Both rows use the same weight, height, age, people type and impedance, so the difference
  // between 23.0 and 24.8 percent fat, or between the bone limits 2.9 and 2.5, comes from the sex
  // alone.
  const Case cases[] = {
      {0, 23.0, 56.1, 42.1, {0, 2.9, 10}},  // "man, manual labour" above
      {1, 24.8, 54.8, 41.1, {0, 2.5, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    const int64_t sex = foundation::bodyfatSexFromProfileGender(c.profile);
    auto r = calc(70, 1.75, sex, 30, 0, pack(500));
    ASSERT_TRUE(r.has_value());
    EXPECT_DOUBLE_EQ(r->bodyfatPercentage, c.fat);
    EXPECT_DOUBLE_EQ(r->waterPercentage, c.water);
    EXPECT_DOUBLE_EQ(r->musclePercentage, c.muscle);
    EXPECT_EQ(
        KVScaleIndexStandard::getIndexStandardDataArrayWithGenderAgeWeightItemType(sex, 30, 60, BodyIndexItemTypeBone),
        c.boneBands);
  }
}

struct InputCase {
  const char* name;
  double weight, height;
  int64_t age;
  int64_t coefficient;
  // Codes in the order they must be reported. An empty list means that the person passes and a
  // result is expected.
  std::vector<int64_t> errors;
};

TEST_F(HTBodyfatTest, InputCheckBoundariesAndErrorOrder) {
  // Every ordered comparison with NaN is false, so a check of the form "below the minimum or above
  // the maximum" would let it through. The rows with nan demand that it is refused like any other
  // bad number.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const InputCase cases[] = {
      {"youngest", 60, 1.7, 10, pack(500), {}},
      {"oldest", 60, 1.7, 80, pack(500), {}},
      {"too young", 60, 1.7, 9, pack(500), {2}},
      {"too old", 60, 1.7, 81, pack(500), {2}},
      {"shortest", 60, 1.0, 30, pack(500), {}},
      {"tallest", 60, 2.2, 30, pack(500), {}},
      {"too short", 60, 0.99, 30, pack(500), {4}},
      {"too tall", 60, 2.21, 30, pack(500), {4}},
      {"height in centimetres", 60, 170, 30, pack(500), {4}},
      {"height not a number", 60, nan, 30, pack(500), {4}},
      {"weight zero", 0, 1.7, 30, pack(500), {3}},
      {"weight negative", -1, 1.7, 30, pack(500), {3}},
      {"weight not a number", nan, 1.7, 30, pack(500), {3}},
      {"weight infinite", inf, 1.7, 30, pack(500), {3}},
      {"age, height and weight wrong", 0, 170, 5, pack(500), {2, 4, 3}},
      {"invalid coefficient", 60, 1.7, 30, 0xFFFFFF, {1}},
      {"invalid coefficient after other errors", 60, 1.7, 5, 0xFFFFFF, {2, 1}},
      {"impedance 49", 60, 1.7, 30, pack(49), {1}},
      {"impedance 50", 60, 1.7, 30, pack(50), {}},
      {"impedance 3000", 60, 1.7, 30, pack(3000), {}},
      {"impedance 3001", 60, 1.7, 30, pack(3001), {1}},
      {"impedance error after age error", 60, 1.7, 90, pack(10), {2, 1}},
      {"bits above the 24th are not read", 60, 1.7, 30, (int64_t{1} << 30) | pack(500), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The delegate is shared by all the cases, so errors left from the previous one would appear
    // in this list.
    delegate->calls.clear();
    auto r = calc(c.weight, c.height, 1, c.age, 0, c.coefficient);
    // One bad input does not stop the later checks. They run in the order age (2), height (4),
    // weight (3), impedance (1), so age 5 with height 170 and weight 0 gives 2, 4, 3.
    EXPECT_EQ(delegate->codes(), c.errors);
    EXPECT_EQ(r.has_value(), c.errors.empty());
  }
}

TEST_F(HTBodyfatTest, ErrorTextsAndThePersonUnderCheck) {
  auto people = std::make_shared<HTPeopleModel>();
  people->weight = 0;
  people->height = 170;
  people->age = 5;
  people->impedanceCoefficient = 0xFFFFFF;
  EXPECT_FALSE(bodyfat.getBodyfatForPeople(people).has_value());
  // Stops the test here if the count is wrong, since the lines below index the list directly.
  ASSERT_EQ(delegate->calls.size(), 4u);
  EXPECT_EQ(delegate->calls[0].detail, "People's age should between 10 ~ 80!");
  EXPECT_EQ(delegate->calls[1].detail, "People's height should between 1.0 ~ 2.2!");
  EXPECT_EQ(delegate->calls[2].detail, "People's weight should > 0!");
  EXPECT_EQ(delegate->calls[3].detail, "Impedance coefficient error!");
  for (const auto& call : delegate->calls) EXPECT_EQ(call.people, people.get());

  delegate->calls.clear();
  // A missing person ends the check at once with the single code 5, because there are no fields
  // left to examine.
  EXPECT_FALSE(bodyfat.getBodyfatForPeople(nullptr).has_value());
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0].code, 5);
  EXPECT_EQ(delegate->calls[0].detail, "People model should not be nil!");
  EXPECT_EQ(delegate->calls[0].people, nullptr);
}

TEST_F(HTBodyfatTest, WithoutADelegateErrorsShowOnlyAsAMissingResult) {
  HTBodyfat plain;
  EXPECT_FALSE(plain.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(60, 170, 1, 30, 0, pack(500)));
  EXPECT_TRUE(plain.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(60, 1.7, 1, 30, 0, pack(500)));

  // The delegate base class can be created as it is, so its error method has a default body and a
  // delegate need not override it.
  auto answersNothing = std::make_shared<HTBodyfatDelegate>();
  HTBodyfat silent{answersNothing};
  EXPECT_FALSE(silent.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(60, 1.7, 1, 5, 0, pack(500)));

  std::weak_ptr<RecordingDelegate> gone;
  {
    auto shortLived = std::make_shared<RecordingDelegate>();
    gone = shortLived;
    HTBodyfat calculator{shortLived};
    // Gives up the test's own reference before the call, so the failing calculation runs without
    // the test holding the delegate.
    shortLived.reset();
    EXPECT_FALSE(calculator.getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(0, 1.7, 1, 30, 0, pack(500)));
  }
  EXPECT_TRUE(gone.expired());
}

TEST_F(HTBodyfatTest, VisceralAdjustmentByPeopleType) {
  struct Case {
    int64_t type;
    double raw;
    double adjusted;
    double lbm;
    double bmr;
  };
  // Type 0 keeps the raw value. For the other types the rows show three ranges: below 10 a fixed
  // amount comes off (8 - 2 = 6 for type 1, 9.5 - 4 = 5.5 for type 2), from 10 to 20 the value is
  // multiplied by 0.8 (15 gives 12), and above 20 by 0.85 (21 gives 17.85).
  const Case cases[] = {
      {0, 8, 8, 1.0, 1.32},        {0, 25, 25, 1.0, 1.32},    {1, 8, 6, 1.0427, 1.54},
      {1, 10, 8, 1.0427, 1.54},    {1, 20, 16, 1.0427, 1.54}, {1, 21, 17.85, 1.0427, 1.54},
      {2, 9.5, 5.5, 1.0958, 1.98}, {2, 15, 12, 1.0958, 1.98}, {2, 25, 21.25, 1.0958, 1.98},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " raw " << c.raw);
    // Needed before the three reads below: they take no people type of their own and depend on the
    // person this call leaves in the calculator.
    ASSERT_TRUE(calc(60, 1.7, 1, 30, c.type, pack(500)));
    EXPECT_DOUBLE_EQ(bodyfat.getCoefficientWithPeopleTypeVisceralValue(c.raw), c.adjusted);
    EXPECT_DOUBLE_EQ(bodyfat.lbmCoefficient(), c.lbm);
    EXPECT_DOUBLE_EQ(bodyfat.bmrCoefficient(), c.bmr);
  }
}

TEST_F(HTBodyfatTest, ClampingAndCuttingSteps) {
  EXPECT_EQ(bodyfat.checkValueOverflowMinMax(4, 5, 60), 5);
  EXPECT_EQ(bodyfat.checkValueOverflowMinMax(61, 5, 60), 60);
  EXPECT_EQ(bodyfat.checkValueOverflowMinMax(23.79, 5, 60), 23.79);
  // This step returns the uncut value, 79.95 x 0.73 = 58.3635. Cutting to one decimal happens
  // later, which is why the result model shows fewer digits.
  EXPECT_DOUBLE_EQ(bodyfat.getWaterValue(20.05), (100 - 20.05) * 0.73);
  EXPECT_EQ(bodyfat.getWaterValue(0), 73);
  EXPECT_EQ(bodyfat.getWaterValue(60), 35);  // 29.2 clamped
}

TEST_F(HTBodyfatTest, CalculatorCanBeReusedAndKeepsTheLastPassingPerson) {
  auto first = calc(70, 1.75, 1, 30, 0, pack(500));
  auto athlete = calc(90, 1.80, 1, 25, 2, pack(450));
  // Repeats the first person after an athlete, whose factors are 1.0958 and 1.98 instead of 1.0
  // and 1.32. Equal figures show that nothing of the athlete is left behind.
  auto again = calc(70, 1.75, 1, 30, 0, pack(500));
  ASSERT_TRUE(first && athlete && again);
  EXPECT_DOUBLE_EQ(again->musclePercentage, first->musclePercentage);
  EXPECT_EQ(again->bmrValue, first->bmrValue);
  auto kept = bodyfat.peopleModel();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->weight, 70);

  EXPECT_FALSE(calc(70, 170, 1, 30, 0, pack(500)));
  // Compares the pointers, not the fields: the refused person with height 170 must not replace the
  // stored one.
  EXPECT_EQ(bodyfat.peopleModel(), kept);  // a failed check leaves it alone
  EXPECT_EQ(bodyfat.impedanceValue(), 500);
}

TEST_F(HTBodyfatTest, ResultDescription) {
  auto r = calc(70, 1.75, 1, 30, 0, pack(500));
  ASSERT_TRUE(r);
  std::string d = r->description();
  EXPECT_EQ(d.substr(0, 16), "[<HTBodyfatModel");
  // The text between the class name and the first figure is left unchecked. The figures are
  // matched as one piece, so a change in their order, labels or number of decimals fails here.
  EXPECT_NE(d.find(" bmi:22.8 bmr:1525 visceral:5 born:2.7kg bodyfat:23.0% water:56.1% muscle:42.1%]"),
            std::string::npos)
      << d;
}

}  // namespace
