/*
 * Sorts a body measurement into a band by fixed tables. Boundaries, names and codes are each
 * chosen by item type, and the band found among the boundaries is the index into the names or the
 * codes. The three switches must therefore change together: an item needs one boundary more than
 * it has names and codes, and any other count yields no band. Nothing is kept between calls.
 */
#include "scale/KVScaleIndexStandard.h"

#include "scale/ScaleEnvironment.h"

namespace {

constexpr const char* kLowSide = "scale_rate_pop_body_low_side";
constexpr const char* kNormal = "scale_rate_pop_body_normal";
constexpr const char* kHighSide = "scale_rate_pop_body_high_side";
constexpr const char* kHigh = "scale_rate_pop_body_high";

// From this age on BMI has four bands instead of three; boundaries, names and codes all test it,
// so their counts switch together.
constexpr int64_t kAdultAge = 18;

// l, n, h of the body-fat tables for ages 0 (6 or less) to 17, then 18-39, 40-58, 59+.
struct FatRow {
  double l, n, h;
};
// Ages up to 6 read row 0; the equal rows 1 to 6 hold the places so that ages 7 to 17 are their
// own index.
constexpr FatRow kMaleFat[] = {
    {7, 25, 30}, {7, 25, 30}, {7, 25, 30}, {7, 25, 30}, {7, 25, 30},        {7, 25, 30},        {7, 25, 30},
    {7, 25, 30}, {7, 26, 30}, {7, 26, 30}, {7, 26, 30}, {7, 26, 30},        {7, 25, 30},        {7, 25, 30},
    {7, 25, 29}, {8, 24, 29}, {8, 24, 28}, {9, 23, 28}, {10.1, 21.1, 26.1}, {11.1, 22.1, 27.1}, {13.1, 24.1, 29.1},
};
// Same row layout as the male table: age 12 reads {14, 32, 36}.
constexpr FatRow kFemaleFat[] = {
    {8, 25, 29},  {8, 25, 29},  {8, 25, 29},  {8, 25, 29},  {8, 25, 29},        {8, 25, 29},        {8, 25, 29},
    {9, 25, 30},  {10, 26, 31}, {10, 28, 32}, {11, 29, 33}, {13, 31, 35},       {14, 32, 36},       {15, 34, 38},
    {17, 35, 39}, {18, 36, 40}, {19, 37, 41}, {20, 37, 41}, {20.1, 34.1, 39.1}, {21.1, 35.1, 40.1}, {22.1, 36.1, 41.1},
};

// Puts the row's three values between 0 and 100, which makes four bands: a man of 30 reads row 18
// and gets {0, 10.1, 21.1, 26.1, 100}.
std::vector<double> fatBoundaries(const FatRow* rows, int64_t age) {
  size_t row;
  // Negative ages end here too, so the cast below never sees one.
  if (age <= 6) {
    row = 0;
  } else if (age <= 17) {
    row = static_cast<size_t>(age);
  } else if (age <= 39) {
    row = 18;
  } else if (age <= 58) {
    row = 19;
  } else {
    row = 20;
  }
  return {0, rows[row].l, rows[row].n, rows[row].h, 100};
}

// Child BMI table, ages 0 to 17: male o, male b, female o, female b.
constexpr double kChildBMI[18][4] = {
    {18.3, 19.2, 17.9, 19.0}, {18.3, 19.2, 17.9, 19.0}, {17.4, 18.3, 17.2, 18.1}, {17.0, 17.8, 16.9, 17.8},
    {16.7, 17.6, 16.8, 17.9}, {16.7, 17.7, 17.0, 18.1}, {16.9, 18.5, 17.2, 18.8}, {17.4, 19.2, 17.2, 18.9},
    {18.1, 20.3, 18.1, 19.9}, {18.9, 21.4, 19.0, 21.0}, {19.6, 22.5, 20.0, 22.1}, {20.3, 23.6, 21.1, 23.3},
    {21.0, 24.7, 21.9, 24.5}, {21.9, 25.7, 22.6, 25.6}, {22.6, 26.4, 23.0, 26.3}, {23.1, 26.9, 23.4, 26.9},
    {23.5, 27.4, 23.7, 27.4}, {23.8, 27.8, 23.8, 27.7},
};

// Each weight limit belongs to the next class: at exactly 60 kg the boundary is 2.9 for a man and
// 2.5 for a woman. The step at 45 kg changes only the female value, the one at 75 kg only the
// male.
double boneBoundary(int64_t gender, double weight) {
  const bool male = gender == 1;
  if (weight < 45) return male ? 2.5 : 1.8;
  if (weight < 60) return male ? 2.5 : 2.2;
  if (weight < 75) return male ? 2.9 : 2.5;
  return male ? 3.2 : 2.5;
}

std::vector<double> muscleBoundaries(int64_t gender, int64_t age, double weight) {
  const bool male = gender == 1;
  // Up to 39 years the weight plays no part; from 40 on it splits at 60 kg, where exactly 60 takes
  // the heavier set.
  if (age <= 39) return male ? std::vector<double>{0, 73, 82.1, 100} : std::vector<double>{0, 68, 75.1, 100};
  if (weight < 60) return male ? std::vector<double>{0, 70, 79.1, 100} : std::vector<double>{0, 65, 75.1, 100};
  return male ? std::vector<double>{0, 67, 77.1, 100} : std::vector<double>{0, 62, 72.1, 100};
}

std::vector<std::string> localizedNames(std::initializer_list<const char*> keys) {
  std::vector<std::string> names;
  // The order of the keys is kept, since callers index the result by band.
  for (const char* key : keys) names.push_back(scale::localized(key, "Localizable"));
  return names;
}

// The band index of `number` in `boundaries`, or nothing when the boundaries do not have
// exactly one entry more than there are bands, or when the value lies above the last
// boundary: a BMI of 61 is in no band rather than in the first ("thin") one.
std::optional<size_t> bandIndex(const std::vector<double>& boundaries, size_t bandCount, double number) {
  // Guards the callers' indexing: a child BMI for age -1 has no boundaries but three names, and
  // ends here.
  if (boundaries.size() != bandCount + 1) return std::nullopt;
  for (size_t k = 0; k < boundaries.size(); ++k) {
    // Boundaries are kept in single precision: 65.1 is 65.0999..., 21.1 is 21.1000...
    if (number <= static_cast<double>(static_cast<float>(boundaries[k]))) return k == 0 ? 0 : k - 1;
  }
  return std::nullopt;
}

}  // namespace

