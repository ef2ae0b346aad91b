#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/AnimatedTransitioning.h"
#include "platform/ui/Color.h"

namespace platform::ui {
class View;
}

// The animator the tab bar hands to the presentation (type 0) and the
// dismissal (type 1) of the run home: an orange circle that grows out of
// `rect` over the tab bar's screen with the run home shown after `duration`,
// and the run home cut to a circle that shrinks back into `rect`. Other
// types do nothing. Main thread only.
class KVRunHomeTransitioning : public platform::ui::AnimatedTransitioning,
                               public std::enable_shared_from_this<KVRunHomeTransitioning> {
 public:
  // The system orange the circle grows in.
  static constexpr platform::ui::Color kCircleColor{1, 128 / 255.0, 0, 1};

  KVRunHomeTransitioning(uint64_t type, double duration, const platform::ui::Rect& frame)
      : type(type), duration(duration), rect(frame) {}
  static std::shared_ptr<KVRunHomeTransitioning> transitionWithTypeDurationFrame(uint64_t type, double duration,
                                                                                 const platform::ui::Rect& frame) {
    return std::make_shared<KVRunHomeTransitioning>(type, duration, frame);
  }

  double transitionDuration(const platform::ui::TransitionContext& context) const override;
  void animateTransition(const std::shared_ptr<platform::ui::TransitionContext>& context) override;
  void presentTransition(const std::shared_ptr<platform::ui::TransitionContext>& context);
  void dismissTransition(const std::shared_ptr<platform::ui::TransitionContext>& context);
  static void showView(platform::ui::View& view);

  uint64_t type = 0;
  double duration = 0;
  platform::ui::Rect rect;
};
