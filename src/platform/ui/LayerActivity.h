#pragma once

#include <cstdint>

namespace platform::ui {

class Layer;

// What a display that shows the windows needs to know to redraw; main
// thread only.
//
// Whether an animation attached to `layer` itself (keyed or not) has not
// stopped yet: one that ended but stays attached (not removed on
// completion) no longer counts.
bool layerHasRunningAnimation(const Layer& layer);
// How many times the layout and display passes have run in this process.
uint64_t passesRun();

}  // namespace platform::ui
