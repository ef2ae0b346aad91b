#pragma once

#include <string>
#include <string_view>

#include "platform/graphics/Geometry.h"

namespace platform::ui {

enum class UserInterfaceIdiom { unspecified, phone, pad };
enum class InterfaceOrientation { unknown, portrait, portraitUpsideDown, landscapeLeft, landscapeRight };

// The phone the application believes it runs on: what the platform reports
// about the device and its main screen. One profile is installed for the
// process (the 4.7-inch phone until another is); Screen::main() and the
// device helpers read it on every call. Thread safe.
struct DeviceProfile {
  UserInterfaceIdiom idiom = UserInterfaceIdiom::phone;
  double scale = 2;                       // pixels a point; 0 when the screen reports none
  graphics::Size portraitSize{375, 667};  // points, held upright
  std::string systemVersion = "10.2";
  // The device model by name ("iPhone 6"); see KVDeviceHelper::deviceBLECheck for the groups.
  std::string model = "iPhone 6";
  InterfaceOrientation statusBarOrientation = InterfaceOrientation::portrait;
  bool operator==(const DeviceProfile&) const = default;

  // The four phone classes the layouts are designed for.
  static DeviceProfile phone3Point5Inch();  // 320 x 480 points at 2
  static DeviceProfile phone4Inch();        // 320 x 568 at 2
  static DeviceProfile phone4Point7Inch();  // 375 x 667 at 2
  static DeviceProfile phone5Point5Inch();  // 414 x 736 at 3

  bool isLandscape() const {
    return statusBarOrientation == InterfaceOrientation::landscapeLeft ||
           statusBarOrientation == InterfaceOrientation::landscapeRight;
  }
  // The main screen's bounds: from system 8 on they turn with the interface
  // (width and height swapped in landscape); before, they stay upright.
  graphics::Rect screenBounds() const;
  // A copy of this profile turned to another orientation.
  DeviceProfile withOrientation(InterfaceOrientation orientation) const;

  // Numeric comparison of dotted versions ("9.3" < "10.0", "8" == "8.0.0"):
  // negative, 0 or positive. A component that does not start with digits counts as 0.
  static int compareVersions(std::string_view a, std::string_view b);

  static DeviceProfile current();
  // Returns the profile it replaces.
  static DeviceProfile install(DeviceProfile profile);
};

}  // namespace platform::ui
