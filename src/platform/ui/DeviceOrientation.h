#pragma once

#include <vector>

#include "platform/ui/DeviceProfile.h"

namespace platform::ui {

// How the phone is held, numbered as the platform numbers it.
enum class DeviceOrientation {
  unknown = 0,
  portrait = 1,
  portraitUpsideDown = 2,
  landscapeLeft = 3,
  landscapeRight = 4,
  faceUp = 5,
  faceDown = 6,
};

// Posted on the main queue through the default notification centre when the
// device orientation changed; no object.
inline constexpr const char* kDeviceOrientationDidChangeNotification = "DeviceOrientationDidChangeNotification";

// The phone's physical orientation, which the test sets (the user turning
// the phone), and the application forcing its interface around, which is
// recorded and turns the installed device profile. Any thread.
class Orientation {
 public:
  // Portrait until set.
  static DeviceOrientation deviceOrientation();
  // The user turning the phone: a change is posted.
  static void setDeviceOrientation(DeviceOrientation orientation);
  // The application asking for an interface orientation (as it does by
  // writing the device's orientation): the installed profile's interface
  // orientation becomes it, the windows that covered the screen turn with
  // it (Window::screenBoundsChanged, on the main thread), the device
  // orientation follows (a change is posted) and the request is recorded.
  static void forceInterfaceOrientation(InterfaceOrientation orientation);
  // Every forced orientation, in order.
  static std::vector<InterfaceOrientation> forcedInterfaceOrientations();
  // Portrait and no records; the device profile is left as it is.
  static void reset();
};

}  // namespace platform::ui
