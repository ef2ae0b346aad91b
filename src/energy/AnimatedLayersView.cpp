/*
 * Runs a view's layer animations from setup to completion. addCompletionTimer puts a timer on the
 * view's own layer and files a block under it; when the timer stops, animationDidStop takes the
 * block out, may settle the animated layers, and then calls it. Settling copies the presented
 * values into the model and then removes the groups, found by the keys that animationKey builds.
 * The `layers` map links identifiers to sublayers throughout, so addNamedLayer must have filled it
 * before anything can be settled.
 */
#include "energy/AnimatedLayersView.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "platform/ui/Layer.h"
#include "platform/ui/LayerValue.h"

namespace energy {

namespace {

using platform::ui::Animation;
using platform::ui::AnimationGroup;
using platform::ui::Layer;
using platform::ui::PropertyAnimation;

// Writes what `animation` presents now into the layer's model values.
void keepPresentedValues(const Animation& animation, Layer& layer) {
  if (const auto* group = dynamic_cast<const AnimationGroup*>(&animation)) {
    for (const auto& member : group->animations) {
      if (member) keepPresentedValues(*member, layer);
    }
    return;
  }
  if (const auto* property = dynamic_cast<const PropertyAnimation*>(&animation)) {
    // Read at the current media time; a key path that presents nothing keeps its model value.
    if (auto value = layer.presentationValue(property->keyPath, platform::ui::currentMediaTime())) {
      layer.setValueForKeyPath(property->keyPath, *value);
    }
  }
}

}  // namespace

// Blocks still waiting are dropped without being called.
void AnimatedLayersView::setupProperties() {
  completionBlocks.clear();
  layers.clear();
}

void AnimatedLayersView::setUp() {
  setupProperties();
  setupLayers();
}

std::shared_ptr<Layer> AnimatedLayersView::addNamedLayer(const std::string& identifier) {
  auto made = Layer::create();
  made->name = identifier;
  layer()->addSublayer(made);
  // Identifiers must be distinct: a repeated one redirects the map entry, while the earlier layer
  // stays a sublayer.
  layers[identifier] = made;
  return made;
}

bool AnimatedLayersView::includes(const std::optional<std::vector<std::string>>& identifiers,
                                  const std::string& identifier) {
  // No list means all layers, but an empty list means none.
  return !identifiers || std::find(identifiers->begin(), identifiers->end(), identifier) != identifiers->end();
}

std::string AnimatedLayersView::animationKey(const std::string& layerIdentifier,
                                             const std::string& animationIdentifier) {
  std::string capitalised = animationIdentifier;
  // Only an ASCII small letter is raised, whatever the locale: "aLayer" and "showEnergy" give
  // "aLayerShowEnergyAnim".
  if (!capitalised.empty() && capitalised[0] >= 'a' && capitalised[0] <= 'z') capitalised[0] -= 'a' - 'A';
  return layerIdentifier + capitalised + "Anim";
}

std::shared_ptr<AnimationGroup> AnimatedLayersView::groupAnimations(std::vector<std::shared_ptr<Animation>> animations,
                                                                    std::optional<platform::ui::FillMode> fillMode) {
  auto group = AnimationGroup::make();
  double duration = 0;
  for (const auto& member : animations) {
    if (!member) continue;
    if (fillMode) member->fillMode = *fillMode;
    const double repeats = std::max(member->repeatCount, 1.0);
    // Begin 0.2, duration 0.5, two repetitions and reversing give 0.2 + 0.5 x 2 x 2 = 2.2 seconds.
    // A repeat count of 0 still counts as one run.
    duration = std::max(duration, member->beginTime + member->duration * repeats * (member->autoreverses ? 2 : 1));
  }
  group->animations = std::move(animations);
  if (fillMode) {
    group->fillMode = *fillMode;
    // Keeps the group on its layer after the end, so the filled values stay visible until
    // removeAnimationsForAnimationId takes it off.
    group->removedOnCompletion = false;
  }
  group->duration = std::isinf(duration) ? kEndlessGroupDuration : duration;
  return group;
}

void AnimatedLayersView::addCompletionTimer(double seconds, CompletionBlock block) {
  auto timer = platform::ui::BasicAnimation::withKeyPath(kTimerKeyPath);
  timer->duration = seconds;
  timer->delegate = selfAs<AnimatedLayersView>();
  timer->setValueForKey(kAnimationIdKey, animationIdentifier());
  timer->setValueForKey(kNeedEndKey, false);
  layer()->addAnimation(timer, animationIdentifier());
  // The key is the object the layer returns, not `timer`, because animationDidStop looks the
  // stopped animation up by identity. The timer must therefore be added first.
  completionBlocks[layer()->animationForKey(animationIdentifier())] = std::move(block);
}

void AnimatedLayersView::animationDidStop(Animation& animation, bool finished) {
  auto entry = completionBlocks.find(animation.weak_from_this());
  if (entry == completionBlocks.end()) return;
  // Taken out of the map before it runs, so it is called at most once and may itself start another
  // timer.
  CompletionBlock block = std::move(entry->second);
  completionBlocks.erase(entry);
  std::string animationId;
  if (auto id = animation.valueForKey(kAnimationIdKey); id && std::holds_alternative<std::string>(*id)) {
    animationId = std::get<std::string>(*id);
  }
  bool needEnd = false;
  if (auto need = animation.valueForKey(kNeedEndKey); need && std::holds_alternative<bool>(*need)) {
    needEnd = std::get<bool>(*need);
  }
  if ((finished && updateLayerValueForCompletedAnimation) || needEnd) {
    // The values must be kept before the groups go; in the other order there would be no animation
    // left to read key paths from, and the layers would fall back to their old model values.
    updateLayerValuesForAnimationId(animationId);
    removeAnimationsForAnimationId(animationId);
  }
  // Called last, so a block that starts a new animation under the same keys does not have it
  // removed by this completion.
  if (block) block(finished);
}

void AnimatedLayersView::updateLayerValuesForAnimationId(const std::string& identifier) {
  if (identifier != animationIdentifier()) return;
  // The values are what the layers show already: no implicit animation.
  platform::ui::Transaction::begin();
  platform::ui::Transaction::setDisableActions(true);
  for (const std::string& layerId : animatedLayerIdentifiers()) {
    auto found = layers.find(layerId);
    if (found == layers.end()) continue;
    if (auto animation = found->second->animationForKey(animationKey(layerId, identifier))) {
      keepPresentedValues(*animation, *found->second);
    }
  }
  platform::ui::Transaction::commit();
}

void AnimatedLayersView::removeAnimationsForAnimationId(const std::string& identifier) {
  if (identifier != animationIdentifier()) return;
  for (const std::string& layerId : animatedLayerIdentifiers()) {
    auto found = layers.find(layerId);
    if (found != layers.end()) found->second->removeAnimationForKey(animationKey(layerId, identifier));
  }
}

void AnimatedLayersView::removeAllAnimations() {
  for (const auto& [identifier, sublayer] : layers) sublayer->removeAllAnimations();
}

}  // namespace energy
