/*
 * Scrolls by moving the view's bounds origin, and zooms by scaling a view the delegate names.
 * Moves made in code, by a drag or by a glide all end in setContentOffset(), which tells the
 * delegate and the observers. handlePan() follows the finger and on release picks a target for
 * glide(), which queues timed steps on the main queue. Each step carries the value glide_ had when
 * it was queued and does nothing once that has changed, so raising the counter cancels a glide.
 * stepping_ marks the glide's own calls, which must not stop it.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayerValue.h"

namespace platform::ui {

namespace {

// Starts fast and slows to a stop: at half the time three quarters of the way is done.
double scrollEaseOut(double t) { return 1 - (1 - t) * (1 - t); }

}  // namespace

// A scroll view's pan: a scroll view that moves along one axis only lets a
// finger going mostly along the other pass on to the views around it, so a
// list in a sideways pager scrolls up and down while the pager turns.
class ScrollView::Pan : public PanGestureRecognizer {
 public:
  explicit Pan(std::weak_ptr<ScrollView> scrollView) : scrollView_(std::move(scrollView)) {}
  const char* className() const override { return "ScrollViewPanGestureRecognizer"; }

 protected:
  bool beginsAlong(const Point& translation) const override {
    auto view = scrollView_.lock();
    if (!view) return true;
    const bool canX = view->scrollsHorizontally(), canY = view->scrollsVertically();
    // With both axes or neither scrollable there is no direction to prefer, so any pan may begin.
    if (canX == canY) return true;
    // An exact diagonal counts as vertical. In a list that only scrolls vertically, a translation
    // of (6, -4) is sideways and is refused.
    const bool sideways = std::abs(translation.x) > std::abs(translation.y);
    return canX ? sideways : !sideways;
  }

 private:
  std::weak_ptr<ScrollView> scrollView_;
};

ScrollView::ScrollView(const Rect& frame) : View(frame) {
  // As on the platform, a scroll view shows its content only inside itself.
  setClipsToBounds(true);
}

ScrollView::~ScrollView() = default;

void ScrollView::setContentOffset(const Point& offset, bool animated) {
  if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
    Console::write("ScrollView: refused a content offset that is not finite");
    return;
  }
  // Only the glide's own call is a step; a call the delegate makes while
  // hearing of it is one made in code.
  const bool step = std::exchange(stepping_, false);
  if (!step) {
    lastOffsetChangeAnimated_ = animated;
    // A move set in code ends a glide where it is, with no end event.
    stopGlide();
    if (animated) {
      // Asking for the offset already in place starts no glide, so no end event follows.
      if (offset != contentOffset()) glide(offset, true);
      return;
    }
  }
  const Point before = contentOffset();
  // The offset is not clamped here: a bouncing drag relies on going past the edges, and callers
  // that need the range clamp first.
  setBounds({offset, bounds().size});
  if (before == offset) return;
  contentOffsetDidChange();
  if (auto d = liveDelegate()) d->scrollViewDidScroll(*this);
  for (size_t i = 0; i < offsetObservers_.size(); ++i) offsetObservers_[i](*this);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated) {
  if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width) ||
      !std::isfinite(rect.size.height)) {
    Console::write("ScrollView: refused to scroll to a rectangle that is not finite");
    return;
  }
  const Size size = bounds().size;
  // Moves one axis as little as needed. With offset 100 and length 200, a span of 350 to 400 gives
  // 200, one of 50 to 80 gives 50, and one of 150 to 200 changes nothing. A span longer than the
  // view is aligned to its start.
  const auto axis = [](double offset, double length, double start, double end) {
    if (start < offset || end - start > length) return start;
    if (end > offset + length) return end - length;
    return offset;
  };
  Point offset = contentOffset();
  offset = clampedOffset(
      {axis(offset.x, size.width, rect.minX(), rect.maxX()), axis(offset.y, size.height, rect.minY(), rect.maxY())});
  if (offset != contentOffset()) setContentOffset(offset, animated);
}

void ScrollView::addContentOffsetObserver(std::function<void(ScrollView&)> observer) {
  offsetObservers_.push_back(std::move(observer));
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

Point ScrollView::maximumContentOffset() const {
  const Size size = bounds().size;
  const Point min = minimumContentOffset();
  // Never below the minimum, which std::clamp requires, so content shorter than the view rests at
  // its start. Content 1000 high in a view of 600 with insets 20 and 30 ranges from -20 to 430.
  return {std::max(min.x, contentSize_.width + contentInset_.right - size.width),
          std::max(min.y, contentSize_.height + contentInset_.bottom - size.height)};
}

Point ScrollView::clampedOffset(const Point& offset) const {
  const Point min = minimumContentOffset(), max = maximumContentOffset();
  return {std::clamp(offset.x, min.x, max.x), std::clamp(offset.y, min.y, max.y)};
}

Point ScrollView::pagedOffset(const Point& offset, const Point& velocity) const {
  const Size page = bounds().size;
  auto snap = [](double value, double length, double v, double start) {
    if (length <= 0) return value;
    double index = (value - start) / length;
    // A flick turns the page it points to; a slow release the nearest one.
    index = v > 0 ? std::ceil(index - 1e-9) : v < 0 ? std::floor(index + 1e-9) : std::round(index);
    return start + index * length;
  };
  const Point min = minimumContentOffset();
  // Clamping comes last, so the final stop may fall short of a full page where the content ends.
  return clampedOffset({snap(offset.x, page.width, velocity.x, min.x), snap(offset.y, page.height, velocity.y, min.y)});
}

bool ScrollView::scrollsHorizontally() const {
  return alwaysBounceHorizontal || contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
}

bool ScrollView::scrollsVertically() const {
  return alwaysBounceVertical || contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
}

void ScrollView::setScrollEnabled(bool enabled) {
  // Kept as well as passed on, because the recogniser may not exist yet; installPan() applies it
  // then.
  scrollEnabled_ = enabled;
  if (pan_) pan_->setEnabled(enabled);
}

void ScrollView::didMoveToWindow() {
  View::didMoveToWindow();
  installPan();
}

void ScrollView::installPan() {
  // Made here, not in the constructor: the recogniser holds the view weakly.
  if (pan_ || !window()) return;
  pan_ = std::make_shared<Pan>(weakSelfAs<ScrollView>());
  pan_->setEnabled(scrollEnabled_);
  pan_->cancelsTouchesInView = true;
  pan_->addTarget(weak_from_this(), [this](GestureRecognizer&) { handlePan(); });
  addGestureRecognizer(pan_);
}

void ScrollView::handlePan() {
  const double now = currentMediaTime();
  switch (pan_->state()) {
    case GestureRecognizer::State::began: {
      // The content moves from where the finger is when the pan starts.
      pan_->setTranslation({}, nullptr);
      // A finger put on gliding content catches it: the steps still queued will do nothing, and
      // dragStartOffset_ below is read from content at rest.
      stopGlide();
      decelerating_ = false;
      tracking_ = dragging_ = true;
      dragStartOffset_ = contentOffset();
      velocity_ = {};
      lastPanTranslation_ = {};
      lastPanTime_ = now;
      if (auto d = liveDelegate()) d->scrollViewWillBeginDragging(*this);
      break;
    }
    case GestureRecognizer::State::changed: {
      const Point t = pan_->translationInView(nullptr);
      const bool canX = scrollsHorizontally();
      const bool canY = scrollsVertically();
      // An axis that can't scroll keeps its offset; the other moves against the finger, from the
      // drag's start offset rather than the last event's.
      Point wanted{canX ? dragStartOffset_.x - t.x : contentOffset().x,
                   canY ? dragStartOffset_.y - t.y : contentOffset().y};
      const Point inRange = clampedOffset(wanted);
      if (bounces_) {
        // Past the edge the content follows the finger at half the distance.
        wanted = {inRange.x + (wanted.x - inRange.x) / 2, inRange.y + (wanted.y - inRange.y) / 2};
      } else {
        wanted = inRange;
      }
      const double dt = now - lastPanTime_;
      // The velocity is that of the offset, opposite to the finger: 10 points up in 0.02 s gives
      // +500 points a second. Two events at the same instant keep the previous value, avoiding a
      // division by zero.
      if (dt > 0) velocity_ = {-(t.x - lastPanTranslation_.x) / dt, -(t.y - lastPanTranslation_.y) / dt};
      lastPanTranslation_ = t;
      lastPanTime_ = now;
      setContentOffset(wanted, false);
      break;
    }
    case GestureRecognizer::State::ended:
    case GestureRecognizer::State::cancelled: {
      tracking_ = false;
      // A preset target is used for one release only. Without it the target is the current offset,
      // so with paging off a glide follows only if the content was pulled past an edge, unless the
      // delegate call below alters things.
      Point target = nextDecelerationTarget_.value_or(contentOffset());
      nextDecelerationTarget_.reset();
      target = pagingEnabled_ ? pagedOffset(target, velocity_) : clampedOffset(target);
      if (auto d = liveDelegate())
        d->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*this, velocity_, target);
      // When the content already rests at the target, no deceleration events are sent and the
      // drag's end is the last one.
      const bool willDecelerate = target != contentOffset();
      dragging_ = false;
      if (auto d = liveDelegate()) d->scrollViewDidEndDraggingWillDecelerate(*this, willDecelerate);
      if (willDecelerate) {
        decelerating_ = true;
        if (auto d = liveDelegate()) d->scrollViewWillBeginDecelerating(*this);
        decelerate(target);
      }
      break;
    }
    default:
      break;
  }
}

void ScrollView::decelerate(const Point& to) { glide(to, false); }

void ScrollView::glide(const Point& to, bool animatedMove) {
  // The new id also disables any steps left from an earlier glide.
  const uint64_t id = ++glide_;
  movingAnimated_ = animatedMove;
  gliding_ = std::make_unique<Motion>();
  const Point from = contentOffset();
  const int steps = static_cast<int>(std::lround(kGlideDuration / kGlideStep));
  auto weak = weakSelfAs<ScrollView>();
  for (int i = 1; i <= steps; ++i) {
    // All steps are queued at once, each at its own share of the duration. The weak reference lets
    // the view go away while they wait.
    mainQueue().after(kGlideDuration * i / steps, [weak, id, from, to, i, steps, animatedMove] {
      auto self = weak.lock();
      if (!self || self->glide_ != id) return;
      const double t = static_cast<double>(i) / steps;
      // The last step always covers the full distance, whatever the curve returns at its end.
      const double f = i == steps ? 1 : animatedMove ? TimingFunction::easeInEaseOut().apply(t) : scrollEaseOut(t);
      self->stepping_ = true;
      self->setContentOffset({from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}, false);
      self->stepping_ = false;
      // The delegate may have moved the content or started another glide during the step; then
      // this one is over and must send no end event.
      if (i < steps || self->glide_ != id) return;
      // Cleared before the delegate is told, so that a glide it starts in reply is not wiped out.
      self->gliding_.reset();
      auto d = self->liveDelegate();
      if (animatedMove) {
        self->movingAnimated_ = false;
        if (d) d->scrollViewDidEndScrollingAnimation(*self);
      } else {
        self->decelerating_ = false;
        if (d) d->scrollViewDidEndDecelerating(*self);
      }
    });
  }
}

void ScrollView::stopGlide() {
  // Queued steps can't be taken back, so their id is made stale instead.
  ++glide_;
  gliding_.reset();
  decelerating_ = false;
  movingAnimated_ = false;
}

std::shared_ptr<View> ScrollView::viewForZooming() {
  auto d = liveDelegate();
  if (!d) return nullptr;
  return d->viewForZoomingInScrollView(*this).value_or(nullptr);
}

void ScrollView::setMinimumZoomScale(double scale) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(scale > 0) || !std::isfinite(scale)) return;
  minimumZoomScale_ = scale;
}

void ScrollView::setMaximumZoomScale(double scale) {
  if (!(scale > 0) || !std::isfinite(scale)) return;
  maximumZoomScale_ = scale;
}

void ScrollView::applyZoom(double scale) {
  auto view = viewForZooming();
  if (!view) return;
  zoomScale_ = scale;
  view->setTransform(graphics::AffineTransform::scaling(scale, scale));
  // The bounds size is free of the transform, so repeated zooms don't compound. A view of 100 x
  // 200 at scale 2 gets its centre at (100, 200) and a content size of 200 x 400.
  const Size size = view->bounds().size;
  // The zoomed view sits at the content's origin.
  view->setCenter({size.width * scale / 2, size.height * scale / 2});
  contentSize_ = {size.width * scale, size.height * scale};
  if (auto d = liveDelegate()) d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool /*animated*/) {
  if (!std::isfinite(scale)) return;
  // Taking the larger of the two limits keeps the range valid when the minimum was set above the
  // maximum.
  const double cut = std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  if (cut == zoomScale_ || !viewForZooming()) return;
  applyZoom(cut);
}

