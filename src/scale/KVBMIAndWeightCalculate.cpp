/*
 * Turns weight and height into a BMI, the BMI into a class, and the class limits back into
 * kilogram bands for a given height. The language family picks the Chinese or the international
 * rule, and the age from the birthday picks the child table, the adult limits or no class. Both
 * are asked from the environment during the call and nothing is kept between calls, so the same
 * arguments can give another class once the language or the month changes. The weight conversions
 * and texts at the end are independent of the BMI part.
 */
#include "scale/KVBMIAndWeightCalculate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include <nlohmann/json.hpp>

#include "scale/KVWeightUnitHelper.h"
#include "scale/ScaleEnvironment.h"

namespace {

constexpr double kKilogramsPerPound = 0.45359237;

// Adult class limits, index = class; 0 is no limit.
constexpr double kAdultLower[] = {0, 0, 18.5, 25.0, 28.0, 32.0};
// An upper limit equals the lower limit of the next class, so the two arrays must be changed
// together, along with the thresholds written out in the two classification methods. Index 0 is a
// filler that lets the class number serve as the index.
constexpr double kAdultUpper[] = {0, 18.5, 25.0, 28.0, 32.0, 0};

// Chinese child table for 7 to 17 years, stored in single precision: male o, male b,
// female o, female b.
constexpr float kChildTable[11][4] = {
    {17.4f, 19.2f, 17.2f, 18.9f},  // 7
    {18.1f, 20.3f, 18.1f, 19.9f},  // 8
    {18.9f, 21.4f, 19.0f, 21.0f},  // 9
    {19.6f, 22.5f, 20.0f, 22.1f},  // 10
    {20.3f, 23.6f, 21.1f, 23.3f},  // 11
    {21.0f, 24.7f, 21.9f, 24.5f},  // 12
    {21.9f, 25.7f, 22.6f, 25.6f},  // 13
    {22.6f, 26.4f, 23.0f, 26.9f},  // 14
    {23.1f, 26.9f, 23.4f, 27.4f},  // 15
    {23.5f, 27.4f, 23.7f, 27.0f},  // 16
    {23.8f, 27.8f, 23.8f, 28.0f},  // 17
};

// Ages for which the child table has a row; 7 maps to row 0 and 17 to row 10.
bool isChild(int64_t age) { return age >= 7 && age <= 17; }

// o (start of class 3) and b (start of class 4) for a child; gender 0 takes the female column.
double childO(int64_t age, int64_t gender) { return kChildTable[age - 7][gender == 0 ? 2 : 0]; }
// The row index is not checked here or in childO, so the caller must have established an age of 7
// to 17. A girl of 10 reads row 3, giving 20.0 from childO and 22.1 here.
double childB(int64_t age, int64_t gender) { return kChildTable[age - 7][gender == 0 ? 3 : 1]; }

void logNoBmi() { scale::log("has not bmi value."); }

std::string printWithDecimals(double value, int64_t decimals) {
  // The platform prints with "%.<n>f"; a negative count would make that format invalid,
  // and a huge one only pads zeros.
  int n = static_cast<int>(std::clamp<int64_t>(decimals, 0, 64));
  // The first call only measures the text and the second writes it. The extra byte in the second
  // size is for the terminator, which lands on the one the string already holds; without it the
  // last digit would be cut.
  int size = std::snprintf(nullptr, 0, "%.*f", n, value);
  std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, "%.*f", n, value);
  return out;
}

float roundingWithSourceReserved(float value, int64_t decimals) {
  return std::strtof(printWithDecimals(value, decimals).c_str(), nullptr);
}

base::json band(int64_t type, double maxKg, double minKg, double maxBmi, double minBmi) {
  return base::json{
      {"type", type}, {"maxKgWeight", maxKg}, {"minKgWeight", minKg}, {"maxBmi", maxBmi}, {"minBmi", minBmi}};
}

// A single band of class 0 from 3 to 120 kg, so callers get an array with one entry rather than an
// empty one when no class applies.
base::json noClassBands() { return base::json::array({band(0, 120, 3, 0, 0)}); }

