#pragma once

#include <string>

#include "platform/graphics/AttributedString.h"

// The three-part text of the training statistics (the discovery page's
// training card): the left and right texts in "STHeitiSC-Light" 16, white;
// between them the middle text as " %@ " in the condensed demi-bold face 24,
// white at alpha 0.87, 2 points below the baseline. Empty side texts add
// nothing. Any thread.
class KVTrainingCenterHelper {
 public:
  static constexpr const char* kSideFontName = "STHeitiSC-Light";
  static constexpr double kSideFontSize = 16;
  static constexpr double kMiddleFontSize = 24;
  static constexpr double kMiddleBaselineOffset = -2;

  static platform::graphics::AttributedString centerAttributedStringWithLeftTextWithMiddleTextWithRightText(
      const std::string& leftText, const std::string& middleText, const std::string& rightText);
};
