#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

class GestureRecognizer;
class View;

// Asked by a recogniser before it acts; every answer defaults to yes, and
// recognising together to no.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& /*recognizer*/, const Touch& /*touch*/) {
    return true;
  }
  virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWith(GestureRecognizer& /*recognizer*/,
                                                                  GestureRecognizer& /*other*/) {
    return false;
  }
};

// Turns the touches a window hands it into a gesture. Discrete gestures
// (tap, swipe) go from possible straight to ended; continuous ones (long
// press, pan) go through began and changed. Actions run on began, changed,
// ended and cancelled (so a continuous gesture's owner can undo). The view,
// the delegate and action targets are held weakly; a target's action stops
// running once the target is gone. Main thread only.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  enum class State { possible, began, changed, ended, cancelled, failed };
  using Action = std::function<void(GestureRecognizer&)>;

  virtual ~GestureRecognizer() = default;
  virtual const char* className() const = 0;

  void addAction(Action action);
  // Runs only while `target` lives.
  void addTarget(std::weak_ptr<void> target, Action action);

  State state() const { return state_; }
  std::shared_ptr<View> view() const { return view_.lock(); }
  bool isEnabled() const { return enabled_; }
  // Turned off during a touch it lets the touch go: a gesture under way is
  // cancelled, one not yet recognised fails.
  void setEnabled(bool enabled);
  bool cancelsTouchesInView = true;
  std::weak_ptr<GestureRecognizerDelegate> delegate;

  // Where the touch is now, in `view`'s bounds (null: the window).
  Point locationInView(const View* view) const { return current_.locationInView(view); }

  // Driven by the window.
  void setView(std::weak_ptr<View> view) { view_ = std::move(view); }
  void begin(const Touch& touch, std::function<void(GestureRecognizer&)> onRecognized);
  void move(const Touch& touch);
  void end(const Touch& touch);
  void cancel();
  // Another recogniser won: a possible one fails.
  void failIfPossible();
  void reset();
  bool isDiscrete() const { return discrete_; }
  bool isDone() const { return state_ == State::ended || state_ == State::cancelled || state_ == State::failed; }

 protected:
  explicit GestureRecognizer(bool discrete) : discrete_(discrete) {}
  virtual void touchBegan(const Touch& touch) = 0;
  virtual void touchMoved(const Touch& touch) = 0;
  virtual void touchEnded(const Touch& touch) = 0;

  // Moves to began (continuous) or ended (discrete) if the delegate agrees;
  // whether it did.
  bool recognize();
  void setState(State state);
  const Touch& startTouch() const { return start_; }
  const Touch& currentTouch() const { return current_; }
  double distanceMoved() const;

 private:
  void runActions();

  bool discrete_;
  bool enabled_ = true;
  State state_ = State::possible;
  std::weak_ptr<View> view_;
  Touch start_, current_;
  std::function<void(GestureRecognizer&)> onRecognized_;
  struct Target {
    bool weakTarget = false;
    std::weak_ptr<void> target;
    Action action;
  };
  std::vector<Target> targets_;
};

// Recognises when a finger lifts after at most `allowableMovement` points of
// movement and the touch's tap count reached numberOfTapsRequired.
class TapGestureRecognizer : public GestureRecognizer {
 public:
  TapGestureRecognizer() : GestureRecognizer(true) {}
  static std::shared_ptr<TapGestureRecognizer> create() { return std::make_shared<TapGestureRecognizer>(); }
  const char* className() const override { return "TapGestureRecognizer"; }
  int numberOfTapsRequired = 1;
  double allowableMovement = 10;

 protected:
  void touchBegan(const Touch& touch) override;
  void touchMoved(const Touch& touch) override;
  void touchEnded(const Touch& touch) override;
};

// Begins once a finger has stayed down `minimumPressDuration` seconds (of
// the clock) within `allowableMovement` points; then changes with every move
// and ends when it lifts.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  LongPressGestureRecognizer() : GestureRecognizer(false) {}
  static std::shared_ptr<LongPressGestureRecognizer> create() { return std::make_shared<LongPressGestureRecognizer>(); }
  const char* className() const override { return "LongPressGestureRecognizer"; }
  double minimumPressDuration = 0.5;
  double allowableMovement = 10;

 protected:
  void touchBegan(const Touch& touch) override;
  void touchMoved(const Touch& touch) override;
  void touchEnded(const Touch& touch) override;

 private:
  uint64_t press_ = 0;
};

// Begins once a finger has moved `minimumDistance` points; translation is
// measured from where the finger first went down.
class PanGestureRecognizer : public GestureRecognizer {
 public:
  PanGestureRecognizer() : GestureRecognizer(false) {}
  static std::shared_ptr<PanGestureRecognizer> create() { return std::make_shared<PanGestureRecognizer>(); }
  const char* className() const override { return "PanGestureRecognizer"; }
  double minimumDistance = 10;
  // In `view`'s coordinates (null: the window), less what setTranslation reset.
  Point translationInView(const View* view) const;
  void setTranslation(const Point& translation, const View* view);

 protected:
  void touchBegan(const Touch& touch) override;
  void touchMoved(const Touch& touch) override;
  void touchEnded(const Touch& touch) override;
  // Whether a touch that begins here may become a pan.
  virtual bool startsHere(const Touch& /*touch*/) const { return true; }
  // Whether a finger that has moved `minimumDistance` by `translation`
  // (window points) becomes a pan; when not, the recogniser fails and leaves
  // the touch to the others.
  virtual bool beginsAlong(const Point& /*translation*/) const { return true; }

 private:
  Point origin_;  // window point where translation is zero
};

enum SwipeDirection : unsigned { kSwipeRight = 1, kSwipeLeft = 2, kSwipeUp = 4, kSwipeDown = 8 };

// Recognises when a finger has moved `minimumDistance` points in one of the
// directions while straying at most half that across it.
class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  SwipeGestureRecognizer() : GestureRecognizer(true) {}
  static std::shared_ptr<SwipeGestureRecognizer> create() { return std::make_shared<SwipeGestureRecognizer>(); }
  const char* className() const override { return "SwipeGestureRecognizer"; }
  unsigned direction = kSwipeRight;
  double minimumDistance = 50;

 protected:
  void touchBegan(const Touch& touch) override;
  void touchMoved(const Touch& touch) override;
  void touchEnded(const Touch& touch) override;
};

enum RectEdge : unsigned { kEdgeTop = 1, kEdgeLeft = 2, kEdgeBottom = 4, kEdgeRight = 8 };

// A pan that only starts within `edgeWidth` points of one of `edges` of the
// window.
class ScreenEdgePanGestureRecognizer : public PanGestureRecognizer {
 public:
  static std::shared_ptr<ScreenEdgePanGestureRecognizer> create() {
    return std::make_shared<ScreenEdgePanGestureRecognizer>();
  }
  const char* className() const override { return "ScreenEdgePanGestureRecognizer"; }
  unsigned edges = kEdgeLeft;
  double edgeWidth = 20;

 protected:
  bool startsHere(const Touch& touch) const override;
};

}  // namespace platform::ui
