#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/Date.h"
#include "base/Json.h"
#include "platform/graphics/AttributedString.h"

namespace platform::graphics {
class Image;
}

// One tab of a week page: 0 steps (steps, distance, active kcal), 1 sleep (average
// sleep, latest bedtime, earliest wake-up). Every text is computed on read.
class KVWeekDetailTabModel {
 public:
  using Text = platform::graphics::AttributedString;
  static constexpr double kFontSize = 19;

  int64_t type = 0;
  double leftText = 0, middleText = 0, rightText = 0;

  void setType(int64_t value) { type = value; }
  void setLeftText(double value) { leftText = value; }
  void setMiddleText(double value) { middleText = value; }
  void setRightText(double value) { rightText = value; }

  std::string titleContent() const;
  std::string titleImageName() const;
  std::shared_ptr<const platform::graphics::Image> titleImage() const;
  std::string leftTitleLabelStr() const;
  std::string middleTitleLabelStr() const;
  std::string rightTitleLabelStr() const;
  Text leftContent() const;
  Text middleContent() const;
  Text rightContent() const;

  // "hh: mm" of a minute brought into one day (negative counts back from midnight).
  static Text dayTimePointAttributedStringWithMinutesFontNum(int64_t minutes, int64_t fontNum);
  static Text spaceAttributedString();
};

// One calendar week, Monday to Sunday, for the week pages. Kind 0 fills every field from
// the week dictionary (its six numbers read as 32-bit floats); kinds 1 and 2 keep their
// date with zero fields; any other kind becomes a placeholder (3) without a date.
class KVWeekModel {
 public:
  static std::shared_ptr<KVWeekModel> initWithDicWithTypeWithDataDate(const std::optional<base::json>& dic,
                                                                      int64_t type, std::optional<base::Date> dataDate);

  int64_t type = 3;
  std::optional<base::Date> dataDate;
  std::optional<base::json> weekStepsArray, weekSleepArray, weekGoalsArray;
  double weekStepsNum = 0, weekDistanceNum = 0, weekCaloriesNum = 0;
  double averageSleepTime = 0, lastSleepTime = 0, earlyWakeTime = 0;
  // Set by the week screen on the main thread.
  bool animated = false;
  KVWeekDetailTabModel stepsModel, sleepModel;

  void setAnimated(bool value) { animated = value; }

 private:
  void initDataWithDic(const base::json& dic);
  void nullData();
};
