/*
 * Works out one instance's tint, clamping each component separately: a base of 1 with an offset of
 * -0.3 gives 0.4 for instance 2.
 */
#include "platform/ui/ReplicatorLayer.h"

#include <algorithm>

namespace platform::ui {

Color ReplicatorLayer::colorOfInstance(int i) const {
  const auto part = [i](double base, double offset) { return std::clamp(base + i * offset, 0.0, 1.0); };
  return {part(instanceColor.red, instanceRedOffset), part(instanceColor.green, instanceGreenOffset),
          part(instanceColor.blue, instanceBlueOffset), part(instanceColor.alpha, instanceAlphaOffset)};
}

}  // namespace platform::ui
