/*
 * Gives screens a colour by its role, so that the literal values stay in one source file. Every
 * function is static and takes no argument, so a colour does not depend on any theme, setting or
 * screen. Many results are translucent and look different over different backgrounds, and several
 * names return equal values while remaining separate definitions.
 */
#pragma once

#include "platform/graphics/Color.h"

// The named colours of every screen. Each call returns a new colour value;
// nothing is kept between calls. Any thread.
class KVAppColor {
 public:
  using Color = platform::graphics::Color;

  // The text colours carry alpha below 1, so the final shade depends on the view behind the text.
  static Color kvDarkTextColor();
  static Color kvLightGrayTextColor();
  static Color kvDisabledLightGrayTextColor();
  static Color kvLightWhiteTextColor();
  static Color kvLightTextColor();
  static Color kvDayDetailSelectedVCColor();
  static Color kvLightSeperatorColor();
  static Color kvCellSelectionColor();
  static Color kvLightWhiteBackgroundColor();
  // The opaque tint; kvProgressTintColor is the same orange at 0.87, so the two differ slightly on
  // screen.
  static Color kvAppTintColor();
  static Color kvProgressTintColor();
  static Color kvAlertViewTextColor();
  static Color kvAlertViewShadowColor();
  static Color kvConnectingColor();
  // The three stops are meant to be used in the order start, middle, stop.
  static Color kvProgressGradientStartColor();
  static Color kvProgressGradientMiddleColor();
  static Color kvProgressGradientStopColor();
  // These two ends have a middle stop as well, declared last in the class.
  static Color kvIndicatorGradientStartColor();
  static Color kvIndicatorGradientStopColor();
  static Color kvIndicatorBackgroundColor();
  static Color kvTabbarFontColor();
  static Color kvTabbarSelectedColor();
  static Color kvTabbarGradientStartColor();
  static Color kvTabbarGradientStopColor();
  static Color kvBackgroundGradientStartColor();
  static Color kvBackgroundGradientStopColor();
  static Color HUDShadowColor();
  static Color HUDBackgroundColor();
  static Color weekStepsColor();
  static Color weekSleepColor();
  static Color kvDayDetailSleepPurpleColor();
  static Color kvFatScaleResultPurpleColor();
  static Color kvFatScaleDeepGreenColor();
  // Translucent, as are the line and selected dash-line greens after it; only the deep green is
  // opaque.
  static Color kvFatScaleGreenColor();
  static Color kvFatScaleLineGreenColor();
  static Color kvFatScalePopDashLineSelectGreenColor();
  static Color kvFatScalePopDashLineColor();
  static Color kvFatScalePopBackgroundColor();
  static Color kvFatScalePopBottomScaleColor();
  static Color kvFatScalePopButtonSeperatorColor();
  static Color kvFatScaleShadowColor();
  static Color kvFatScaleShowLabelTextColor();
  static Color kvWeightStandardHightColor();
  static Color kvWeightStandardLowColor();
  static Color kvTrainingCenterLineColor();

  // Names no screen asks for.
  static Color rvTextColor();
  static Color rvBorderColor();
  // The band and scale colours down to scaleLowPowerColor are all opaque.
  static Color bandBlueColor();
  static Color bandGrayColor();
  static Color bandYellowColor();
  static Color bandRedColor();
  static Color bandPurpleColor();
  static Color scaleGreenColor();
  static Color scaleGrayColor();
  static Color scaleLowPowerColor();
  static Color lightWhiteBGColor();
  static Color TarLinNotConnectedColor();
  static Color TarLinConnectedDailyColor();
  static Color TarLinConnectedSleepingColor();
  static Color lightWhiteBackgroundColor();
  static Color buttonPressedColor();
  // The off colour is translucent black, while the on colour is opaque orange.
  static Color offTintColor();
  static Color onTintColor();
  static Color kvDisableSwitchOnTintColor();
  static Color kvHightlightTextColor();
  static Color kvIndicatorGradientMiddleColor();
};
