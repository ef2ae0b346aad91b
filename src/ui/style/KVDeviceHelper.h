#pragma once

#include <string>
#include <string_view>

#include "platform/ui/DeviceProfile.h"

// Screen classes, the layout factor, the system version test and the phone's
// Bluetooth LE capability, computed from the installed DeviceProfile on every
// call. Layouts are designed for a 320-point-wide phone; design lengths pass
// through deviceFloatWithFloat. Main thread (deviceBLECheck creates a central).
class KVDeviceHelper {
 public:
  // The layout factors of the two larger classes: their widths over 320.
  static constexpr double kFactor4Point7Inch = 375.0 / 320.0;  // 1.171875
  static constexpr double kFactor5Point5Inch = 414.0 / 320.0;  // 1.29375

  // The length times the factor of the current class, tested in the order
  // 4-inch, 3.5-inch, 4.7-inch, 5.5-inch; no class: unchanged.
  static double deviceFloatWithFloat(double length);
  // The size unchanged on every class.
  static double fontFloatWithFloat(double size);

  static bool deviceHas3Point5InchScreen();  // phone, scale 2, 480 points high
  static bool deviceHas4InchScreen();        // phone, scale 2, 568
  static bool deviceHas4Point7InchScreen();  // phone, scale 2, 667
  static bool deviceHas5Point5InchScreen();  // phone, scale 3, 736
  // Exact equality of idiom, scale and height; the height is the screen
  // bounds' height, or its width in landscape from system 8 on.
  static bool deviceHasScreenWithIdiomScaleHeight(platform::ui::UserInterfaceIdiom idiom, double scale, double height);

  static std::string currentOperatingSystemVersion();
  // Numeric comparison of the dotted components ("9.3" is lower than "10.0").
  static bool operatingSystemVersionLessThan(std::string_view version);

  // From the device model: 1 for models without Bluetooth LE ("iPhone",
  // "iPhone 3G", "iPhone 3GS", "iPhone 4"); 0 for "iPad", "iPad 2" and the
  // entries listed before the first phone ("Simulator"); 2 for every other
  // model, known or not. Also creates a Bluetooth central with default
  // options and releases it at once. Screens search only on 2.
  static int deviceBLECheck();
};
