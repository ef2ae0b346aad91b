#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Body-index numbers.
enum BodyIndexItemType : int64_t {
  BodyIndexItemTypeBone = 0,      // bone mass, kilograms
  BodyIndexItemTypeWater = 1,     // percent
  BodyIndexItemTypeMuscle = 2,    // percent
  BodyIndexItemTypeBodyfat = 3,   // percent
  BodyIndexItemTypeVisceral = 4,  // level
  BodyIndexItemTypeBMI = 5,
};

// Band codes, one bit a band.
enum BodyIndexBandCode : int64_t {
  BodyIndexBandThin = 1,  // adult BMI only
  BodyIndexBandLow = 2,
  BodyIndexBandNormal = 4,
  BodyIndexBandHighSide = 8,
  BodyIndexBandHigh = 16,
};

// The bands of the six body indices by gender, age (whole years) and weight (kg): their
// ascending boundaries, names and codes. Band i covers the values above boundary i and up
// to boundary i + 1. For the boundaries gender 1 is male and any other value female; for
// the body-fat names gender 0 selects the female names and any other value the male ones.
class KVScaleIndexStandard {
 public:
  static std::vector<double> getIndexStandardDataArrayWithGenderAgeWeightItemType(int64_t gender, int64_t age,
                                                                                  double weight, int64_t itemType);
  static std::vector<double> getMaleFatRateWithAge(int64_t age);
  static std::vector<double> getfemaleFatRateWithAge(int64_t age);
  // Empty for ages below 0 or above 17.
  static std::vector<double> getChildBMIWithAgeWithGender(int64_t age, int64_t gender);

  // Localised names from the table "Localizable", or the four fixed adult BMI texts.
  static std::vector<std::string> getIndexStandardItemNameWithTypeGenderAge(int64_t itemType, int64_t gender,
                                                                            int64_t age);
  static std::vector<int64_t> getMatchValueWithTypeAge(int64_t itemType, int64_t age);

  // The band of `number`: the first boundary at or above it (compared in single
  // precision) ends its band; at or below the first boundary, band 0. Nothing (code 0)
  // above the last boundary or when the boundaries do not fit the names.
  static std::optional<std::string> getIndexStandardTitleWithGenderAgeWeightItemTypeNumber(int64_t gender, int64_t age,
                                                                                           double weight,
                                                                                           int64_t itemType,
                                                                                           double number);
  static int64_t getMatchValueWithGenderAgeWeightItemTypeNumber(int64_t gender, int64_t age, double weight,
                                                                int64_t itemType, double number);
};
