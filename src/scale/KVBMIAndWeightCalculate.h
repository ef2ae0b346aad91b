#pragma once

#include <cstdint>
#include <string>

#include "base/Json.h"
#include "scale/ScaleWeightUnit.h"

// BMI from weight and height and back, BMI classes by the Chinese rule (the application
// language family is Chinese) or the international rule, weight conversion between the
// units of a scale reading (`ScaleWeightUnit`) and weight texts.
// Heights are centimetres, weights kilograms unless stated; birthdays are "yyyy-MM" texts
// whose age is whole months to now divided by 12.
//
// BMI classes: 0 no class; 1 below normal, 2 normal, 3 to 5 above normal (5 only under
// the international rule).
class KVBMIAndWeightCalculate {
 public:
  // kg / m^2 with m = cm / 100 in single precision, squared in single precision; above 60
  // gives 60.
  static double calculateBMIWithKgWeightHeight(double kgWeight, double height);
  // The weight at `bmi` for the height: m^2 x bmi, m and m^2 in single precision.
  static double calculateWeightWithHeightBMI(double height, double bmi);

  // 0 (and the log line "has not bmi value.") below 100 cm or at 6 years or less.
  static int64_t calculateBMITypeWithKgWeightHeightBirthdayGender(double kgWeight, double height,
                                                                  const std::string& birthday, int64_t gender);
  // "FAT" for classes 3 to 5, "NORMAL" for 2, "THIN" otherwise.
  static std::string bmiValueCalculateBMITypeWithKgWeightHeightBirthdayGender(double kgWeight, double height,
                                                                              const std::string& birthday,
                                                                              int64_t gender);
  static int64_t calculateBMITypeWithBMIBirthdayGender(double bmi, const std::string& birthday, int64_t gender);
  // Chinese rule: no class below 7 years; children of 7 to 17 by the child table
  // (gender 0 female, any other male), classes 2 to 4; adults classes 1 to 4.
  static int64_t calculateZHBMITypeWithBMIAgeGender(double bmi, int64_t age, int64_t gender);
  // International rule: no class at 17 years or less; classes 1 to 5.
  static int64_t calculateOverBMITypeWithBMIAge(double bmi, int64_t age);

  // Lower and upper limits of a class by the rule of the language family; 0 is no limit.
  static double calculateMinBMIWithBMITypeBirthdayGender(int64_t bmiType, const std::string& birthday, int64_t gender);
  static double calculateMaxBMIWithBMITypeBirthdayGender(int64_t bmiType, const std::string& birthday, int64_t gender);
  static double calculateZHBMIWithBMITypeIsMaxBMIAgeGender(int64_t bmiType, bool isMaxBMI, int64_t age, int64_t gender);
  static double calculateOverBMIWithBMITypeIsMaxBMI(int64_t bmiType, bool isMaxBMI);

  // Arrays of bands {"type", "maxKgWeight", "minKgWeight", "maxBmi", "minBmi"}.
  static base::json getBMIDataWithBirthdayGenderKgWeightHeight(const std::string& birthday, int64_t gender,
                                                               double kgWeight, double height);
  static base::json getZHBMIDataWithBirthdayGenderKgWeightHeight(const std::string& birthday, int64_t gender,
                                                                 double kgWeight, double height);
  static base::json getOverBMIDataWithBirthdayGenderKgWeightHeight(const std::string& birthday, int64_t gender,
                                                                   double kgWeight, double height);

  // Target jin, pound, anything else kilogram; a source of another code is returned
  // unchanged. Products with the pound factor are formed in double precision.
  static float getWeightWithSourceWeightSourceUnitTargetUnit(float weight, ScaleWeightUnit sourceUnit,
                                                             ScaleWeightUnit targetUnit);
  static float getWeightOfKgWithUnit(float weight, ScaleWeightUnit unit);
  static float getWeightOfJinWithUnit(float weight, ScaleWeightUnit unit);
  static float getWeightOfPoundWithUnit(float weight, ScaleWeightUnit unit);

  // The display weight (the kilogram weight in the user's weight unit) rounded to
  // `pointReserved` decimals by printing and reading back.
  static float getWeightWithKGWeightPointReserved(float kgWeight, int64_t pointReserved);
  static std::string getWeightStringWithKGWeightPointReserved(float kgWeight, int64_t pointReserved);
  static std::string getWeightStringAndUintStringWithKGWeightPointReserved(float kgWeight, int64_t pointReserved);
  // "%.1f" of A - B, each first printed with its own decimals and read back. The two
  // trailing texts are accepted and not used.
  static std::string diffBetweenKGWeightAPointReservedAAndKGWeightBPointReservedBOutputWeightStrAAndWeightStrB(
      float kgWeightA, int64_t pointReservedA, float kgWeightB, int64_t pointReservedB,
      const std::string& outputWeightStrA, const std::string& weightStrB);

  // "public_catty" (jin), "public_kg" (kilogram), "public_pound" (pound) from
  // "PublicLocalizable"; the empty text for any other code.
  static std::string getStringWithWeightUnit(ScaleWeightUnit unit);
  // Always the empty text.
  static std::string getWeightUnitString();
};