// Unknown item types get an empty list, which bandIndex turns into no band.
std::vector<double> KVScaleIndexStandard::getIndexStandardDataArrayWithGenderAgeWeightItemType(int64_t gender,
                                                                                               int64_t age,
                                                                                               double weight,
                                                                                               int64_t itemType) {
  const bool male = gender == 1;
  switch (itemType) {
    case BodyIndexItemTypeBone:
      // Two bands only, split by weight and gender; age has no influence on bone.
      return {0, boneBoundary(gender, weight), 10};
    case BodyIndexItemTypeWater:
      return male ? std::vector<double>{0, 50, 65.1, 100} : std::vector<double>{0, 45, 60.1, 100};
    case BodyIndexItemTypeMuscle:
      return muscleBoundaries(gender, age, weight);
    case BodyIndexItemTypeBodyfat:
      return male ? getMaleFatRateWithAge(age) : getfemaleFatRateWithAge(age);
    case BodyIndexItemTypeVisceral:
      return {0, 10, 15, 60};
    case BodyIndexItemTypeBMI:
      if (age >= kAdultAge) return {0, 18.5, 24, 28, 60};
      // Negative ages also come this way and get an empty list.
      return getChildBMIWithAgeWithGender(age, gender);
    default:
      return {};
  }
}

std::vector<double> KVScaleIndexStandard::getMaleFatRateWithAge(int64_t age) { return fatBoundaries(kMaleFat, age); }

std::vector<double> KVScaleIndexStandard::getfemaleFatRateWithAge(int64_t age) {
  return fatBoundaries(kFemaleFat, age);
}

std::vector<double> KVScaleIndexStandard::getChildBMIWithAgeWithGender(int64_t age, int64_t gender) {
  // Keeps the age inside the 18 rows of the table.
  if (age < 0 || age > 17) return {};
  const double* row = kChildBMI[age];
  // A boy of 10 gets {0, 19.6, 22.5, 60}, so a BMI of 20 falls in band 1.
  return gender == 1 ? std::vector<double>{0, row[0], row[1], 60} : std::vector<double>{0, row[2], row[3], 60};
}

