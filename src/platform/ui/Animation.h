#pragma once

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/LayerValue.h"

namespace platform::ui {

class Animation;
class Layer;

// The pace of an animation: a cubic Bézier from (0, 0) to (1, 1) through two
// control points, mapping elapsed fraction to progress.
struct TimingFunction {
  double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
  bool operator==(const TimingFunction&) const = default;
  static TimingFunction linear() { return {0, 0, 1, 1}; }
  static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
  static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
  static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
  static TimingFunction systemDefault() { return {0.25, 0.1, 0.25, 1}; }
  // Progress at elapsed fraction x (clamped to 0..1).
  double apply(double x) const;
};

enum class FillMode { removed, forwards, backwards, both };

// Told when an animation attached to a layer starts: in the end-of-turn
// pass of the turn that added it (after layout and display), or at its begin
// time when that is later; not at all when it stopped before. Told when it
// stops: at its end (finished true), or when it is removed, replaced under
// its key or its layer leaves the window first (false). Exactly one stop
// call per attachment.
class AnimationDelegate {
 public:
  virtual ~AnimationDelegate() = default;
  virtual void animationDidStart(Animation& /*animation*/) {}
  virtual void animationDidStop(Animation& animation, bool finished) = 0;
};

// A value that changes over time, computed on demand from the clock: nothing
// ticks. Attach it to a layer with Layer::addAnimation; it never changes the
// layer's own (model) values, only what the layer presents.
//
// Timing: `beginTime` 0 starts at the moment of adding; otherwise it is a
// media time (currentMediaTime() plus a delay). In a group it is an offset
// from the group's start. `duration` 0 means 0.25 s. `repeatCount` may be
// kForever; an autoreversing animation plays forwards then backwards in
// each repetition.
//
// The layer keeps the object itself (no copy). The delegate and the
// completion are held strongly only until the stop was told.
class Animation : public std::enable_shared_from_this<Animation> {
 public:
  static constexpr double kForever = std::numeric_limits<double>::infinity();
  using StoredValue = std::variant<bool, double, std::string>;

  virtual ~Animation() = default;

  double beginTime = 0;
  double duration = 0;
  double repeatCount = 0;
  bool autoreverses = false;
  FillMode fillMode = FillMode::removed;
  bool removedOnCompletion = true;
  std::optional<TimingFunction> timingFunction;  // none: linear
  std::shared_ptr<AnimationDelegate> delegate;
  // Runs once with the finished flag, after the delegate.
  std::function<void(bool finished)> completion;

  // Values stored under keys ("animId", "needEndAnim"); none when absent.
  void setValueForKey(const std::string& key, StoredValue value) { values_[key] = std::move(value); }
  std::optional<StoredValue> valueForKey(const std::string& key) const;

  // The duration in use (0 counts as 0.25 s).
  double effectiveDuration() const;
  // Repetitions times duration, doubled when autoreversing; infinity when endless.
  double activeDuration() const;

  // The time inside the current repetition (0..duration, mirrored on the way
  // back) at `local` seconds after the begin, or none where the animation has
  // no effect (before the begin without backwards fill, after the end
  // without forwards fill).
  std::optional<double> iterationTime(double local) const;

  // Writes what the animation shows at `local` seconds after its begin into
  // `presentation`, a detached copy of `model`.
  virtual void contribute(double local, Layer& presentation, const Layer& model) const = 0;
  // Whether every key path it animates exists on a layer like `layer`.
  virtual bool knowsKeyPathsOf(const Layer& layer) const = 0;

 private:
  std::map<std::string, StoredValue> values_;
};

// An animation of one property by key path.
class PropertyAnimation : public Animation {
 public:
  std::string keyPath;
  bool knowsKeyPathsOf(const Layer& layer) const override;

 protected:
  // Progress through the timing function at `local`; none without effect.
  std::optional<double> progressAt(double local) const;
};

// From, to and by values; a missing end takes the model value (from the
// model to `toValue`, from `fromValue` to the model, or by `byValue`).
class BasicAnimation : public PropertyAnimation {
 public:
  static std::shared_ptr<BasicAnimation> withKeyPath(std::string keyPath);
  std::optional<LayerValue> fromValue, toValue, byValue;
  void contribute(double local, Layer& presentation, const Layer& model) const override;
};

// Values at key times (fractions, ascending; missing: evenly spread).
// Linear between neighbours, each segment through its timing function when
// one is given per segment.
class KeyframeAnimation : public PropertyAnimation {
 public:
  static std::shared_ptr<KeyframeAnimation> withKeyPath(std::string keyPath);
  std::vector<LayerValue> values;
  std::vector<double> keyTimes;
  std::vector<TimingFunction> timingFunctions;
  void contribute(double local, Layer& presentation, const Layer& model) const override;
};

// Member animations on the group's time line: a member's begin time is an
// offset into the group, and the group cuts members off at its duration.
class AnimationGroup : public Animation {
 public:
  static std::shared_ptr<AnimationGroup> make() { return std::make_shared<AnimationGroup>(); }
  std::vector<std::shared_ptr<Animation>> animations;
  void contribute(double local, Layer& presentation, const Layer& model) const override;
  bool knowsKeyPathsOf(const Layer& layer) const override;
};

// Groups layer changes: implicit animations of stand-alone layers use the
// innermost open transaction's settings (0.25 s, actions on when none is
// open). A completion runs once every animation added while its transaction
// was open has stopped, or on the next turn of the main loop when none was.
// Main thread only.
class Transaction {
 public:
  static void begin();
  // Closes the innermost transaction; without one, nothing happens.
  static void commit();
  static void setDisableActions(bool disable);
  static bool disableActions();
  static void setAnimationDuration(double seconds);
  static double animationDuration();
  static void setCompletionBlock(std::function<void()> completion);

  // For Layer: a hook to add to an animation attached now, which reports to
  // every open transaction with a completion; empty when none waits.
  static std::function<void(bool)> trackAnimation();
};

}  // namespace platform::ui
