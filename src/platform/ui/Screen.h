#pragma once

#include "platform/ui/Geometry.h"

namespace platform::ui {

// The phone's screen: the class of phone the application targets, 375 x 667
// points at 2 pixels per point.
class Screen {
 public:
  static const Screen& main();

  Rect bounds() const { return {{0, 0}, {375, 667}}; }
  double scale() const { return 2; }
};

}  // namespace platform::ui
