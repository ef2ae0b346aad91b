#pragma once

#include <cstdint>
#include <string>

#include "base/Json.h"

// The input of the body-composition calculator.
class HTPeopleModel {
 public:
  double weight = 0;                 // kilograms
  double height = 0;                 // metres
  int64_t sex = 0;                   // 1 male, any other value female
  int64_t age = 0;                   // whole years
  int64_t peopleType = 0;            // 0 manual labour, 1 mental labour, other athlete
  int64_t impedanceCoefficient = 0;  // the scale's packed impedance (24 significant bits)

  // Fields by name. Numbers and texts both fill the scalar fields; an unknown key is
  // ignored with a log line when set and reads as null when read.
  void setValueForKey(const base::json& value, const std::string& key);
  base::json valueForKey(const std::string& key) const;

  std::string description() const;
};
