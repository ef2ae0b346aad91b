#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"

// A label that counts its own number up from 0 when started: every 0.05 s
// it shows step × target / steps (whole numbers) for steps 0 to
// duration × 20, so the last value is exactly the target. Main thread.
class KVAnimationLabel : public platform::ui::Label {
 public:
  UI_VIEW_CLASS(KVAnimationLabel, Label)
  static constexpr double kTickInterval = 0.05;

  explicit KVAnimationLabel(const platform::ui::Rect& frame = {}) : Label(frame) {}
  static std::shared_ptr<KVAnimationLabel> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVAnimationLabel>(frame);
  }

  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  // Nothing without a text; no steps (a duration under 0.05 s) keeps the text.
  void startAnimation();
  void stopAnimation();
  bool isAnimating() const { return timer_ && timer_->isValid(); }

  // The text's integer value: leading spaces, a sign and digits; anything
  // else gives 0, and a value too large for 64 bits the nearest limit.
  static int64_t integerValue(std::string_view text);

 private:
  void tick(platform::ui::Timer& timer);

  double animationDuration_ = 1;
  std::shared_ptr<platform::ui::Timer> timer_;
  int64_t target_ = 0;
  int64_t steps_ = 0;
  int64_t index_ = 0;
};
