#pragma once

#include "platform/ui/Geometry.h"

namespace platform::ui {

// The phone's main screen, as the installed DeviceProfile describes it
// (read on every call, so a test that installs another profile sees it at once).
class Screen {
 public:
  static const Screen& main();

  // Turned with the interface from system 8 on (DeviceProfile::screenBounds).
  Rect bounds() const;
  // Pixels a point; 0 when the profile's screen reports none.
  double scale() const;
};

}  // namespace platform::ui
