#pragma once

#include <memory>

#include "platform/ui/Geometry.h"

namespace platform::ui {

class View;

enum class TouchPhase { began, moved, stationary, ended, cancelled };

// One finger on the screen as a window delivers it: where it is in the
// window, when (media time), and the view it first landed on (weak).
struct Touch {
  int id = 0;
  TouchPhase phase = TouchPhase::began;
  Point locationInWindow;
  double timestamp = 0;
  int tapCount = 1;
  std::weak_ptr<View> view;

  // The location in `view`'s bounds (null: the window).
  Point locationInView(const View* view) const;
};

}  // namespace platform::ui