base::json bandsFor(int64_t firstClass, int64_t lastClass, double kgWeight, double height,
                    const std::function<double(int64_t bmiType, bool isMax)>& limit) {
  // Stretches the last band to take in a heavier person: 135 kg moves its top from 120 to 135.
  double heaviest = std::max(kgWeight, 120.0);
  base::json bands = base::json::array();
  for (int64_t c = firstClass; c <= lastClass; ++c) {
    double maxBmi = limit(c, true);
    double minBmi = limit(c, false);
    double maxKg = c == lastClass ? heaviest : KVBMIAndWeightCalculate::calculateWeightWithHeightBMI(height, maxBmi);
    double minKg = c == firstClass ? 3.0 : KVBMIAndWeightCalculate::calculateWeightWithHeightBMI(height, minBmi);
    bands.push_back(band(c, maxKg, minKg, maxBmi, minBmi));
  }
  return bands;
}

}  // namespace

// For 70 kg and 175 cm the square is 3.0625 and the result about 22.86. A positive weight at
// height 0 divides to infinity and comes back as 60, so callers that need a real figure must check
// the height first.
double KVBMIAndWeightCalculate::calculateBMIWithKgWeightHeight(double kgWeight, double height) {
  float metres = static_cast<float>(height / 100);
  float squared = metres * metres;
  double bmi = kgWeight / squared;
  return bmi > 60 ? 60 : bmi;
}

// Inverse of the BMI calculation but without its cap of 60. It uses the same single-precision
// square, so band edges agree with the computed BMI: 25 at 175 cm gives 76.5625 kg.
double KVBMIAndWeightCalculate::calculateWeightWithHeightBMI(double height, double bmi) {
  float metres = static_cast<float>(height / 100);
  float squared = metres * metres;
  return squared * bmi;
}

int64_t KVBMIAndWeightCalculate::calculateBMITypeWithKgWeightHeightBirthdayGender(double kgWeight, double height,
                                                                                  const std::string& birthday,
                                                                                  int64_t gender) {
  // These limits apply under both rules. The international rule then asks for 18 years as well, so
  // passing this check does not ensure a class.
  if (height < 100 || scale::environment().agesWithBirthday(birthday) <= 6) {
    logNoBmi();
    return 0;
  }
  return calculateBMITypeWithBMIBirthdayGender(calculateBMIWithKgWeightHeight(kgWeight, height), birthday, gender);
}

// Class 0 and class 1 both give "THIN"; a caller that must tell "no class" from "below normal"
// needs the numeric method.
std::string KVBMIAndWeightCalculate::bmiValueCalculateBMITypeWithKgWeightHeightBirthdayGender(
    double kgWeight, double height, const std::string& birthday, int64_t gender) {
  int64_t type = calculateBMITypeWithKgWeightHeightBirthdayGender(kgWeight, height, birthday, gender);
  if (type >= 3 && type <= 5) return "FAT";
  if (type == 2) return "NORMAL";
  return "THIN";
}

int64_t KVBMIAndWeightCalculate::calculateBMITypeWithBMIBirthdayGender(double bmi, const std::string& birthday,
                                                                       int64_t gender) {
  int64_t age = scale::environment().agesWithBirthday(birthday);
  if (scale::environment().familyLanguageType() != 0) {
    if (age >= 7) return calculateZHBMITypeWithBMIAgeGender(bmi, age, gender);
    logNoBmi();
    return 0;
  }
  // The age test comes before the call, so a minor gets 0 here without the log line.
  return age >= 18 ? calculateOverBMITypeWithBMIAge(bmi, age) : 0;
}

// The early return for ages below 7 also keeps the table index from going negative. Comparisons
// are strict, so a value on a limit belongs to the higher class: an adult at 25.0 is class 3.
// Children have no class 1; a boy of 10 with a BMI of 21 lies between 19.6 and 22.5 and is class
// 3.
int64_t KVBMIAndWeightCalculate::calculateZHBMITypeWithBMIAgeGender(double bmi, int64_t age, int64_t gender) {
  if (age < 7) return 0;
  if (age >= 18) {
    if (bmi < 18.5) return 1;
    if (bmi < 25) return 2;
    if (bmi < 28) return 3;
    return 4;
  }
  if (bmi < childO(age, gender)) return 2;
  if (bmi < childB(age, gender)) return 3;
  return 4;
}

