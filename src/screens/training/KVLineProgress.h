#pragma once

#include <memory>

#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

namespace platform {
class DispatchTimerSource;
}

// The workout's progress bar: a straight track across the screen's long
// side (the landscape screen's width) under a progress stroke whose end
// moves, both `progressWidth` points from the top at half that width. A
// value set with animation moves the stroke's end from the old value to the
// new one in 1 s ("strokeEndAnimation"); without, it is replaced at once.
// The timed fill adds 0.1 / totalTime to the stroke's end every 0.1 s from a
// timer source of the global pool, each step made on the main queue, and
// stops (for good) once the end is full; a pause suspends it. Main thread,
// but for the timed fill's ticks.
class KVLineProgress : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVLineProgress, View)
  using Color = platform::ui::Color;
  static constexpr const char* kAnimationKey = "strokeEndAnimation";
  static constexpr double kFillInterval = 0.1;

  explicit KVLineProgress(const platform::ui::Rect& frame = {});
  ~KVLineProgress() override;
  static std::shared_ptr<KVLineProgress> create(const platform::ui::Rect& frame = {}) {
    return std::make_shared<KVLineProgress>(frame);
  }

  double progress() const { return progress_; }
  void setProgressAnimated(double progress, bool animated);
  const Color& trackColor() const { return trackColor_; }
  void setTrackColor(const Color& color);
  const Color& progressColor() const { return progressColor_; }
  void setProgressColor(const Color& color);
  double trackWidth() const { return trackWidth_; }
  void setTrackWidth(double width);
  double progressWidth() const { return progressWidth_; }
  void setProgressWidth(double width);
  double totalTime() const { return totalTime_; }
  void setTotalTime(double seconds) { totalTime_ = seconds; }

  void startAnimation();
  void stopAnimation();
  void pauseAnimation();

  const std::shared_ptr<platform::ui::ShapeLayer>& lineTrackLayer() const { return lineTrackLayer_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& lineProgressLayer() const { return lineProgressLayer_; }

 private:
  // On the main queue.
  void fillStep();

  std::shared_ptr<platform::ui::ShapeLayer> lineTrackLayer_ = platform::ui::ShapeLayer::create();
  std::shared_ptr<platform::ui::ShapeLayer> lineProgressLayer_ = platform::ui::ShapeLayer::create();
  Color trackColor_;
  Color progressColor_;
  double trackWidth_ = 5;
  double progressWidth_ = 5;
  double progress_ = 0;
  double totalTime_ = 0;
  bool filling_ = false;  // the source is resumed
  std::shared_ptr<platform::DispatchTimerSource> timer_;
};
