/*
 * Builds each named colour from literals through five small helpers that differ in how the
 * channels are written: a grey level, 0 to 255 numbers, hex text or fractions. Names that share a
 * value repeat the literal and do not call one another, so changing a shade means finding all its
 * spellings. Alpha is a fraction from 0 to 1 in every form.
 */
#include "ui/style/KVAppColor.h"

#include "ui/style/UIColorExtension.h"

using Color = platform::graphics::Color;

namespace {

// Level 0 is black and 1 is white, so white(0, 0.54) is black at 54 percent, which over a white
// page looks like a mid grey of about 117 out of 255.
Color white(double w, double alpha) { return Color::fromWhite(w, alpha); }
// Channels are given on the 0 to 255 scale here, unlike frac below; only alpha is a fraction.
Color rgb(double r, double g, double b, double alpha) {
  return UIColorExtension::colorWithDRedDGreenDBlueAlpha(r, g, b, alpha);
}
// The text is six digits, two each for red, green and blue, without a leading sign: "FF5F00" is
// 255, 95, 0.
Color hex(const char* text) { return UIColorExtension::colorWithHEXStr(text); }
Color hexa(const char* text, double alpha) { return UIColorExtension::colorWithHEXStrAlpha(text, alpha); }
// Fills the colour directly with fractions of 1, so a value such as 255 does not belong here.
Color frac(double r, double g, double b, double alpha) { return {r, g, b, alpha}; }

}  // namespace

