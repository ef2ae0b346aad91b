#pragma once

#include <cstdint>
#include <string>

#include "base/Json.h"

// The result of the body-composition calculator. Percentages, BMI and bone mass are cut
// (not rounded) to one decimal, the BMR and the visceral level to whole numbers.
class HTBodyfatModel {
 public:
  double bmiValue = 0;
  int64_t bmrValue = 0;       // kcal per day
  int64_t visceralValue = 0;  // level 1 to 50
  double boneValue = 0;       // kilograms
  double bodyfatPercentage = 0;
  double waterPercentage = 0;
  double musclePercentage = 0;
  double impedance = 0;  // ohms actually used: unpacked and clamped, not cut

  // Fields by name, as HTPeopleModel.
  void setValueForKey(const base::json& value, const std::string& key);
  base::json valueForKey(const std::string& key) const;

  std::string description() const;
};
