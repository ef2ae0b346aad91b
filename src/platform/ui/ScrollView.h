#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/LayerActivity.h"
#include "platform/ui/View.h"

namespace platform::ui {

class PanGestureRecognizer;
class ScrollView;

// What a scroll view tells its delegate. Operations that answer something
// return an optional: the default std::nullopt means "not implemented", which
// differs from an answer of none (a null view).
//
// Order of the events:
//   drag:          willBeginDragging, didScroll per move, willEndDragging
//                  (velocity, target the delegate may change),
//                  didEndDragging(decelerate)
//   deceleration:  willBeginDecelerating, didScroll per step, didEndDecelerating
//   animated move: didScroll per step, didEndScrollingAnimation once the move
//                  is over
//   zoom:          willBeginZooming(view), didZoom per step,
//                  didEndZooming(view, scale)
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillBeginDragging(ScrollView& /*scrollView*/) {}
  virtual void scrollViewWillEndDraggingWithVelocityTargetContentOffset(ScrollView& /*scrollView*/,
                                                                        const Point& /*velocity*/,
                                                                        Point& /*targetContentOffset*/) {}
  virtual void scrollViewDidEndDraggingWillDecelerate(ScrollView& /*scrollView*/, bool /*decelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView& /*scrollView*/) {}
  virtual std::optional<std::shared_ptr<View>> viewForZoomingInScrollView(ScrollView& /*scrollView*/) {
    return std::nullopt;
  }
  virtual void scrollViewWillBeginZooming(ScrollView& /*scrollView*/, View* /*view*/) {}
  virtual void scrollViewDidZoom(ScrollView& /*scrollView*/) {}
  virtual void scrollViewDidEndZoomingWithViewAtScale(ScrollView& /*scrollView*/, View* /*view*/, double /*scale*/) {}
};

// A view that shows a part of a larger content: the content offset is the
// content point at the view's top-left corner, and the bounds' origin.
//
// Every change of the offset (calls, drags, deceleration, paging, scrolling
// to a row) goes through the virtual setContentOffset, so a subclass that
// refuses some offsets refuses them on every road.
//
// Dragging: a pan recogniser of the view's own moves the content with the
// finger; beyond the scrollable range the content follows at half the
// distance when it bounces and stops at the edge when not. A view that
// scrolls along one axis only takes no drag that starts mostly along the
// other (the recogniser fails), so nested views of crossed directions each
// take their own drags. There is no
// physics: when the finger lifts, the content decelerates only to where the
// test said (setNextDecelerationTarget), to the nearest page when paging, or
// back into range after a bounce; that glide runs in steps on the clock.
// Main thread only.
class ScrollView : public View {
 public:
  UI_VIEW_CLASS(ScrollView, View)
  // Length of a deceleration or an animated move, and of a deceleration's step.
  static constexpr double kGlideDuration = 0.3;
  static constexpr double kGlideStep = 1.0 / 60;

  explicit ScrollView(const Rect& frame = {});
  ~ScrollView() override;
  static std::shared_ptr<ScrollView> create(const Rect& frame = {}) { return std::make_shared<ScrollView>(frame); }

  std::weak_ptr<ScrollViewDelegate> delegate;

  const Size& contentSize() const { return contentSize_; }
  void setContentSize(const Size& size) { contentSize_ = size; }
  Point contentOffset() const { return bounds().origin; }
  // Sets the offset as given (nothing clamps it, as on the platform) and
  // tells the delegate when it changed. Any call ends a glide (a deceleration
  // or an animated move) where it is, with no end event: setting the offset
  // it has is how a screen stops the content. An animated change moves the
  // offset on the clock over kGlideDuration, step by step through this
  // setter (not animated) on an ease-in-ease-out curve, each step telling
  // didScroll, and then tells didEndScrollingAnimation. An offset that is not
  // finite is refused with a console line.
  virtual void setContentOffset(const Point& offset, bool animated);
  void setContentOffset(const Point& offset) { setContentOffset(offset, false); }
  // Whether the last change of the offset asked in code (not a glide's
  // step) was to be animated.
  bool lastOffsetChangeAnimated() const { return lastOffsetChangeAnimated_; }
  // Whether an animated change of the offset is under way.
  bool isMovingAnimated() const { return movingAnimated_; }
  // Scrolls just enough to show `rect` (content coordinates), its top-left
  // corner first when it is larger than the view, within the scrollable
  // range; nothing when it shows already.
  void scrollRectToVisible(const Rect& rect, bool animated);
  // Hears every change of the offset after the delegate (observers of the view).
  void addContentOffsetObserver(std::function<void(ScrollView&)> observer);

  const EdgeInsets& contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& inset) { contentInset_ = inset; }
  // The offsets the content may rest at: from -inset to size + inset - bounds.
  Point minimumContentOffset() const;
  Point maximumContentOffset() const;

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical = false;
  bool alwaysBounceHorizontal = false;
  // Whether a drag moves the content along that axis: the content (with its
  // insets) is larger than the bounds there, or the view always bounces.
  bool scrollsHorizontally() const;
  bool scrollsVertically() const;
  // Kept for the screens that set them; the renderer draws no indicators.
  bool showsVerticalScrollIndicator = true;
  bool showsHorizontalScrollIndicator = true;
  EdgeInsets scrollIndicatorInsets;

  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  // Where the next drag's deceleration ends (before paging and the range
  // cut it); none: the drag does not decelerate except to page or bounce back.
  void setNextDecelerationTarget(std::optional<Point> target) { nextDecelerationTarget_ = target; }
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }

  // Zoom: the delegate's view for zooming is scaled; the content size
  // follows its scaled bounds. Scales are cut to the range.
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale, bool animated = false);
  double minimumZoomScale() const { return minimumZoomScale_; }
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMinimumZoomScale(double scale);
  void setMaximumZoomScale(double scale);
  bool bouncesZoom = true;
  bool isZooming() const { return zooming_; }
  // A pinch by the user to `scale` in `steps`: when bouncesZoom lets it, the
  // pinch may pass the range and springs back to it before it ends. Nothing
  // happens without a view to zoom or with a range of one scale.
  void pinchToScale(double scale, int steps = 4);

  // Stops a deceleration or an animated move where it is (no end event
  // follows).
  void stopGlide();

 protected:
  void didMoveToWindow() override;
  // After the offset changed (before the delegate hears it).
  virtual void contentOffsetDidChange() {}

 private:
  class Pan;
  void installPan();
  void handlePan();
  Point clampedOffset(const Point& offset) const;
  Point pagedOffset(const Point& offset, const Point& velocity) const;
  std::shared_ptr<View> viewForZooming();
  void applyZoom(double scale);
  void decelerate(const Point& to);
  void glide(const Point& to, bool animatedMove);
  std::shared_ptr<ScrollViewDelegate> liveDelegate() const { return delegate.lock(); }

  Size contentSize_;
  EdgeInsets contentInset_;
  bool lastOffsetChangeAnimated_ = false;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool zooming_ = false;
  bool movingAnimated_ = false;
  bool stepping_ = false;  // a glide's step is setting the offset
  double zoomScale_ = 1;
  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  std::optional<Point> nextDecelerationTarget_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  Point dragStartOffset_;
  Point velocity_;
  Point lastPanTranslation_;
  double lastPanTime_ = 0;
  uint64_t glide_ = 0;
  std::unique_ptr<Motion> gliding_;  // while a glide runs
  std::vector<std::function<void(ScrollView&)>> offsetObservers_;
};

}  // namespace platform::ui
