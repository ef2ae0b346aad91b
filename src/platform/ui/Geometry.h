#pragma once

#include "platform/graphics/Geometry.h"

namespace platform::ui {

// Views measure with the drawing layer's values (one definition).
using graphics::EdgeInsets;
using graphics::Point;
using graphics::Rect;
using graphics::Size;

}  // namespace platform::ui