int64_t KVBMIAndWeightCalculate::calculateOverBMITypeWithBMIAge(double bmi, int64_t age) {
  if (age <= 17) {
    logNoBmi();
    return 0;
  }
  if (bmi < 18.5) return 1;
  if (bmi < 25) return 2;
  if (bmi < 28) return 3;
  if (bmi < 32) return 4;
  return 5;
}

double KVBMIAndWeightCalculate::calculateMinBMIWithBMITypeBirthdayGender(int64_t bmiType, const std::string& birthday,
                                                                         int64_t gender) {
  // The gender and the age matter only under the Chinese rule; the international limits depend on
  // the class alone.
  if (scale::environment().familyLanguageType() != 0) {
    return calculateZHBMIWithBMITypeIsMaxBMIAgeGender(bmiType, false, scale::environment().agesWithBirthday(birthday),
                                                      gender);
  }
  return calculateOverBMIWithBMITypeIsMaxBMI(bmiType, false);
}

double KVBMIAndWeightCalculate::calculateMaxBMIWithBMITypeBirthdayGender(int64_t bmiType, const std::string& birthday,
                                                                         int64_t gender) {
  if (scale::environment().familyLanguageType() != 0) {
    return calculateZHBMIWithBMITypeIsMaxBMIAgeGender(bmiType, true, scale::environment().agesWithBirthday(birthday),
                                                      gender);
  }
  return calculateOverBMIWithBMITypeIsMaxBMI(bmiType, true);
}

double KVBMIAndWeightCalculate::calculateZHBMIWithBMITypeIsMaxBMIAgeGender(int64_t bmiType, bool isMaxBMI, int64_t age,
                                                                           int64_t gender) {
  if (age >= 18) return calculateOverBMIWithBMITypeIsMaxBMI(bmiType, isMaxBMI);
  // Must stay ahead of the switch, whose branches index the child table by age.
  if (!isChild(age)) return 0;
  switch (bmiType) {
    case 2:
      // Class 2 is the lowest for children, so its lower side is open and reported as 0.
      return isMaxBMI ? childO(age, gender) : 0;
    case 3:
      return isMaxBMI ? childB(age, gender) : childO(age, gender);
    case 4:
      return isMaxBMI ? 0 : childB(age, gender);
    default:
      return 0;
  }
}

double KVBMIAndWeightCalculate::calculateOverBMIWithBMITypeIsMaxBMI(int64_t bmiType, bool isMaxBMI) {
  // Keeps a class outside 1 to 5 from reading past the arrays.
  if (bmiType < 1 || bmiType > 5) return 0;
  return isMaxBMI ? kAdultUpper[bmiType] : kAdultLower[bmiType];
}

base::json KVBMIAndWeightCalculate::getBMIDataWithBirthdayGenderKgWeightHeight(const std::string& birthday,
                                                                               int64_t gender, double kgWeight,
                                                                               double height) {
  if (scale::environment().familyLanguageType() != 0) {
    return getZHBMIDataWithBirthdayGenderKgWeightHeight(birthday, gender, kgWeight, height);
  }
  return getOverBMIDataWithBirthdayGenderKgWeightHeight(birthday, gender, kgWeight, height);
}

base::json KVBMIAndWeightCalculate::getZHBMIDataWithBirthdayGenderKgWeightHeight(const std::string& birthday,
                                                                                 int64_t gender, double kgWeight,
                                                                                 double height) {
  int64_t age = scale::environment().agesWithBirthday(birthday);
  if (height < 100 || age < 7) return noClassBands();
  auto limit = [age, gender](int64_t bmiType, bool isMax) {
    return calculateZHBMIWithBMITypeIsMaxBMIAgeGender(bmiType, isMax, age, gender);
  };
  // Children start at class 2, so for them the 3 kg lower end belongs to the normal band.
  return age >= 18 ? bandsFor(1, 4, kgWeight, height, limit) : bandsFor(2, 4, kgWeight, height, limit);
}

base::json KVBMIAndWeightCalculate::getOverBMIDataWithBirthdayGenderKgWeightHeight(const std::string& birthday, int64_t,
                                                                                   double kgWeight, double height) {
  int64_t age = scale::environment().agesWithBirthday(birthday);
  if (height < 100 || age < 18) return noClassBands();
  return bandsFor(1, 5, kgWeight, height, calculateOverBMIWithBMITypeIsMaxBMI);
}

