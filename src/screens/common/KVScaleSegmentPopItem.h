#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The texts of one body index for its explanation pop-up: title,
// explanation and the unit shown after the value. One shared item, refilled
// for each type. Main thread.
class KVScaleSegmentPopItem {
 public:
  static std::shared_ptr<KVScaleSegmentPopItem> shareInstance();

  // Fills the shared item for a body-index type (0 bone mass, 1 water,
  // 2 muscle, 3 body fat, 4 visceral fat, 5 BMI) and returns it; any other
  // type leaves it as it was. Gender and age do not change the texts.
  static std::shared_ptr<KVScaleSegmentPopItem> getTypeGenderAge(int64_t type, int64_t gender, int64_t age);

  std::string title;
  std::string subTitle;
  std::string unit;
};
