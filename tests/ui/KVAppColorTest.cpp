/*
 * Compares each screen colour with an expected value written out in a table. Three helpers build
 * the expected values from a grey level, from decimal channels or from a hexadecimal number, and
 * the test then calls each colour function through a pointer and compares the results. The helpers
 * round differently, so a row should use the one that matches how its colour is computed.
 */
#include "ui/style/KVAppColor.h"

#include <gtest/gtest.h>

namespace {

using Color = platform::graphics::Color;

// One level for all three channels: white(0, 0.87) is black at 87 percent opacity, and white(1, 0)
// is a fully transparent white.
Color white(double w, double a) { return {w, w, w, a}; }
// Divides in double precision, so 95 becomes 95 / 255.0. The hexadecimal helper below rounds the
// same channel to a float first and arrives at a slightly different number.
Color rgb(int r, int g, int b, double a) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
// Hexadecimal colours divide in single precision.
Color hex(uint32_t v, double a = 1) {
  // Shifts one byte down, masks it and scales it to the range 0 to 1. 0xFA5D25 gives 250, 93 and
  // 37 for the shifts 16, 8 and 0. The division is done in float and only then widened, which
  // keeps the float's rounding in the result.
  auto c = [&](int shift) { return static_cast<double>(static_cast<float>((v >> shift) & 0xFF) / 255.0f); };
  return {c(16), c(8), c(0), a};
}

TEST(KVAppColorTest, EveryScreenColourHasItsValue) {
  // The name is there only for the failure message, since a pointer would not tell which colour
  // was wrong.
  struct Case {
    const char* name;
    // A plain function pointer, so each colour has to be a static function without parameters.
    // Several rows expect the same value, as the tint and the alert text do with 255, 95, 0, yet
    // each function is checked by itself, so changing one does not pass unnoticed behind the
    // other.
    Color (*colour)();
    Color expected;
  } cases[] = {
      {"kvDarkTextColor", KVAppColor::kvDarkTextColor, white(0, 0.87)},
      {"kvLightGrayTextColor", KVAppColor::kvLightGrayTextColor, white(0, 0.54)},
      {"kvDisabledLightGrayTextColor", KVAppColor::kvDisabledLightGrayTextColor, white(0, 0.3)},
      {"kvLightWhiteTextColor", KVAppColor::kvLightWhiteTextColor, white(1, 0.87)},
      {"kvLightTextColor", KVAppColor::kvLightTextColor, white(1, 0.54)},
      {"kvDayDetailSelectedVCColor", KVAppColor::kvDayDetailSelectedVCColor, white(1, 0.87)},
      {"kvLightSeperatorColor", KVAppColor::kvLightSeperatorColor, white(0, 0.16)},
      {"kvCellSelectionColor", KVAppColor::kvCellSelectionColor, rgb(127, 131, 138, 0.16)},
      {"kvLightWhiteBackgroundColor", KVAppColor::kvLightWhiteBackgroundColor, rgb(242, 242, 242, 1)},
      {"kvAppTintColor", KVAppColor::kvAppTintColor, rgb(255, 95, 0, 1)},
      {"kvProgressTintColor", KVAppColor::kvProgressTintColor, rgb(255, 95, 0, 0.87)},
      {"kvAlertViewTextColor", KVAppColor::kvAlertViewTextColor, rgb(255, 95, 0, 1)},
      {"kvAlertViewShadowColor", KVAppColor::kvAlertViewShadowColor, white(0, 0.19)},
      {"kvConnectingColor", KVAppColor::kvConnectingColor, rgb(255, 246, 221, 1)},
      {"kvProgressGradientStartColor", KVAppColor::kvProgressGradientStartColor, hex(0xED6904)},
      {"kvProgressGradientMiddleColor", KVAppColor::kvProgressGradientMiddleColor, {0.943, 0.359, 0.043, 1}},
      {"kvProgressGradientStopColor", KVAppColor::kvProgressGradientStopColor, hex(0xF44E12)},
      {"kvIndicatorGradientStartColor", KVAppColor::kvIndicatorGradientStartColor, hex(0xFF5F00)},
      {"kvIndicatorGradientStopColor", KVAppColor::kvIndicatorGradientStopColor, white(1, 0)},
      {"kvIndicatorBackgroundColor", KVAppColor::kvIndicatorBackgroundColor, white(0, 0.08)},
      {"kvTabbarFontColor", KVAppColor::kvTabbarFontColor, rgb(21, 21, 21, 1)},
      {"kvTabbarSelectedColor", KVAppColor::kvTabbarSelectedColor, hex(0xFA5D25, 0.87)},
      {"kvTabbarGradientStartColor", KVAppColor::kvTabbarGradientStartColor, hex(0xF6F6F6)},
      {"kvTabbarGradientStopColor", KVAppColor::kvTabbarGradientStopColor, white(1, 1)},
      {"kvBackgroundGradientStartColor", KVAppColor::kvBackgroundGradientStartColor, hex(0xF88B11)},
      {"kvBackgroundGradientStopColor", KVAppColor::kvBackgroundGradientStopColor, hex(0xF57208)},
      {"HUDShadowColor", KVAppColor::HUDShadowColor, white(0, 0.72)},
      {"HUDBackgroundColor", KVAppColor::HUDBackgroundColor, white(0, 0.82)},
      {"weekStepsColor", KVAppColor::weekStepsColor, hex(0xFA5D25)},
      {"weekSleepColor", KVAppColor::weekSleepColor, hex(0x9416BE)},
      {"kvDayDetailSleepPurpleColor", KVAppColor::kvDayDetailSleepPurpleColor, hex(0x9348DC)},
      {"kvFatScaleResultPurpleColor", KVAppColor::kvFatScaleResultPurpleColor, hex(0xFF6000)},
      {"kvFatScaleDeepGreenColor", KVAppColor::kvFatScaleDeepGreenColor, hex(0x00BA8B)},
      {"kvFatScaleGreenColor", KVAppColor::kvFatScaleGreenColor, hex(0x00BA8B, 0.24)},
      {"kvFatScaleLineGreenColor", KVAppColor::kvFatScaleLineGreenColor, hex(0x00BA8B, 0.64)},
      {"kvFatScalePopDashLineSelectGreenColor", KVAppColor::kvFatScalePopDashLineSelectGreenColor, hex(0x00BA8B, 0.88)},
      {"kvFatScalePopDashLineColor", KVAppColor::kvFatScalePopDashLineColor, white(0, 0.16)},
      {"kvFatScalePopBackgroundColor", KVAppColor::kvFatScalePopBackgroundColor, white(0, 0.08)},
      {"kvFatScalePopBottomScaleColor", KVAppColor::kvFatScalePopBottomScaleColor, white(0, 0.24)},
      {"kvFatScalePopButtonSeperatorColor", KVAppColor::kvFatScalePopButtonSeperatorColor, hex(0xD8D8D8)},
      {"kvFatScaleShadowColor", KVAppColor::kvFatScaleShadowColor, white(0, 0.6)},
      {"kvFatScaleShowLabelTextColor", KVAppColor::kvFatScaleShowLabelTextColor, hex(0x00A87D)},
      {"kvWeightStandardHightColor", KVAppColor::kvWeightStandardHightColor, hex(0xEE4E4E)},
      {"kvWeightStandardLowColor", KVAppColor::kvWeightStandardLowColor, hex(0x0F88F7)},
      {"kvTrainingCenterLineColor", KVAppColor::kvTrainingCenterLineColor, hex(0xD2D6D9)},
  };
  // Fixes the number of rows, so one dropped by accident fails the test. Adding or removing a
  // colour here means changing this number too.
  EXPECT_EQ(std::size(cases), 45u);
  // Uses EXPECT and not ASSERT, so a single run lists every colour that differs.
  for (const Case& c : cases) EXPECT_EQ(c.colour(), c.expected) << c.name;
}

}  // namespace
