#pragma once

#include "platform/graphics/Color.h"

namespace platform::ui {

using graphics::Color;

}  // namespace platform::ui