float KVBMIAndWeightCalculate::getWeightWithSourceWeightSourceUnitTargetUnit(float weight, ScaleWeightUnit sourceUnit,
                                                                             ScaleWeightUnit targetUnit) {
  if (targetUnit == ScaleWeightUnit::jin) return getWeightOfJinWithUnit(weight, sourceUnit);
  if (targetUnit == ScaleWeightUnit::pound) return getWeightOfPoundWithUnit(weight, sourceUnit);
  return getWeightOfKgWithUnit(weight, sourceUnit);
}

float KVBMIAndWeightCalculate::getWeightOfKgWithUnit(float weight, ScaleWeightUnit unit) {
  switch (unit) {
    case ScaleWeightUnit::jin:
      return weight * 0.5f;
    case ScaleWeightUnit::pound:
      // The factor is a double, so the product is formed in double and narrowed once: 100 pounds
      // give about 45.359 kg.
      return static_cast<float>(weight * kKilogramsPerPound);
    default:
      return weight;
  }
}

float KVBMIAndWeightCalculate::getWeightOfJinWithUnit(float weight, ScaleWeightUnit unit) {
  switch (unit) {
    case ScaleWeightUnit::kilogram:
      return weight * 2;
    case ScaleWeightUnit::pound:
      return static_cast<float>(weight * kKilogramsPerPound * 2);
    default:
      return weight;
  }
}

float KVBMIAndWeightCalculate::getWeightOfPoundWithUnit(float weight, ScaleWeightUnit unit) {
  switch (unit) {
    case ScaleWeightUnit::kilogram:
      return static_cast<float>(weight / kKilogramsPerPound);
    case ScaleWeightUnit::jin:
      // A jin is half a kilogram, so 100 jin become 50 kg and then about 110.23 pounds.
      return static_cast<float>(weight * 0.5 / kKilogramsPerPound);
    default:
      return weight;
  }
}

float KVBMIAndWeightCalculate::getWeightWithKGWeightPointReserved(float kgWeight, int64_t pointReserved) {
  float display = static_cast<float>(KVWeightUnitHelper::getVerifyScaleWeightWithKGWeight(kgWeight));
  return roundingWithSourceReserved(display, pointReserved);
}

// Prints the already rounded float with the same count of decimals, so text and number agree.
std::string KVBMIAndWeightCalculate::getWeightStringWithKGWeightPointReserved(float kgWeight, int64_t pointReserved) {
  return printWithDecimals(getWeightWithKGWeightPointReserved(kgWeight, pointReserved), pointReserved);
}

std::string KVBMIAndWeightCalculate::getWeightStringAndUintStringWithKGWeightPointReserved(float kgWeight,
                                                                                           int64_t pointReserved) {
  return getWeightStringWithKGWeightPointReserved(kgWeight, pointReserved) + getWeightUnitString();
}

// Rounding comes before the subtraction, so the difference matches the two weights as displayed.
// With one decimal, display weights of 70.26 and 69.94 count as 70.3 and 69.9 and give "0.4",
// where the raw values would give "0.3". The result is negative when B is heavier.
std::string
KVBMIAndWeightCalculate::diffBetweenKGWeightAPointReservedAAndKGWeightBPointReservedBOutputWeightStrAAndWeightStrB(
    float kgWeightA, int64_t pointReservedA, float kgWeightB, int64_t pointReservedB, const std::string&,
    const std::string&) {
  double a = std::strtod(getWeightStringWithKGWeightPointReserved(kgWeightA, pointReservedA).c_str(), nullptr);
  double b = std::strtod(getWeightStringWithKGWeightPointReserved(kgWeightB, pointReservedB).c_str(), nullptr);
  return printWithDecimals(a - b, 1);
}

std::string KVBMIAndWeightCalculate::getStringWithWeightUnit(ScaleWeightUnit unit) {
  switch (unit) {
    case ScaleWeightUnit::jin:
      return scale::localized("public_catty", "PublicLocalizable");
    case ScaleWeightUnit::kilogram:
      return scale::localized("public_kg", "PublicLocalizable");
    case ScaleWeightUnit::pound:
      return scale::localized("public_pound", "PublicLocalizable");
    default:
      return "";
  }
}

std::string KVBMIAndWeightCalculate::getWeightUnitString() { return ""; }
