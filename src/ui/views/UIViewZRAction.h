#pragma once

#include <functional>
#include <memory>

#include "platform/ui/View.h"

// A tap action on any view: turns user interaction on and adds a single-tap
// recogniser that runs the action while the target lives (held weakly).
class UIViewZRAction {
 public:
  static void zrAddTargetTapAction(platform::ui::View& view, std::weak_ptr<void> target, std::function<void()> action);
};
