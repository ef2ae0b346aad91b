#pragma once

#include <string>

#include "base/Result.h"

namespace ui {

// Presents the initial controller of the storyboard `name`, animated, over
// the key window's root controller, as screens open a menu that is not theirs
// (the debug menu from the laboratory or the about page). Refused, presenting
// nothing, when the storyboard is unknown or no window has a root. Main thread.
[[nodiscard]] base::Status presentStoryboardOverKeyWindow(const std::string& name);

}  // namespace ui
