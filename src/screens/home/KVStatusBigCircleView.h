#pragma once

#include <memory>

#include "base/Subject.h"
#include "platform/ui/Animation.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

// The big circle behind the home header's goal pages: a thick arc shaded
// from the start to the stop colour of the progress gradient, with a
// shadowed head and a small dark dot at its tip. Changes of progress run at
// 0.35 turns a second (at most 3 s) on a display link, and every value drawn
// is published on realTimeProgressSignal so the page's number can count with
// the arc. A soft wave ring can pulse as a one-time hint. The view is
// square: its height follows its width. Main thread.
class KVStatusBigCircleView : public platform::ui::View, public platform::ui::AnimationDelegate {
 public:
  UI_VIEW_CLASS(KVStatusBigCircleView, View)
  using Rect = platform::ui::Rect;

  static constexpr double kMinimumProgress = static_cast<float>(1.0 / 90);
  static constexpr double kMoveSpeed = 0.35;
  static constexpr double kMaximumDuration = 3;
  static constexpr double kProgressRingWidth = 10;
  static constexpr double kDotRadius = 3.5;
  static constexpr int kGradientArcs = 80;
  static constexpr const char* kWaveAnimationKey = "wave";
  static constexpr double kWaveCycle = 1.5;
  static constexpr int kWaveCycles = 15;

  // init, initWithFrame and initWithCoder: use create(), which also adds the
  // dot's layer.
  explicit KVStatusBigCircleView(const Rect& frame = {});
  static std::shared_ptr<KVStatusBigCircleView> create(const Rect& frame = {});

  // Keeps the origin and width; the height becomes the width.
  void setFrame(const Rect& frame) override;

  // Raised to at least kMinimumProgress (a value that is not finite counts as
  // 0); a value equal to the last target changes nothing. Animated: timed
  // from the last target (even when a change towards it still runs); the
  // observers hear the target at once, then each frame's value, then the
  // target again. Not animated: a running change stops, the value is set.
  void setProgressAnimated(double progress, bool animated);
  double progress() const { return progress_; }
  double realTimeProgress() const { return realTimeProgress_; }
  // Every assignment of realTimeProgress, on the main thread.
  base::Signal<double> realTimeProgressSignal() const { return realTimeProgressSubject_; }
  double animationDuration() const { return animationDuration_; }
  bool isAnimatingChange() const { return displayLink_ != nullptr; }

  // The rings of the wave grow by a fifth and fade out, once every 1.5 s,
  // 15 times; a second start while it runs does nothing.
  void startWaveAnimation();
  // Removes the wave and hides its layer.
  void endWaveAnimation();

  double beginR() const { return beginR_; }
  double beginG() const { return beginG_; }
  double beginB() const { return beginB_; }
  double endR() const { return endR_; }
  double endG() const { return endG_; }
  double endB() const { return endB_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& trackPointLayer() const { return trackPointLayer_; }
  // Null until the first wave.
  const std::shared_ptr<platform::ui::ShapeLayer>& waveLayer() const { return waveLayer_; }

  void animationDidStart(platform::ui::Animation& animation) override;
  void animationDidStop(platform::ui::Animation& animation, bool finished) override;

 protected:
  void layoutSubviews() override;
  void drawRect(platform::graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  void setRealTimeProgress(double value);
  void frameFired(platform::ui::DisplayLink& link);
  void stopDisplayLink();

  double beginR_, beginG_, beginB_;
  double endR_, endG_, endB_;
  double realTimeProgress_ = 0;
  double progress_ = 0;
  double animationDuration_ = static_cast<float>(0.3);
  double animationFromValue_ = 0;
  double animationToValue_ = 0;
  double animationStartTime_ = 0;
  std::shared_ptr<platform::ui::DisplayLink> displayLink_;
  std::shared_ptr<platform::ui::ShapeLayer> trackPointLayer_;
  std::shared_ptr<platform::ui::ShapeLayer> waveLayer_;
  base::Subject<double> realTimeProgressSubject_;
};

// The faint track under the big circle: a full white ring at alpha 0.05,
// 10 points wide, inside the view's bounds. Main thread.
class KVStatusBigCircleBackground : public platform::ui::View {
 public:
  UI_VIEW_CLASS(KVStatusBigCircleBackground, View)
  using Rect = platform::ui::Rect;
  static constexpr double kRingWidth = 10;

  explicit KVStatusBigCircleBackground(const Rect& frame = {});
  // Use create(), which also adds the ring's layer.
  static std::shared_ptr<KVStatusBigCircleBackground> create(const Rect& frame = {});

  const std::shared_ptr<platform::ui::ShapeLayer>& backgroundLayer() const { return backgroundLayer_; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  std::shared_ptr<platform::ui::ShapeLayer> backgroundLayer_;
};
