#pragma once

#include "base/Result.h"

namespace ui {

// Registers the kit's interface files (the rotation box and toast, the
// alert's parts, the action sheet and its cell): what the composition root
// registers before any screen, and screen tests without it. Main thread;
// refused (the first error) when something is registered already.
[[nodiscard]] base::Status registerKit();

}  // namespace ui
