#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "scale/HTBodyfatModel.h"
#include "scale/HTError.h"
#include "scale/HTPeopleModel.h"

class HTBodyfat;

// Receives the calculator's input errors. Not overriding the operation is not answering
// it: the error then shows only as a missing result.
class HTBodyfatDelegate {
 public:
  virtual ~HTBodyfatDelegate() = default;
  // `people` is the person under check, null for error 5.
  virtual void bodyfatPeopleCatchError(HTBodyfat& bodyfat, const std::shared_ptr<HTPeopleModel>& people,
                                       const HTError& error) {
    (void)bodyfat;
    (void)people;
    (void)error;
  }
};

// The body-composition calculator: BMI, visceral-fat level, body fat, water and muscle
// percentages, bone mass and basal metabolic rate from weight (kg), height (m), sex, age,
// people type and the scale's packed impedance.
//
// The impedance coefficient packs the measured ohms in decimal digits of its low 24 bits:
// ohms = 1000 x bits 16-23 + 100 x bits 12-15 + 10 x bits 8-11 + bits 0-7, so the scale
// sends 512 ohms as 0x005102. 0xFFFFFF is the invalid coefficient.
//
// Not thread-safe: one calculation keeps its working values in the object. Create one per
// reading, or reuse one for readings one after the other.
class HTBodyfat {
 public:
  static constexpr int64_t kInvalidImpedanceCoefficient = 0xFFFFFF;

  HTBodyfat() = default;
  explicit HTBodyfat(std::weak_ptr<HTBodyfatDelegate> delegate) : delegate_(std::move(delegate)) {}

  std::optional<HTBodyfatModel> getBodyfatWithWeightHeightSexAgePeopleTyeImpedanceCoefficient(
      double weight, double height, int64_t sex, int64_t age, int64_t peopleType, int64_t impedanceCoefficient);
  // Nothing when the input check fails; every failing check is reported to the delegate
  // in check order.
  std::optional<HTBodyfatModel> getBodyfatForPeople(const std::shared_ptr<HTPeopleModel>& people);
  // True when at least one input is wrong. Also unpacks and clamps the impedance.
  bool peopleModelCheck(const std::shared_ptr<HTPeopleModel>& people);

  // The figure steps, in the order they must run; each reads `peopleModel()`.
  double getBMIValue();
  int64_t getVisceralValue();  // also sets both coefficients; lbmCoefficient becomes the lean body mass
  double getBodyfatValue();
  double getWaterValue(double bodyfatPercentage);
  double getMuscleValue();
  double getBornValue();
  int64_t getBMRValue();
  double getCoefficientWithPeopleTypeVisceralValue(double visceralValue);
  double checkValueOverflowMinMax(double value, double min, double max) const;
  void delegateDeliverErrorDetail(int64_t code, const std::string& detail);

  std::weak_ptr<HTBodyfatDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<HTBodyfatDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<HTPeopleModel>& peopleModel() const { return peopleModel_; }
  double impedanceValue() const { return impedanceValue_; }
  double lbmCoefficient() const { return lbmCoefficient_; }
  double bmrCoefficient() const { return bmrCoefficient_; }

 private:
  bool checkPeople(const std::shared_ptr<HTPeopleModel>& people);

  std::weak_ptr<HTBodyfatDelegate> delegate_;
  std::shared_ptr<HTPeopleModel> peopleModel_;
  std::shared_ptr<HTPeopleModel> checking_;  // the person under check, for the delegate
  double impedanceValue_ = 0;
  double lbmCoefficient_ = 0;
  double bmrCoefficient_ = 0;
};