void ScrollView::pinchToScale(double scale, int steps) {
  auto view = viewForZooming();
  // Equal limits leave no room to zoom, so no events are sent at all.
  if (!view || !std::isfinite(scale) || scale <= 0 || minimumZoomScale_ == maximumZoomScale_) return;
  steps = std::max(steps, 1);
  const double lo = minimumZoomScale_, hi = std::max(minimumZoomScale_, maximumZoomScale_);
  const double reach = bouncesZoom ? scale : std::clamp(scale, lo, hi);
  zooming_ = true;
  if (auto d = liveDelegate()) d->scrollViewWillBeginZooming(*this, view.get());
  const double start = zoomScale_;
  // The steps run within this call, each telling the delegate. From 1 to 3 in 4 steps the scales
  // are 1.5, 2, 2.5 and 3.
  for (int i = 1; i <= steps; ++i) applyZoom(start + (reach - start) * i / steps);
  // With bouncesZoom the steps may pass a limit; this brings the scale back, from 3 to 2 for a
  // maximum of 2, before the end event reports it.
  if (zoomScale_ != std::clamp(zoomScale_, lo, hi)) applyZoom(std::clamp(zoomScale_, lo, hi));
  zooming_ = false;
  if (auto d = liveDelegate()) d->scrollViewDidEndZoomingWithViewAtScale(*this, view.get(), zoomScale_);
}

}  // namespace platform::ui
