#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "energy/AnimatedLayersView.h"

// The card of the energy exchange: one layer "aLayer" with the image
// "status_pop_changesuccess" (270 x 360 points), which drops from above the
// screen into its middle with a small swing ("showEnergyAnimation", 0.44 s),
// and stays there. Its frame derives from the main screen only. With a
// completion block a 0.8 s timer calls it; the card's resting place then
// becomes its model value. Main thread only.
class TLShowEnergyView : public energy::AnimatedLayersView {
 public:
  UI_VIEW_CLASS(TLShowEnergyView, platform::ui::View)
  static constexpr const char* kCardLayer = "aLayer";
  static constexpr const char* kAnimationId = "showEnergyAnimation";
  static constexpr const char* kCardImage = "status_pop_changesuccess";
  static constexpr double kDropSeconds = 0.44;
  static constexpr double kCompletionSeconds = 0.8;

  explicit TLShowEnergyView(const platform::ui::Rect& frame) : AnimatedLayersView(frame) {}
  static std::shared_ptr<TLShowEnergyView> create(const platform::ui::Rect& frame = {});

  void setupProperties() override;
  void setupLayers() override;
  void resetLayerPropertiesForLayerIdentifiers(const std::optional<std::vector<std::string>>& identifiers) override;
  void setupLayerFrames() override;

  void addShowEnergyAnimationAnimation() { addShowEnergyAnimationAnimationCompletionBlock(nullptr); }
  // Without a block, no timer: nothing is called and the card rests by the
  // group's forwards fill.
  void addShowEnergyAnimationAnimationCompletionBlock(CompletionBlock block);

 protected:
  std::string animationIdentifier() const override { return kAnimationId; }
  std::vector<std::string> animatedLayerIdentifiers() const override { return {kCardLayer}; }
};
