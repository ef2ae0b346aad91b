#pragma once

#include "platform/graphics/GraphicsContext.h"

namespace bench {

// A card as a screen draws it: background, rounded panel with shadow, a ring
// clipped to its stroke with a gradient, a chart line and two labels. The
// yardstick other frames are measured against (ReplayRecordingIntoCairo).
void drawReferenceCard(platform::graphics::GraphicsContext& c);

}  // namespace bench
