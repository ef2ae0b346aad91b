/*
 * Sets a layer's value at once and, when asked, animates from what was showing to the new value.
 */
#include "platform/ui/detail/LayerMotion.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"

namespace platform::ui::detail {

void moveLayer(Layer& layer, const char* keyPath, const LayerValue& value, double duration) {
  // Read before the value is set, as the motion must start from what shows now.
  const auto from = layer.presentationValue(keyPath, currentMediaTime());
  Transaction::begin();
  Transaction::setDisableActions(true);
  layer.setValueForKeyPath(keyPath, value);
  Transaction::commit();
  if (!(duration > 0) || !from || *from == value) {
    // Otherwise an earlier motion under this key would go on covering the new value.
    layer.removeAnimationForKey(keyPath);
    return;
  }
  auto animation = BasicAnimation::withKeyPath(keyPath);
  animation->fromValue = *from;
  animation->toValue = value;
  animation->duration = duration;
  animation->timingFunction = TimingFunction::easeInEaseOut();
  layer.addAnimation(animation, keyPath);
}

}  // namespace platform::ui::detail
