#pragma once

#include <memory>
#include <vector>

#include "platform/ui/DisplayLink.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

// A progress ring: a three-colour linear gradient drawn along an arc from
// the top, clockwise, over a faint track ring; an animated change runs
// linearly over one second on a display link (redrawing each frame), and
// the indeterminate mode turns a 0.618 arc once every 3.82 s as a layer
// animation (no redraw). The view is square: its height follows its width.
// Main thread.
class KVMDCircularProgressView : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVMDCircularProgressView, View)
  using Color = platform::ui::Color;
  using Point = platform::ui::Point;
  using Rect = platform::ui::Rect;

  static constexpr const char* kIndeterminateAnimationKey = "indeterminateAnimation";
  static constexpr double kIndeterminateProgress = 0.618;
  static constexpr double kTurnDuration = 3.82;

  // Use create(), which also adds the three layers.
  explicit KVMDCircularProgressView(const Rect& frame = {});
  static std::shared_ptr<KVMDCircularProgressView> create(const Rect& frame = {});

  // Keeps the origin and width; the height becomes the width.
  void setFrame(const Rect& frame) override;

  const std::vector<Color>& progressGradientColors() const { return progressGradientColors_; }
  // Copied; redraws only when the content differs.
  void setProgressGradientColors(std::vector<Color> colors);
  // In a 60-point square scaled to the view.
  const std::vector<Point>& progressGradientPoints() const { return progressGradientPoints_; }
  void setProgressGradientPoints(std::vector<Point> points);
  const Color& trackTintColor() const { return trackTintColor_; }
  void setTrackTintColor(const Color& color);
  // Recomputed by every change of progress (at least 1 s).
  double animationDuration() const { return animationDuration_; }
  void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
  double progress() const { return progress_; }
  double backgroundRingWidth() const { return backgroundRingWidth_; }
  void setBackgroundRingWidth(double width);
  double progressRingWidth() const { return progressRingWidth_; }
  void setProgressRingWidth(double width);
  bool roundedCorners() const { return roundedCorners_; }
  void setRoundedCorners(bool rounded);
  bool indeterminate() const { return indeterminate_; }
  void setIndeterminate(bool indeterminate);
  bool showTrackPoint() const { return showTrackPoint_; }
  void setShowTrackPoint(bool show);

  void setProgressAnimated(double progress, bool animated);

  const std::shared_ptr<platform::ui::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& shadowLayer() const { return shadowLayer_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& trackPointLayer() const { return trackPointLayer_; }
  bool isAnimatingChange() const { return displayLink_ != nullptr; }
  // The progress arc's outline at the current progress, in bounds coordinates.
  platform::graphics::Path progressArc() const;

 protected:
  void layoutSubviews() override;
  void drawRect(platform::graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  void animateProgress(platform::ui::DisplayLink& link);
  void stopDisplayLink();

  std::vector<Color> progressGradientColors_;
  std::vector<Point> progressGradientPoints_{{30, 0}, {0, 30}};
  Color trackTintColor_ = Color::white().withAlpha(0.05);
  double animationDuration_ = 0.3;
  double progress_ = 0;
  double backgroundRingWidth_ = 10;
  double progressRingWidth_ = 10;
  bool roundedCorners_ = true;
  bool indeterminate_ = false;
  bool showTrackPoint_ = false;
  double animationFromValue_ = 0;
  double animationToValue_ = 0;
  double animationStartTime_ = 0;
  std::shared_ptr<platform::ui::DisplayLink> displayLink_;
  std::shared_ptr<platform::ui::ShapeLayer> backgroundLayer_;
  std::shared_ptr<platform::ui::ShapeLayer> shadowLayer_;
  std::shared_ptr<platform::ui::ShapeLayer> trackPointLayer_;
};
