#pragma once

#include "platform/ui/LayerValue.h"

namespace platform::ui {
class Layer;
}

namespace platform::ui::detail {

// How the drawn controls move the stand-alone layers they are made of.
inline constexpr double kControlMotionDuration = 0.25;

// Sets `keyPath` of `layer` to `value` with implicit animations off. With a
// `duration` above 0 the change is shown moving from the value presented
// now, on the ease-in-ease-out curve, under the key path's name (a change
// that is under way is taken over from where it shows).
void moveLayer(Layer& layer, const char* keyPath, const LayerValue& value, double duration);

}  // namespace platform::ui::detail
