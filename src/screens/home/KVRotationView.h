#pragma once

#include <functional>
#include <memory>

#include "platform/ui/DisplayLink.h"
#include "platform/ui/Label.h"
#include "screens/home/KVPathAnimationView.h"
#include "screens/home/KVRotationViewHost.h"
#include "ui/hud/KVRotationHUDRing.h"

// The small white ring of the home header's pull-to-sync: it grows with the
// pull, spins while a band synchronisation runs, shows the percentage the
// band reports, and ends with a full ring, a stroked check mark and a fade
// (success) or by shrinking away (failure). Angles are radians clockwise
// from twelve o'clock. Every assignment of radius sets the ring's alpha and,
// through the host, fades the step page's title against it.
//
// Timers run on the main loop every 0.02 s (the fill every 0.01 s): the
// rotation timer is parked while idle and resumed at once, ticking first in
// the same turn of the main loop. It also serves the rotation HUD as its
// ring. Main thread.
class KVRotationView : public KVRotationHUDRing, public KVPathAnimationViewDelegate {
 public:
  UI_VIEW_CLASS(KVRotationView, KVRotationHUDRing)
  using Completion = std::function<void()>;
  using Rect = platform::ui::Rect;

  enum Status : unsigned { kIdle = 0, kClosing = 1, kFinishing = 2, kSpinning = 3, kProgress = 4 };
  // 20.48 as the single-precision value the design carries.
  static constexpr double kDesignHeight = 20.480000495910645;
  static constexpr double kTick = 0.02;
  static constexpr double kFillTick = 0.01;
  // The longest arc.
  static constexpr double kLongestArc = 2.541592653589793;
  static constexpr double kStubArc = 0.3;
  // Ticks at 0.13 rad after each turn-around of the spin.
  static constexpr int kSlowStartTicks = 10;
  static constexpr int kFadeTicks = 35;
  static constexpr double kFadeOutDuration = 0.5;

  // init, initWithFrame and initWithCoder: use create().
  explicit KVRotationView(const Rect& frame = {});
  static std::shared_ptr<KVRotationView> create(const Rect& frame = {});
  // Invalidates the rotation timer and says so on the console.
  ~KVRotationView() override;

  void setController(std::weak_ptr<KVRotationViewHost> controller) { controller_ = std::move(controller); }
  double syncOffsetY() const { return syncOffsetY_; }
  void setSyncOffsetY(double offset) { syncOffsetY_ = offset; }
  bool isInStatusViewController() const { return isInStatusViewController_; }
  void setIsInStatusViewController(bool inside) { isInStatusViewController_ = inside; }

  // Geometry follows a pull of `distance` points; only a redraw while
  // spinning or showing progress.
  void appearing(double distance);
  void startRotate() override;
  // Percent; a single arc from twelve o'clock, state 4.
  void setProgress(double percent);
  // Parks the rotation timer and glides the arcs to a stop (state 2), then
  // calls `block`.
  void prepareForProgress(bool increasing, Completion block);
  // Fills 0 to 99 % in 1 s whatever `target` is, then calls `block`.
  void animateToProgress(double target, Completion block);
  // Success: check mark and fade-out; failure: shrinks away. `block` runs
  // once at the end.
  void closeWithBlockIsSuccess(Completion block, bool success);

  void pathAnimationViewAnimationDidStopFinished(KVPathAnimationView& view, platform::ui::Animation& animation,
                                                 bool finished) override;

  unsigned rotationStatus() const { return rotationStatus_; }
  bool increasing() const { return increasing_; }
  bool ended() const { return ended_; }
  double rotationViewHeight() const override { return rotationViewHeight_; }
  double maxRadius() const { return maxRadius_; }
  double radius() const { return radius_; }
  double progress() const { return progress_; }
  double startAngle() const { return startAngle_; }
  double endAngle() const override { return endAngle_; }
  void setEndAngle(double radians) override;
  Color strokeColor() const override { return strokeColor_; }
  void setStrokeColor(const Color& color) override;
  // Null until the first successful close.
  const std::shared_ptr<KVPathAnimationView>& pathAnimationView() const { return pathAnimationView_; }
  bool isRotationTimerRunning() const { return rotationTimer_ != nullptr; }

 protected:
  void drawRect(platform::graphics::GraphicsContext& context, const Rect& rect) override;

 private:
  void setRadius(double radius);
  void redraw() { setNeedsDisplay(); }
  void parkRotationTimer();
  void resumeRotationTimerAtOnce();
  void rotationTick();
  void spinTick();
  void finishingTick();
  void fillTick();
  void runClosedBlock();
  // The host's ring alpha, 1 without a host.
  double hostRotationViewAlpha() const;
  std::shared_ptr<platform::ui::Label> stepTitle() const;

  bool isInStatusViewController_ = false;
  bool increasing_ = false;
  bool ended_ = false;
  unsigned rotationStatus_ = kIdle;
  double syncOffsetY_ = 0;
  double rotationViewHeight_;
  double maxRadius_;
  std::weak_ptr<KVRotationViewHost> controller_;
  Color strokeColor_ = Color::white();
  double progress_ = 0;
  double startAngle_ = 0;
  double endAngle_ = 0;
  double radius_ = 0;
  int slowStart_ = 0;
  int fadeTicks_ = 0;
  std::shared_ptr<platform::ui::Timer> rotationTimer_;
  std::shared_ptr<platform::ui::Timer> finishingTimer_;
  std::shared_ptr<platform::ui::Timer> fillTimer_;
  int fillPercent_ = 0;
  Completion finishingBlock_;
  Completion fillBlock_;
  Completion closedBlock_;
  std::shared_ptr<KVPathAnimationView> pathAnimationView_;
};
