#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/DisplayLink.h"
#include "platform/ui/View.h"

// The progress HUD's own spinner: two opposite arcs that grow from 10 to 160
// degrees and shrink back while moving forward, redrawn every tenth screen
// frame, while the whole view turns once a second as a layer animation (so
// the redraw runs at a sixth of the display rate). Clear background.
// Main thread.
class ZRActivityIndicatorGradientCircleView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(ZRActivityIndicatorGradientCircleView, View)
  using Color = platform::ui::Color;
  using Rect = platform::ui::Rect;

  static constexpr const char* kRotationAnimationKey = "rotationAnimation";
  static constexpr int kFrameInterval = 10;
  static constexpr int32_t kStepDegrees = 30;
  static constexpr int32_t kLongestArc = 160;
  static constexpr int32_t kShortestArc = 10;

  explicit ZRActivityIndicatorGradientCircleView(const Rect& frame = {});
  static std::shared_ptr<ZRActivityIndicatorGradientCircleView> create(const Rect& frame = {});
  ~ZRActivityIndicatorGradientCircleView() override;

  bool needRollback = false;
  int32_t rightSicircleStartAngle = 0;  // degrees
  int32_t rightSicircleEndAngle = kShortestArc;
  bool animating() const { return animating_; }
  const Color& tintColor() const { return tintColor_; }
  void setTintColor(const Color& color);
  const std::shared_ptr<platform::ui::DisplayLink>& displayLink() const { return displayLink_; }

  // Ignored while animating.
  void startAnimating();
  // Removes every layer animation and the display link.
  void stopAnimating();
  // One display-link step of the arcs, then a redraw.
  void step();

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  bool animating_ = false;
  Color tintColor_ = Color::white();
  std::shared_ptr<platform::ui::DisplayLink> displayLink_;
};
