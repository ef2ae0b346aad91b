/*
 * Turns the course of one touch into gesture states and runs the registered actions on them. The
 * base class takes begin, move, end and cancel, stores the touch and passes it to the subclass
 * hooks, which judge distance, direction or time. A hook that finds its gesture calls recognize(),
 * which asks the delegate, tells whoever began the touch and then changes the state. Every touch
 * has to start with begin(), which clears what the last one left behind.
 */
#include "platform/ui/GestureRecognizer.h"

#include <cmath>

#include "platform/Dispatch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

void GestureRecognizer::addAction(Action action) {
  if (action) targets_.push_back({false, {}, std::move(action)});
}

void GestureRecognizer::addTarget(std::weak_ptr<void> target, Action action) {
  if (action) targets_.push_back({true, std::move(target), std::move(action)});
}

void GestureRecognizer::setEnabled(bool enabled) {
  enabled_ = enabled;
  // Only a recogniser that a touch began on has something to let go.
  if (!enabled && onRecognized_) cancel();
}

void GestureRecognizer::begin(const Touch& touch, std::function<void(GestureRecognizer&)> onRecognized) {
  // Comes first, as it also drops the previous touch's callback; the touch is stored before the
  // hook runs because hooks may read it.
  reset();
  start_ = current_ = touch;
  onRecognized_ = std::move(onRecognized);
  touchBegan(touch);
}

void GestureRecognizer::move(const Touch& touch) {
  if (isDone()) return;
  current_ = touch;
  touchMoved(touch);
}

void GestureRecognizer::end(const Touch& touch) {
  if (isDone()) return;
  current_ = touch;
  touchEnded(touch);
  // A touch that lifts without completing its gesture fails, so subclasses need not handle that
  // case themselves.
  if (!isDone()) setState(State::failed);
}

void GestureRecognizer::cancel() {
  // Actions hear of a cancel only if the gesture had begun; one still possible fails silently.
  if (state_ == State::began || state_ == State::changed) {
    setState(State::cancelled);
  } else if (state_ == State::possible) {
    setState(State::failed);
  }
}

void GestureRecognizer::failIfPossible() {
  if (state_ == State::possible) setState(State::failed);
}

void GestureRecognizer::reset() {
  state_ = State::possible;
  onRecognized_ = nullptr;
}

bool GestureRecognizer::recognize() {
  if (state_ != State::possible) return false;
  if (auto d = delegate.lock(); d && !d->gestureRecognizerShouldBegin(*this)) {
    setState(State::failed);
    return false;
  }
  // Tell the window first, so that the losers fail before this one acts.
  if (auto onRecognized = onRecognized_) onRecognized(*this);
  setState(discrete_ ? State::ended : State::began);
  return true;
}

void GestureRecognizer::setState(State state) {
  state_ = state;
  // The states possible and failed run no actions. Setting changed again runs them again, once for
  // each move.
  if (state == State::began || state == State::changed || state == State::ended || state == State::cancelled) {
    runActions();
  }
}

void GestureRecognizer::runActions() {
  // An action may drop the last other reference to this recogniser or alter its targets, so both
  // are held for the length of the loop.
  std::shared_ptr<GestureRecognizer> keep = weak_from_this().lock();
  std::vector<Target> targets = targets_;
  for (const auto& t : targets) {
    // The flag tells an action added without a target, which runs regardless, from one whose
    // target has gone.
    if (t.weakTarget && t.target.expired()) continue;
    t.action(*this);
  }
}

double GestureRecognizer::distanceMoved() const {
  // The straight line from start to current point, not the path travelled: 6 across and 8 down
  // give 10.
  return std::hypot(current_.locationInWindow.x - start_.locationInWindow.x,
                    current_.locationInWindow.y - start_.locationInWindow.y);
}

void TapGestureRecognizer::touchBegan(const Touch&) {}

void TapGestureRecognizer::touchMoved(const Touch&) {
  if (distanceMoved() > allowableMovement) setState(State::failed);
}

void TapGestureRecognizer::touchEnded(const Touch& touch) {
  // The distance is checked again because end() brings a new location that touchMoved() has not
  // seen.
  if (distanceMoved() <= allowableMovement && touch.tapCount >= numberOfTapsRequired) recognize();
}

