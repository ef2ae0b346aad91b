#pragma once

#include <memory>

#include "platform/graphics/Path.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ShapeLayer.h"
#include "platform/ui/View.h"

class KVPathAnimationView;

// Told when the check mark's stroke animation ends.
class KVPathAnimationViewDelegate {
 public:
  virtual ~KVPathAnimationViewDelegate() = default;
  virtual void pathAnimationViewAnimationDidStopFinished(KVPathAnimationView& view, platform::ui::Animation& animation,
                                                         bool finished) = 0;
};

// The check mark of a successful synchronisation, stroked 1 point wide in
// white over 0.382 s. The mark is computed from the bounds at creation (a
// 48 × 48 design grid scaled to the width), so the view is made with its
// final frame. Its layer strokes whatever path it is given; the ring gives it
// bezierPath for each success and empties it after. Main thread.
class KVPathAnimationView : public platform::ui::View, public platform::ui::AnimationDelegate {
 public:
  UI_VIEW_CLASS(KVPathAnimationView, View)
  using Rect = platform::ui::Rect;

  static constexpr const char* kStrokeAnimationKey = "strokeAnimation";
  // 0.382 as the single-precision value the design carries.
  static constexpr double kAnimationDuration = 0.38200002908706665;
  static constexpr double kDesignGrid = 48;

  // init, initWithFrame and initWithCoder: use create(), which also adds the
  // path layer.
  explicit KVPathAnimationView(const Rect& frame = {});
  static std::shared_ptr<KVPathAnimationView> create(const Rect& frame = {});

  double animationDuration() const { return animationDuration_; }
  const platform::ui::Color& pathStrokeColor() const { return pathStrokeColor_; }
  const std::shared_ptr<platform::ui::ShapeLayer>& pathLayer() const { return pathLayer_; }
  const platform::graphics::Path& bezierPath() const { return bezierPath_; }
  std::shared_ptr<KVPathAnimationViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KVPathAnimationViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Strokes the path layer from nothing to whole (strokeEnd 0 to 1), once,
  // keeping the end; replaces an earlier stroke.
  void startAnimation();

  void animationDidStop(platform::ui::Animation& animation, bool finished) override;

 private:
  double animationDuration_ = kAnimationDuration;
  platform::ui::Color pathStrokeColor_ = platform::ui::Color::white();
  std::shared_ptr<platform::ui::ShapeLayer> pathLayer_;
  platform::graphics::Path bezierPath_;
  std::weak_ptr<KVPathAnimationViewDelegate> delegate_;
};