// Names in band order, as many as getMatchValueWithTypeAge returns codes for the same item and
// age.
std::vector<std::string> KVScaleIndexStandard::getIndexStandardItemNameWithTypeGenderAge(int64_t itemType,
                                                                                         int64_t gender, int64_t age) {
  switch (itemType) {
    case BodyIndexItemTypeBone:
      return localizedNames({kLowSide, kNormal});
    case BodyIndexItemTypeWater:
      return localizedNames({kLowSide, kNormal, kHighSide});
    case BodyIndexItemTypeMuscle:
      return localizedNames({kNormal, kHighSide, kHigh});
    case BodyIndexItemTypeBodyfat:
      // Both branches give four names, to fit the five body-fat boundaries.
      if (gender == 0) {
        return localizedNames({"scale_rate_pop_body_overthin", kNormal, "scale_rate_pop_body_overobese",
                               "scale_rate_pop_body_overobesemore"});
      }
      return localizedNames({kLowSide, kNormal, kHighSide, kHigh});
    case BodyIndexItemTypeVisceral:
      return localizedNames({kNormal, kHighSide, kHigh});
    case BodyIndexItemTypeBMI:
      // The adult BMI names are the same fixed texts in every language.
      if (age >= kAdultAge) return {"瘦", "正常", "偏胖", "肥胖"};
      return localizedNames(
          {"scale_rate_pop_body_inweight", "scale_rate_pop_body_overweight", "scale_rate_pop_body_over_obese"});
    default:
      return {};
  }
}

// Codes in band order. The first band is not the same code for each item: bone starts at low,
// muscle at normal, adult BMI at thin.
std::vector<int64_t> KVScaleIndexStandard::getMatchValueWithTypeAge(int64_t itemType, int64_t age) {
  switch (itemType) {
    case BodyIndexItemTypeBone:
      return {BodyIndexBandLow, BodyIndexBandNormal};
    case BodyIndexItemTypeWater:
      return {BodyIndexBandLow, BodyIndexBandNormal, BodyIndexBandHighSide};
    case BodyIndexItemTypeMuscle:
    case BodyIndexItemTypeVisceral:
      return {BodyIndexBandNormal, BodyIndexBandHighSide, BodyIndexBandHigh};
    case BodyIndexItemTypeBodyfat:
      return {BodyIndexBandLow, BodyIndexBandNormal, BodyIndexBandHighSide, BodyIndexBandHigh};
    case BodyIndexItemTypeBMI:
      if (age >= kAdultAge) return {BodyIndexBandThin, BodyIndexBandNormal, BodyIndexBandHighSide, BodyIndexBandHigh};
      return {BodyIndexBandNormal, BodyIndexBandHighSide, BodyIndexBandHigh};
    default:
      return {};
  }
}

// For a man's water value of 55 the boundaries {0, 50, 65.1, 100} give band 1, the normal name.
std::optional<std::string> KVScaleIndexStandard::getIndexStandardTitleWithGenderAgeWeightItemTypeNumber(
    int64_t gender, int64_t age, double weight, int64_t itemType, double number) {
  std::vector<std::string> names = getIndexStandardItemNameWithTypeGenderAge(itemType, gender, age);
  auto band = bandIndex(getIndexStandardDataArrayWithGenderAgeWeightItemType(gender, age, weight, itemType),
                        names.size(), number);
  if (!band) return std::nullopt;
  return names[*band];
}

// Same search as for the title, but with codes: visceral 12 lies between 10 and 15, band 1, code
// 8. The 0 for no band cannot be mistaken for a code, as each code has one bit set.
int64_t KVScaleIndexStandard::getMatchValueWithGenderAgeWeightItemTypeNumber(int64_t gender, int64_t age, double weight,
                                                                             int64_t itemType, double number) {
  std::vector<int64_t> codes = getMatchValueWithTypeAge(itemType, age);
  auto band = bandIndex(getIndexStandardDataArrayWithGenderAgeWeightItemType(gender, age, weight, itemType),
                        codes.size(), number);
  return band ? codes[*band] : 0;
}
