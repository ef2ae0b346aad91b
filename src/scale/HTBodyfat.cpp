/*
 * Estimates body composition from weight, height, sex, age, people type and a packed impedance. A
 * person first passes the checks, which also leave the unpacked, clamped impedance in
 * impedanceValue_; the visceral step then sets lbmCoefficient_ and bmrCoefficient_, from which the
 * later figures follow. These intermediate values live in the object, so the order of steps
 * matters and one instance cannot work on two people at once. A refused person is reported to the
 * delegate and gives an empty result.
 */
#include "scale/HTBodyfat.h"

#include <cmath>

namespace {

// Two ranges: outside 50 to 3000 a reading is refused, while inside it is clamped to 200 to 1200.
// So 40 fails, 100 counts as 200 and 2000 as 1200.
constexpr double kMinImpedance = 50;
constexpr double kMaxImpedance = 3000;
constexpr double kMinUsedImpedance = 200;
constexpr double kMaxUsedImpedance = 1200;

// Only the low 24 bits count: the top byte holds thousands, the next two half-bytes hundreds and
// tens, the low byte units. 0x005203 gives 500 + 20 + 3 = 523.
double unpackImpedance(int64_t coefficient) {
  uint32_t bits = static_cast<uint32_t>(coefficient) & 0xFFFFFF;
  return 1000.0 * (bits >> 16) + 100.0 * ((bits >> 12) & 0xF) + 10.0 * ((bits >> 8) & 0xF) + (bits & 0xFF);
}

// Truncation toward zero to one decimal.
double cutToTenth(double v) { return std::trunc(v * 10) / 10; }

// Any value other than 1 is calculated with the women's formulas.
bool isMale(const HTPeopleModel& p) { return p.sex == 1; }

}  // namespace

std::optional<HTBodyfatModel> HTBodyfat::getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(
    double weight, double height, int64_t sex, int64_t age, int64_t peopleType, int64_t impedanceCoefficient) {
  auto people = std::make_shared<HTPeopleModel>();
  people->weight = weight;
  people->height = height;
  people->sex = sex;
  people->age = age;
  people->peopleType = peopleType;
  people->impedanceCoefficient = impedanceCoefficient;
  return getBodyfatForPeople(people);
}

std::optional<HTBodyfatModel> HTBodyfat::getBodyfatForPeople(const std::shared_ptr<HTPeopleModel>& people) {
  // True means refused.
  if (peopleModelCheck(people)) return std::nullopt;
  peopleModel_ = people;

  HTBodyfatModel result;
  double bmi = getBMIValue();
  // The visceral step sets the two coefficients the later steps read.
  result.visceralValue = getVisceralValue();
  // Kept uncut because the water figure is derived from it; only the stored copy is cut to a
  // tenth.
  double bodyfat = getBodyfatValue();
  result.waterPercentage = cutToTenth(getWaterValue(bodyfat));
  result.musclePercentage = cutToTenth(getMuscleValue());
  result.boneValue = cutToTenth(getBornValue());
  result.bmrValue = getBMRValue();
  result.impedance = impedanceValue_;
  result.bmiValue = cutToTenth(bmi);
  result.bodyfatPercentage = cutToTenth(bodyfat);
  return result;
}

bool HTBodyfat::peopleModelCheck(const std::shared_ptr<HTPeopleModel>& people) {
  // The delegate is told which person failed; the calculator keeps it only while checking.
  checking_ = people;
  bool failed = checkPeople(people);
  checking_.reset();
  return failed;
}

// Returns true on failure. Age, height and weight are all tested, so one person can cause several
// delegate calls; a null person or the invalid coefficient ends the check at once.
bool HTBodyfat::checkPeople(const std::shared_ptr<HTPeopleModel>& people) {
  if (!people) {
    delegateDeliverErrorDetail(5, "People model should not be nil!");
    return true;
  }
  bool failed = false;
  if (people->age < 10 || people->age > 80) {
    delegateDeliverErrorDetail(2, "People's age should between 10 ~ 80!");
    failed = true;
  }
  // Written as "not within" so that a height that is not a number is refused too.
  if (!(people->height >= 1.0 && people->height <= 2.2)) {
    delegateDeliverErrorDetail(4, "People's height should between 1.0 ~ 2.2!");
    failed = true;
  }
  // A weight that is not a finite number would carry NaN into every figure.
  if (!(people->weight > 0) || !std::isfinite(people->weight)) {
    delegateDeliverErrorDetail(3, "People's weight should > 0!");
    failed = true;
  }
  // Compared as received, before unpacking drops everything above the low 24 bits.
  if (people->impedanceCoefficient == kInvalidImpedanceCoefficient) {
    delegateDeliverErrorDetail(1, "Impedance coefficient error!");
    return true;
  }
  impedanceValue_ = unpackImpedance(people->impedanceCoefficient);
  if (impedanceValue_ < kMinImpedance || impedanceValue_ > kMaxImpedance) {
    delegateDeliverErrorDetail(1, "Impedance coefficient error!");
    failed = true;
  } else {
    impedanceValue_ = checkValueOverflowMinMax(impedanceValue_, kMinUsedImpedance, kMaxUsedImpedance);
  }
  return failed;
}

