#pragma once

#include "platform/graphics/Font.h"

namespace platform::ui {

using graphics::Font;

}  // namespace platform::ui
