#pragma once

namespace platform::ui {
class View;
}

// Reveals (fromTop YES) the map-mode view through a disc that leaves the
// top-left corner for the centre while it grows to a radius of 500 points
// and fades in over the second half, all in 0.3 s; NO runs the way back.
// The disc stays the view's mask until the owner removes it.
class KVRunningModeAmination {
 public:
  static constexpr double kDuration = 0.3;
  static constexpr const char* kKey = "move-rotate-layer";
  static void changeRunningModeWithAnimationByViewFromTop(platform::ui::View& view, bool fromTop);
};