double HTBodyfat::getBMIValue() {
  if (!peopleModel_) return 0;
  const HTPeopleModel& p = *peopleModel_;
  return checkValueOverflowMinMax(p.weight / (p.height * p.height), 10, 90);
}

int64_t HTBodyfat::getVisceralValue() {
  if (!peopleModel_) return 0;
  const HTPeopleModel& p = *peopleModel_;
  const double w = p.weight, h = p.height, a = static_cast<double>(p.age);
  double v;
  if (isMale(p)) {
    // Height and weight choose the formula. At height 1.75, weight 65 gives 175 >= 167 and takes
    // the first; weight 80 gives 175 < 191 and takes the second.
    if (h * 100 >= 1.6 * w + 63) {
      v = (0.765 - 0.2 * h) * w - 14.3 * h + 0.15 * a - 2.9;
    } else {
      v = 380 * w / (826 * h * h - 40 * h + 48) - 5 + 0.15 * a;
    }
  } else {
    if (w <= 50 * h - 13) {
      v = (0.691 - 0.24 * h) * w - 2.7 * h + 0.07 * a - 10.5;
    } else {
      v = 500 * w / (1158 * h * h + 145 * h - 120) - 6 + 0.07 * a;
    }
  }
  // Must precede the product below: it resets lbmCoefficient_ to the factor of the people type.
  // Otherwise the previous person's result would be multiplied in.
  v = getCoefficientWithPeopleTypeVisceralValue(v);
  const double s = isMale(p) ? 0.55 : 0.75;
  // From here on the member holds the fat-free mass. A man of type 0, height 1.75, weight 70, age
  // 30 and impedance 500 gets about 53.85.
  lbmCoefficient_ =
      lbmCoefficient_ * (12.226 + 9.058 * h * h + 0.32 * w - 0.0068 * impedanceValue_ - 6.351 * s - 0.0542 * a);
  return static_cast<int64_t>(std::trunc(checkValueOverflowMinMax(v, 1, 50)));
}

double HTBodyfat::getBodyfatValue() {
  if (!peopleModel_) return 0;
  // With 53.85 of 70 fat-free, this is about 23.1 percent.
  return checkValueOverflowMinMax((1 - lbmCoefficient_ / peopleModel_->weight) * 100, 5, 60);
}

double HTBodyfat::getWaterValue(double bodyfatPercentage) {
  return checkValueOverflowMinMax((100 - bodyfatPercentage) * 0.73, 35, 75);
}

double HTBodyfat::getMuscleValue() {
  if (!peopleModel_) return 0;
  return checkValueOverflowMinMax(0.548 * lbmCoefficient_ / peopleModel_->weight * 100, 5, 90);
}

double HTBodyfat::getBornValue() { return checkValueOverflowMinMax(0.05158 * lbmCoefficient_, 0.5, 8); }

int64_t HTBodyfat::getBMRValue() {
  if (!peopleModel_) return 0;
  const HTPeopleModel& p = *peopleModel_;
  const double a = static_cast<double>(p.age);
  double bmr =
      isMale(p) ? 665 + 11.3 * p.weight - 55 * p.height - 6.8 * a : 655 + 7.73 * p.weight - 29.8 * p.height - 4.7 * a;
  // For the same man: 665 + 791 - 96.25 - 204 = 1155.75, times 1.32 is 1525.59, returned as 1525.
  return static_cast<int64_t>(std::trunc(checkValueOverflowMinMax(bmr * bmrCoefficient_, 500, 10000)));
}

double HTBodyfat::getCoefficientWithPeopleTypeVisceralValue(double visceralValue) {
  const int64_t type = peopleModel_ ? peopleModel_->peopleType : 0;
  if (type == 0) {
    lbmCoefficient_ = 1.0;
    bmrCoefficient_ = 1.32;
    return visceralValue;
  }
  // Type 1 has its own factors, and every type other than 0 and 1 shares the last set. Below 10 a
  // fixed amount comes off, above that a share: for type 1, 9 becomes 7, 10 becomes 8 and 21
  // becomes 17.85.
  if (type == 1) {
    lbmCoefficient_ = 1.0427;
    bmrCoefficient_ = 1.54;
    if (visceralValue < 10) return visceralValue - 2;
  } else {
    lbmCoefficient_ = 1.0958;
    bmrCoefficient_ = 1.98;
    if (visceralValue < 10) return visceralValue - 4;
  }
  return visceralValue <= 20 ? visceralValue * 0.8 : visceralValue * 0.85;
}

// NaN fails both comparisons and passes through unchanged, so it has to be refused in checkPeople.
double HTBodyfat::checkValueOverflowMinMax(double value, double min, double max) const {
  if (value < min) value = min;
  if (value > max) value = max;
  return value;
}

void HTBodyfat::delegateDeliverErrorDetail(int64_t code, const std::string& detail) {
  HTError error{code, detail};
  // The delegate is held weakly: if it is gone, the error is dropped silently. checking_ is null
  // when the person itself was null.
  if (auto delegate = delegate_.lock()) delegate->bodyfatPeopleCatchError(*this, checking_, error);
}
