/*
 * Reads and writes the figures of a calculation result by text key, and prints them as one line.
 * The setter hands the matching field to a shared converter and the getter wraps it as JSON. Both
 * compare the same key texts, so a new field has to be added to both chains.
 */
#include "scale/HTBodyfatModel.h"

#include <nlohmann/json.hpp>

#include "scale/ScaleEnvironment.h"
#include "scale/detail/KeyValue.h"

namespace {
constexpr const char* kClassName = "HTBodyfatModel";
}

void HTBodyfatModel::setValueForKey(const base::json& value, const std::string& key) {
  using scale::detail::keyValueDouble;
  using scale::detail::keyValueInteger;
  if (key == "bmiValue") {
    keyValueDouble(value, bmiValue);
  } else if (key == "bmrValue") {
    keyValueInteger(value, bmrValue);
  } else if (key == "visceralValue") {
    keyValueInteger(value, visceralValue);
  } else if (key == "boneValue") {
    keyValueDouble(value, boneValue);
  } else if (key == "bodyfatPercentage") {
    keyValueDouble(value, bodyfatPercentage);
  } else if (key == "waterPercentage") {
    keyValueDouble(value, waterPercentage);
  } else if (key == "musclePercentage") {
    keyValueDouble(value, musclePercentage);
  } else if (key == "impedance") {
    keyValueDouble(value, impedance);
  } else {
    scale::log(std::string(kClassName) + "设置未定义字段" + key + "!");
  }
}

base::json HTBodyfatModel::valueForKey(const std::string& key) const {
  if (key == "bmiValue") return bmiValue;
  if (key == "bmrValue") return bmrValue;
  if (key == "visceralValue") return visceralValue;
  if (key == "boneValue") return boneValue;
  if (key == "bodyfatPercentage") return bodyfatPercentage;
  if (key == "waterPercentage") return waterPercentage;
  if (key == "musclePercentage") return musclePercentage;
  if (key == "impedance") return impedance;
  scale::log(std::string(kClassName) + "访问字段未定义" + key + "!");
  // Null rather than zero, so a caller can tell an unknown key from a figure that is still 0.
  return nullptr;
}

// The casts to long match %ld, since int64_t is another type on some platforms, and %% prints one
// percent sign: a bodyfatPercentage of 22.5 shows as 22.5%. The impedance is left out of the text.
std::string HTBodyfatModel::description() const {
  return scale::detail::format(
      "[%s bmi:%.1f bmr:%ld visceral:%ld born:%.1fkg bodyfat:%.1f%% water:%.1f%% muscle:%.1f%%]",
      scale::detail::baseDescription(kClassName, this).c_str(), bmiValue, static_cast<long>(bmrValue),
      static_cast<long>(visceralValue), boneValue, bodyfatPercentage, waterPercentage, musclePercentage);
}
