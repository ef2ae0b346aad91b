#pragma once

#include <string>

// Resolution classes of the main screen from its height in pixels and the
// device idiom (the installed DeviceProfile). Any thread.
class UIDeviceResolutions {
 public:
  static constexpr int kUnknown = 0;
  static constexpr int kPhoneStandard = 1;       // scale 1, 480 pixels
  static constexpr int kPhoneRetina3Point5 = 2;  // scale 2, 960
  static constexpr int kPhoneRetina4 = 3;        // scale 2, 1136
  static constexpr int kPhoneRetina4Point7 = 4;  // scale 2, 1334
  static constexpr int kPhoneRetina5Point5 = 5;  // scale 3, 2208
  static constexpr int kPadStandard = 6;         // scale 1, 1024
  static constexpr int kPadRetina = 7;           // scale 2, 2048

  // The bounds' height times the scale (a screen without a scale counts as
  // 1; a device without an idiom as a phone).
  static int resolution();
  // 1 "iPhone Standard", 2 "iPhone Retina 3.5\"", 3 "iPhone Retina 4\"",
  // 6 "iPad Standard", 7 "iPad Retina", any other "Unknown".
  static std::string stringFromResolution(int resolution);

  static bool isPhone3_5InchDevice();
  static bool isPhone4inchDevice();
  static bool isPhone4_7InchDevice();
  static bool isPhone5_5InchDevice();
  static bool isPhoneDevice();
  static bool isPadDevice();
};