// Dark text is black thinned in steps of 0.87, 0.54 and 0.3, so it takes on some of the
// background; the light texts use white with the first two steps.
Color KVAppColor::kvDarkTextColor() { return white(0, 0.87); }
Color KVAppColor::kvLightGrayTextColor() { return white(0, 0.54); }
Color KVAppColor::kvDisabledLightGrayTextColor() { return white(0, 0.3); }
Color KVAppColor::kvLightWhiteTextColor() { return white(1, 0.87); }
Color KVAppColor::kvLightTextColor() { return white(1, 0.54); }
Color KVAppColor::kvDayDetailSelectedVCColor() { return white(1, 0.87); }
Color KVAppColor::kvLightSeperatorColor() { return white(0, 0.16); }
// At 16 percent the grey only tints the cell, and what lies beneath still shows.
Color KVAppColor::kvCellSelectionColor() { return rgb(127, 131, 138, 0.16); }
Color KVAppColor::kvLightWhiteBackgroundColor() { return rgb(242, 242, 242, 1); }
// The same orange is written FF5F00 in the hex entries, since 95 is 5F. Both spellings recur below
// with various alphas, so a new tint has to be changed in each.
Color KVAppColor::kvAppTintColor() { return rgb(255, 95, 0, 1); }
Color KVAppColor::kvProgressTintColor() { return rgb(255, 95, 0, 0.87); }
Color KVAppColor::kvAlertViewTextColor() { return rgb(255, 95, 0, 1); }
Color KVAppColor::kvAlertViewShadowColor() { return white(0, 0.19); }
Color KVAppColor::kvConnectingColor() { return rgb(255, 246, 221, 1); }
Color KVAppColor::kvProgressGradientStartColor() { return hex("ED6904"); }
// Halfway between the two ends: red 237 and 244 average 240.5, which is 0.943 of 255, and green
// 105 and 78 average 91.5, or 0.359. Changing either end calls for a new middle.
Color KVAppColor::kvProgressGradientMiddleColor() { return frac(0.943, 0.359, 0.043, 1); }
Color KVAppColor::kvProgressGradientStopColor() { return hex("F44E12"); }
Color KVAppColor::kvIndicatorGradientStartColor() { return hex("FF5F00"); }
// Alpha 0 makes the end fully transparent, so the gradient fades into whatever is behind it.
Color KVAppColor::kvIndicatorGradientStopColor() { return white(1, 0); }
Color KVAppColor::kvIndicatorBackgroundColor() { return white(0, 0.08); }
Color KVAppColor::kvTabbarFontColor() { return rgb(21, 21, 21, 1); }
// The same orange as weekStepsColor, but translucent.
Color KVAppColor::kvTabbarSelectedColor() { return hexa("FA5D25", 0.87); }
Color KVAppColor::kvTabbarGradientStartColor() { return hex("F6F6F6"); }
Color KVAppColor::kvTabbarGradientStopColor() { return white(1, 1); }
Color KVAppColor::kvBackgroundGradientStartColor() { return hex("F88B11"); }
Color KVAppColor::kvBackgroundGradientStopColor() { return hex("F57208"); }
Color KVAppColor::HUDShadowColor() { return white(0, 0.72); }
Color KVAppColor::HUDBackgroundColor() { return white(0, 0.82); }
Color KVAppColor::weekStepsColor() { return hex("FA5D25"); }
// Equal to TarLinConnectedSleepingColor, while the day detail's purple below is a different one,
// shared with bandPurpleColor.
Color KVAppColor::weekSleepColor() { return hex("9416BE"); }
Color KVAppColor::kvDayDetailSleepPurpleColor() { return hex("9348DC"); }
// An orange one step of green away from the app tint, 96 against 95, so a search for the tint's
// value does not find it.
Color KVAppColor::kvFatScaleResultPurpleColor() { return hex("FF6000"); }
// This entry and the next three are one green at alpha 1, 0.24, 0.64 and 0.88; they stay matched
// only if the digits change together.
Color KVAppColor::kvFatScaleDeepGreenColor() { return hex("00BA8B"); }
Color KVAppColor::kvFatScaleGreenColor() { return hexa("00BA8B", 0.24); }
Color KVAppColor::kvFatScaleLineGreenColor() { return hexa("00BA8B", 0.64); }
Color KVAppColor::kvFatScalePopDashLineSelectGreenColor() { return hexa("00BA8B", 0.88); }
Color KVAppColor::kvFatScalePopDashLineColor() { return white(0, 0.16); }
Color KVAppColor::kvFatScalePopBackgroundColor() { return white(0, 0.08); }
Color KVAppColor::kvFatScalePopBottomScaleColor() { return white(0, 0.24); }
Color KVAppColor::kvFatScalePopButtonSeperatorColor() { return hex("D8D8D8"); }
Color KVAppColor::kvFatScaleShadowColor() { return white(0, 0.6); }
Color KVAppColor::kvFatScaleShowLabelTextColor() { return hex("00A87D"); }
// The red and blue here recur in bandRedColor, scaleLowPowerColor and bandBlueColor.
Color KVAppColor::kvWeightStandardHightColor() { return hex("EE4E4E"); }
Color KVAppColor::kvWeightStandardLowColor() { return hex("0F88F7"); }
Color KVAppColor::kvTrainingCenterLineColor() { return hex("D2D6D9"); }
Color KVAppColor::rvTextColor() { return white(0, 0.87); }
Color KVAppColor::rvBorderColor() { return white(0, 0.16); }
Color KVAppColor::bandBlueColor() { return hex("0F88F7"); }
Color KVAppColor::bandGrayColor() { return hex("9B9B9B"); }
Color KVAppColor::bandYellowColor() { return hex("F5A623"); }
Color KVAppColor::bandRedColor() { return hex("EE4E4E"); }
Color KVAppColor::bandPurpleColor() { return hex("9348DC"); }
Color KVAppColor::scaleGreenColor() { return hex("00BA8B"); }
Color KVAppColor::scaleGrayColor() { return hex("9B9B9B"); }
Color KVAppColor::scaleLowPowerColor() { return hex("EE4E4E"); }
Color KVAppColor::lightWhiteBGColor() { return rgb(242, 242, 242, 1); }
Color KVAppColor::TarLinNotConnectedColor() { return hex("9B9B9B"); }
Color KVAppColor::TarLinConnectedDailyColor() { return hex("FF5F00"); }
Color KVAppColor::TarLinConnectedSleepingColor() { return hex("9416BE"); }
Color KVAppColor::lightWhiteBackgroundColor() { return rgb(242, 242, 242, 1); }
Color KVAppColor::buttonPressedColor() { return white(0, 0.08); }
Color KVAppColor::offTintColor() { return white(0, 0.16); }
Color KVAppColor::onTintColor() { return rgb(255, 95, 0, 1); }
// The on tint at 30 percent, so a disabled switch keeps its hue but looks faded.
Color KVAppColor::kvDisableSwitchOnTintColor() { return rgb(255, 95, 0, 0.3); }
Color KVAppColor::kvHightlightTextColor() { return rgb(255, 95, 0, 1); }
// The indicator's start orange at half alpha, between the opaque start and the transparent stop.
Color KVAppColor::kvIndicatorGradientMiddleColor() { return hexa("FF5F00", 0.5); }
