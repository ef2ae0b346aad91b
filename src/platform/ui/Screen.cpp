/*
 * Answers from the device profile current at each call; the shared Screen object keeps no values
 * itself.
 */
#include "platform/ui/Screen.h"

#include "platform/ui/DeviceProfile.h"

namespace platform::ui {

const Screen& Screen::main() {
  static const Screen screen;
  return screen;
}

Rect Screen::bounds() const { return DeviceProfile::current().screenBounds(); }

double Screen::scale() const { return DeviceProfile::current().scale; }

}  // namespace platform::ui
