#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "energy/AnimatedLayersView.h"

// The twinkling stars of the energy exchange: 13 layers with the image
// "status_pop_changesuccess_white_star", placed by fractions of the view's
// bounds (they follow its size), invisible until animated. The animation
// "sparklingAnimation" gives each star a group of a uniform scale and an
// opacity, each with its own begin time, repeated without end, so each star
// twinkles with its own period and they drift out of step. No timer, no
// completion. Main thread only.
class KVSparklingView : public energy::AnimatedLayersView {
 public:
  UI_VIEW_CLASS(KVSparklingView, platform::ui::View)
  static constexpr const char* kAnimationId = "sparklingAnimation";
  static constexpr const char* kStarImage = "status_pop_changesuccess_white_star";

  explicit KVSparklingView(const platform::ui::Rect& frame) : AnimatedLayersView(frame) {}
  static std::shared_ptr<KVSparklingView> create(const platform::ui::Rect& frame = {});
  // The stars' identifiers in the order their layers are made.
  static std::vector<std::string> starIdentifiers();

  void setupLayers() override;
  void resetLayerPropertiesForLayerIdentifiers(const std::optional<std::vector<std::string>>& identifiers) override;
  void setupLayerFrames() override;

  void addSparklingAnimationAnimation();

 protected:
  std::string animationIdentifier() const override { return kAnimationId; }
  std::vector<std::string> animatedLayerIdentifiers() const override { return starIdentifiers(); }
};
