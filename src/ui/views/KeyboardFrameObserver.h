#pragma once

#include <functional>

#include "platform/ui/Geometry.h"

namespace ui {

// Follows the keyboard for a form: `onChange` gets the keyboard's final frame
// (screen coordinates) and the animation's duration (the keyboard's default
// when the notice names none) on every "will change frame" notice of the
// default centre that carries a final frame. The observation belongs to
// `owner` and lasts until the owner is removed from the default centre.
// Main thread.
using KeyboardFrameHandler = std::function<void(const platform::ui::Rect& endFrame, double duration)>;
void observeKeyboardFrameChanges(const void* owner, KeyboardFrameHandler onChange);

}  // namespace ui
