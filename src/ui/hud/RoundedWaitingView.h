#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/graphics/Path.h"
#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

// The waiting animation of the scale search: a rounded-rectangle track with
// the scale's picture, and two mirrored trails of 40 replicated orange
// strokes seen through a turning mask. Built of named layers whose
// properties and frames come from fixed tables; every property and frame
// change is made with implicit animations off. Main thread.
class RoundedWaitingView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(RoundedWaitingView, View)
  using Rect = platform::ui::Rect;
  using Layer = platform::ui::Layer;
  using Completion = std::function<void(bool finished)>;

  static constexpr const char* kRotation = "rotation";
  static constexpr const char* kImageName = "pair_tizhongcheng_search_loading";

  // Use create(), which builds the layers.
  explicit RoundedWaitingView(const Rect& frame = {}) : View(frame) {}
  static std::shared_ptr<RoundedWaitingView> create(const Rect& frame = {});

  // By name ("backgroundTrack", "imageLayer", "replicatorContainer",
  // "replicator", "roundedRect", "replicatorUpsiteDown",
  // "roundedRectReplicator", "maskLayer").
  const std::map<std::string, std::shared_ptr<Layer>>& layers() const { return layers_; }
  std::shared_ptr<Layer> layerNamed(const std::string& name) const;
  bool updateLayerValueForCompletedAnimation = true;

  // None: every layer.
  void resetLayerPropertiesForLayerIdentifiers(const std::optional<std::set<std::string>>& identifiers);
  void setupLayerFrames();
  static platform::graphics::Path roundedRectPathWithBounds(const Rect& bounds);

  void addRotationAnimation();
  // Only "rotation" does anything.
  void removeAnimationsForAnimationId(const std::string& identifier);
  void updateLayerValuesForAnimationId(const std::string& identifier);
  // Removes every animation of the named layers and takes the container of
  // the trails and the mask out of the view for good.
  void removeAllAnimations();

  // A block to run when `animation` stops (the animation is not kept alive
  // by the table).
  void setCompletionBlock(const std::shared_ptr<platform::ui::Animation>& animation, Completion completion);
  void animationDidStopFinished(platform::ui::Animation& animation, bool finished);

 protected:
  void frameDidChange() override { setupLayerFrames(); }

 private:
  void setupLayers();
  // The four layers of "rotation" with their group keys.
  std::vector<std::pair<std::shared_ptr<Layer>, std::string>> rotationLayers() const;

  std::map<std::string, std::shared_ptr<Layer>> layers_;
  struct Entry {
    std::weak_ptr<platform::ui::Animation> animation;
    Completion completion;
  };
  std::map<const platform::ui::Animation*, Entry> completionBlocks_;
};
