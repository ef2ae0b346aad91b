#pragma once

#include <memory>

#include "platform/ui/AnimatedTransitioning.h"

// A navigation push that looks like a modal presentation: the new screen
// rises from just below the screen to fill it in kDuration with the default
// curve; always reported complete.
class KVViewControllerTransitioningPushByPresentStyle : public platform::ui::AnimatedTransitioning {
 public:
  static constexpr double kDuration = 0.25;
  double transitionDuration(const platform::ui::TransitionContext& /*context*/) const override { return kDuration; }
  void animateTransition(const std::shared_ptr<platform::ui::TransitionContext>& context) override;
};

// A navigation pop that looks like a modal dismissal: the screen below is put
// under the leaving one, which slides down off the screen in kDuration;
// reported complete unless cancelled.
class KVViewControllerTransitioningPopByDismissStyle : public platform::ui::AnimatedTransitioning {
 public:
  static constexpr double kDuration = 0.25;
  double transitionDuration(const platform::ui::TransitionContext& /*context*/) const override { return kDuration; }
  void animateTransition(const std::shared_ptr<platform::ui::TransitionContext>& context) override;
};
