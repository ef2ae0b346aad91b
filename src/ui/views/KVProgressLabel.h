#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"

// A label showing a whole number that counts to a new number on a display
// link: linearly from the current value over `animationDuration`, the shown
// number never passing the end (never above it counting up, never below it
// counting down when isReverse is set). A duration that is not positive
// ends a change at the first frame. Main thread.
class KVProgressLabel : public platform::ui::Label {
 public:
  UI_VIEW_CLASS(KVProgressLabel, Label)
  explicit KVProgressLabel(const platform::ui::Rect& frame = {}) : Label(frame) {}
  static std::shared_ptr<KVProgressLabel> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVProgressLabel>(frame);
  }

  bool isReverse() const { return isReverse_; }
  void setIsReverse(bool reverse) { isReverse_ = reverse; }
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  int64_t progress() const { return progress_; }
  void setProgressAnimated(int64_t progress, bool animated);
  bool isAnimatingChange() const { return displayLink_ != nullptr; }

 private:
  void animateProgress(platform::ui::DisplayLink& link);
  void stopDisplayLink();
  void show();

  bool isReverse_ = false;
  double animationDuration_ = 0;
  int64_t progress_ = 0;
  double animationFromValue_ = 0;
  double animationToValue_ = 0;
  double animationStartTime_ = 0;
  std::shared_ptr<platform::ui::DisplayLink> displayLink_;
};
