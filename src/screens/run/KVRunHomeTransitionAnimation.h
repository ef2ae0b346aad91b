#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {
class Layer;
class View;
}  // namespace platform::ui

// The circle animations of the run home's presentation and dismissal, and
// the two fades of its entrance. Each circle animation is a group whose
// delegate is this object; the group holds it until it stops, and the
// completion runs then, finished or interrupted. Main thread only.
class KVRunHomeTransitionAnimation : public platform::ui::AnimationDelegate,
                                     public std::enable_shared_from_this<KVRunHomeTransitionAnimation> {
 public:
  static constexpr const char* kEnlargeKey = "path-alpha-appera-layer";
  static constexpr const char* kShrinkKey = "path-alpha-dismiss-layer";
  static constexpr const char* kEnlargeLayerKey = "circleLayerWithEnlargeAnimation";

  static std::shared_ptr<KVRunHomeTransitionAnimation> create() {
    return std::make_shared<KVRunHomeTransitionAnimation>();
  }

  // The small frame grown by the distance from its centre to the view's far
  // corner on every side: an oval in it covers the whole view.
  static platform::ui::Rect coveringFrame(const platform::ui::Size& view, const platform::ui::Rect& small);

  // An orange layer over `view`, cut to an oval that grows from `startFrame`
  // to the covering frame over `duration`, then fades to 0.1 over half of
  // it; the layer goes when the group (1.5 x duration) stops.
  void circleLayerEnlargeAnimationFromViewWithStartFrameColorDurationCompletion(platform::ui::View& view,
                                                                                const platform::ui::Rect& startFrame,
                                                                                const platform::ui::Color& color,
                                                                                double duration,
                                                                                std::function<void()> completion);
  // `view` cut to an oval that shrinks from the covering frame into
  // `toFrame` over `duration`, fading to 0.1 over its second half.
  void circleLayerShrinkAnimationWithViewToFrameDurationCompletion(platform::ui::View& view,
                                                                   const platform::ui::Rect& toFrame, double duration,
                                                                   std::function<void()> completion);
  void animationDidStop(platform::ui::Animation& animation, bool finished) override;

  // Opacity 0 to 1 under "opacity"; the second also rises 20 points under
  // "position.y" (kept after it ends).
  static void fadeInAnimationWithViewDuration(platform::ui::View& view, double duration);
  static void fadeInAndMoveUpWithViewDuration(platform::ui::View& view, double duration);

  std::function<void()> completionBlock;

 private:
  // Cuts `layer` to an oval that moves from `from` to `to` over `duration`
  // and fades to 0.1 over half of it from `fadeBegin`, in a group of `length`
  // under `key` that keeps its last frame and tells this object when it stops.
  void cutToMovingOval(platform::ui::Layer& layer, const platform::ui::Rect& from, const platform::ui::Rect& to,
                       double duration, double fadeBegin, double length, const char* key);

  // The orange layer of an enlarge animation, stored with its group under
  // kEnlargeLayerKey (a stored value cannot hold a layer here).
  std::shared_ptr<platform::ui::Layer> enlargedLayer_;
};
