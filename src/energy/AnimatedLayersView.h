#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

namespace energy {

// The pattern both pictures of the energy exchange follow, drawn entirely
// with layer animations: named sublayers of the view's layer, initial
// properties per layer, frames recomputed whenever the view's size changes,
// one operation that adds each animation, and completion blocks called
// through a timer animation of which the view is the delegate.
//
// Each layer's animations form one group under the key "<layer id><Animation
// id>Anim" ("aLayerShowEnergyAnimationAnim"). A timer animation on the key
// path "completionAnim", which changes nothing, carries "animId" and
// "needEndAnim"; when it stops, its block runs with the finished flag, after
// the layers' presented values have become their model values and their
// animations have gone, when it finished and updateLayerValueForCompletedAnimation
// is set (or "needEndAnim" says so). A timer that stops early (the view left
// the window) calls its block with false.
//
// Made through the members' create(), which sets the view up once it is
// shared. Main thread only.
class AnimatedLayersView : public platform::ui::View, public platform::ui::AnimationDelegate {
 public:
  using CompletionBlock = std::function<void(bool finished)>;

  bool updateLayerValueForCompletedAnimation = false;
  std::map<std::string, std::shared_ptr<platform::ui::Layer>> layers;
  // Running timer animations and their blocks: keys held weakly, compared by identity.
  std::map<std::weak_ptr<platform::ui::Animation>, CompletionBlock, std::owner_less<>> completionBlocks;

  virtual void setupProperties();
  // Creates the layers in order, as sublayers under their identifiers, then
  // their initial properties and frames.
  virtual void setupLayers() = 0;
  // The initial properties of the named layers (none: all), with implicit
  // animations off.
  virtual void resetLayerPropertiesForLayerIdentifiers(const std::optional<std::vector<std::string>>& identifiers) = 0;
  // Every layer's frame, with implicit animations off.
  virtual void setupLayerFrames() = 0;

  void animationDidStop(platform::ui::Animation& animation, bool finished) override;
  // Only the view's own animation identifier: the presented values of that
  // animation's key paths become the layers' model values (groups included).
  void updateLayerValuesForAnimationId(const std::string& identifier);
  // Only the view's own animation identifier: removes each layer's group.
  void removeAnimationsForAnimationId(const std::string& identifier);
  void removeAllAnimations();

  // One layer's group: its members; with a fill mode the members and the
  // group get it and the group stays after its end. Its duration is the
  // longest member's begin time + duration x repetitions (at least 1) x 2
  // when it reverses, or 1,000 s when that is endless.
  static std::shared_ptr<platform::ui::AnimationGroup> groupAnimations(
      std::vector<std::shared_ptr<platform::ui::Animation>> animations, std::optional<platform::ui::FillMode> fillMode);
  static std::string animationKey(const std::string& layerIdentifier, const std::string& animationIdentifier);

  static constexpr const char* kTimerKeyPath = "completionAnim";
  static constexpr const char* kAnimationIdKey = "animId";
  static constexpr const char* kNeedEndKey = "needEndAnim";
  static constexpr double kEndlessGroupDuration = 1000;

 protected:
  explicit AnimatedLayersView(const platform::ui::Rect& frame) : View(frame) {}
  // The view's own animation and the layers it animates.
  virtual std::string animationIdentifier() const = 0;
  virtual std::vector<std::string> animatedLayerIdentifiers() const = 0;

  // setupProperties, then setupLayers.
  void setUp();
  // A sublayer named and kept under `identifier`.
  std::shared_ptr<platform::ui::Layer> addNamedLayer(const std::string& identifier);
  // Adds the timer of `seconds` under the view's animation identifier and
  // keeps `block` for it.
  void addCompletionTimer(double seconds, CompletionBlock block);
  void frameDidChange() override { setupLayerFrames(); }
  static bool includes(const std::optional<std::vector<std::string>>& identifiers, const std::string& identifier);
};

}  // namespace energy
