#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {
class DisplayLink;
}

// The weighing dial: the green ring revealed clockwise up to the angle drawn,
// under the dial's frame. Each display frame the drawn angle steps down by
// `speed` towards `endAngle`; a step that would pass it subtracts 0.5 instead
// and pauses, so the dial may rest half a degree short. It pauses as soon as
// the angles are equal or the drawn one is below the end, and never moves
// upwards. The frame timer exists, paused, from creation until stopAnimation.
// Main thread.
class KVScaleCircleView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVScaleCircleView, View)
  static constexpr const char* kGreenImage = "weight_dashboard_green";
  static constexpr const char* kFrameImage = "weight_dashboard_bg";
  static constexpr double kRingInset = 20;
  static constexpr double kRingWidth = 20;
  static constexpr double kArcEnd = 0.8203047484373349;  // 47 degrees

  explicit KVScaleCircleView(const platform::ui::Rect& frame = {});
  static std::shared_ptr<KVScaleCircleView> initWithFrame(const platform::ui::Rect& frame);

  double startAngle = 0;  // degrees, the angle drawn
  double endAngle = 0;    // degrees, the target
  double duration = 0;    // kept for the caller
  double speed = 0;       // degrees per frame

  void startAnimation();
  void pauseAnimation();
  void stopAnimation();
  // One frame's step, then a redraw.
  void displayLinkAction();
  const std::shared_ptr<platform::ui::DisplayLink>& displayLink() const { return displayLink_; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) override;

 private:
  void drawCanvasWithNumber(platform::graphics::GraphicsContext& context, double number);

  std::shared_ptr<platform::ui::DisplayLink> displayLink_;
};
