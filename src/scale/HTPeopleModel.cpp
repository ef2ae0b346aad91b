/*
 * Gives access by text key to a person's weight, height, sex, age, type and packed impedance, and
 * prints them as one line. Writing goes through the shared JSON converters into the matching
 * field, while reading returns the field as it stands. The methods here check no ranges
 * themselves, so a height still at 0 reads back as 0.
 */
#include "scale/HTPeopleModel.h"

#include <nlohmann/json.hpp>

#include "scale/ScaleEnvironment.h"
#include "scale/detail/KeyValue.h"

namespace {
constexpr const char* kClassName = "HTPeopleModel";
}

void HTPeopleModel::setValueForKey(const base::json& value, const std::string& key) {
  if (key == "weight") {
    scale::detail::keyValueDouble(value, weight);
  } else if (key == "height") {
    scale::detail::keyValueDouble(value, height);
  } else if (key == "sex") {
    scale::detail::keyValueInteger(value, sex);
  } else if (key == "age") {
    scale::detail::keyValueInteger(value, age);
  } else if (key == "peopleType") {
    scale::detail::keyValueInteger(value, peopleType);
  } else if (key == "impedanceCoefficient") {
    scale::detail::keyValueInteger(value, impedanceCoefficient);
  } else {
    // Matching is exact, so "Weight" ends up here too and the fields keep their values.
    scale::log(std::string(kClassName) + "设置未定义字段" + key + "!");
  }
}

base::json HTPeopleModel::valueForKey(const std::string& key) const {
  if (key == "weight") return weight;
  if (key == "height") return height;
  if (key == "sex") return sex;
  if (key == "age") return age;
  if (key == "peopleType") return peopleType;
  if (key == "impedanceCoefficient") return impedanceCoefficient;
  scale::log(std::string(kClassName) + "访问字段未定义" + key + "!");
  return nullptr;
}

std::string HTPeopleModel::description() const {
  // Codes other than 0 and 1, negative ones too, fall to athlete, so the last %s below has a text
  // for every value.
  const char* type = peopleType == 0 ? "manual" : (peopleType == 1 ? "mental" : "athlete");
  return scale::detail::format(
      "[%s weight:%fkg height:%fm age:%ld impedanceCoefficient:%ld\u03a9 sex:%s peopleType:%s]",
      scale::detail::baseDescription(kClassName, this).c_str(), weight, height, static_cast<long>(age),
      static_cast<long>(impedanceCoefficient), sex == 1 ? "male" : "female", type);
}