void LongPressGestureRecognizer::touchBegan(const Touch&) {
  // Numbers the press so that an old delay cannot recognise a newer touch. The first touch takes 1
  // and its lift makes it 2; if a second touch takes 3 before the first delay runs out, that delay
  // still carries 1 and does nothing.
  const uint64_t press = ++press_;
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  mainQueue().after(minimumPressDuration, [weak, press] {
    auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
    if (self && self->press_ == press && self->state() == State::possible) self->recognize();
  });
}

void LongPressGestureRecognizer::touchMoved(const Touch&) {
  // The movement limit holds only until the press is recognised; after that the finger may go
  // anywhere and each move is reported.
  if (state() == State::possible) {
    if (distanceMoved() > allowableMovement) setState(State::failed);
  } else {
    setState(State::changed);
  }
}

void LongPressGestureRecognizer::touchEnded(const Touch&) {
  ++press_;  // a pending press timer no longer counts
  if (state() == State::began || state() == State::changed) setState(State::ended);
}

Point PanGestureRecognizer::translationInView(const View* view) const {
  const Point now = currentTouch().locationInView(view);
  Touch origin = currentTouch();
  // Both points are converted into the view before subtracting, so the result is in the view's own
  // coordinates even if it is scaled or turned.
  origin.locationInWindow = origin_;
  const Point from = origin.locationInView(view);
  return {now.x - from.x, now.y - from.y};
}

void PanGestureRecognizer::setTranslation(const Point& translation, const View* view) {
  // The origin becomes the point `translation` away from where the finger is now.
  const Point now = currentTouch().locationInView(view);
  // With the finger at x 50 and a translation of 10, the origin becomes 40; moving on to 55 then
  // reads as 15. The start touch is left alone, so distanceMoved() does not change.
  const Point local{now.x - translation.x, now.y - translation.y};
  origin_ = view == nullptr ? local : view->convertPointToView(local, nullptr);
}

void PanGestureRecognizer::touchBegan(const Touch& touch) {
  origin_ = touch.locationInWindow;
  if (!startsHere(touch)) setState(State::failed);
}

void PanGestureRecognizer::touchMoved(const Touch&) {
  if (state() == State::possible) {
    // Too short a move leaves the question open. The first one long enough settles it: the pan
    // begins, or it fails for the rest of this touch.
    if (distanceMoved() < minimumDistance) return;
    const Point moved{currentTouch().locationInWindow.x - startTouch().locationInWindow.x,
                      currentTouch().locationInWindow.y - startTouch().locationInWindow.y};
    if (beginsAlong(moved)) {
      recognize();
    } else {
      setState(State::failed);
    }
  } else {
    setState(State::changed);
  }
}

void PanGestureRecognizer::touchEnded(const Touch&) {
  if (state() == State::began || state() == State::changed) setState(State::ended);
}

void SwipeGestureRecognizer::touchBegan(const Touch&) {}

void SwipeGestureRecognizer::touchMoved(const Touch&) {
  const double dx = currentTouch().locationInWindow.x - startTouch().locationInWindow.x;
  const double dy = currentTouch().locationInWindow.y - startTouch().locationInWindow.y;
  const auto check = [&](unsigned dir, double along, double across) {
    // The sideways drift may be at most half the travel: 60 along allows 30 across but not 31.
    // Leftward and upward travel is negated by the callers to make it positive.
    return (direction & dir) != 0 && along >= minimumDistance && std::abs(across) <= along / 2;
  };
  if (check(kSwipeRight, dx, dy) || check(kSwipeLeft, -dx, dy) || check(kSwipeDown, dy, dx) ||
      check(kSwipeUp, -dy, dx)) {
    recognize();
  }
}

// The lift may be what completes the distance, so the final location goes through the same check.
void SwipeGestureRecognizer::touchEnded(const Touch& touch) { touchMoved(touch); }

bool ScreenEdgePanGestureRecognizer::startsHere(const Touch& touch) const {
  auto target = view();
  auto window = target ? target->window() : nullptr;
  // Without a window there are no edges to measure from, so the pan fails at touchBegan().
  if (!window) return false;
  const Rect b = window->bounds();
  const Point p = touch.locationInWindow;
  // One chosen edge is enough, and the width itself is excluded: with a left edge at 0 and a width
  // of 20, x 19 starts a pan and x 20 does not.
  return ((edges & kEdgeLeft) && p.x - b.minX() < edgeWidth) || ((edges & kEdgeRight) && b.maxX() - p.x < edgeWidth) ||
         ((edges & kEdgeTop) && p.y - b.minY() < edgeWidth) || ((edges & kEdgeBottom) && b.maxY() - p.y < edgeWidth);
}

}  // namespace platform::ui
