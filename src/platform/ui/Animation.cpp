/*
 * Turns an animation's local time into layer values, and keeps the stack of open transactions.
 * iterationTime() folds local time into one iteration, progressAt() makes that a curved fraction,
 * and contribute() writes the resulting value to the presentation layer while only reading the
 * model. A group feeds its own folded time to its members. Transactions are separate: begin() and
 * commit() must pair up, settings are looked up from the innermost frame outwards, and a frame's
 * completion waits for the animations counted by trackAnimation().
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

#include "base/SharedInstance.h"
#include "platform/Dispatch.h"
#include "platform/ui/Layer.h"

namespace platform::ui {

namespace {

constexpr double kDefaultDuration = 0.25;

double bezier(double a, double b, double t) {
  // Bernstein form with end points 0 and 1.
  const double u = 1 - t;
  return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

}  // namespace

double TimingFunction::apply(double x) const {
  x = std::clamp(x, 0.0, 1.0);
  // Both control points on the diagonal make the curve a straight line, so the search can be
  // skipped.
  if (x1 == y1 && x2 == y2) return x;
  // x(t) is monotonic for control points within 0..1: bisect for t.
  double lo = 0, hi = 1, t = x;
  // Sixty halvings shrink the interval to 2^-60, finer than a double resolves near 1.
  for (int i = 0; i < 60; ++i) {
    t = (lo + hi) / 2;
    if (bezier(x1, x2, t) < x) {
      lo = t;
    } else {
      hi = t;
    }
  }
  return bezier(y1, y2, t);
}

std::optional<Animation::StoredValue> Animation::valueForKey(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

// The result is always above zero, which the divisions by it elsewhere rely on.
double Animation::effectiveDuration() const { return duration > 0 ? duration : kDefaultDuration; }

double Animation::activeDuration() const {
  const double repeats = repeatCount > 0 ? repeatCount : 1;
  if (std::isinf(repeats)) return repeats;
  // A duration of 0.5 with 3 repeats and autoreverses gives 0.5 * 3 * 2 = 3 seconds.
  return effectiveDuration() * repeats * (autoreverses ? 2 : 1);
}

// No value means the animation has no effect at that time, and the layer keeps what it has.
std::optional<double> Animation::iterationTime(double local) const {
  if (std::isnan(local)) return std::nullopt;
  const double d = effectiveDuration();
  const double active = activeDuration();
  const double cycle = autoreverses ? 2 * d : d;
  // Folds the return half of a cycle back: with d = 1, a position of 1.5 maps to 0.5.
  const auto mapped = [d](double c) { return c <= d ? c : 2 * d - c; };
  if (local < 0) {
    if (fillMode == FillMode::backwards || fillMode == FillMode::both) return 0.0;
    return std::nullopt;
  }
  if (local >= active) {
    if (fillMode != FillMode::forwards && fillMode != FillMode::both) return std::nullopt;
    // A whole number of cycles leaves a remainder of 0, which would read as the start. With d = 1
    // and one repeat, c becomes 1 and the end value holds; with autoreverses c becomes 2, which
    // maps back to 0.
    double c = std::fmod(active, cycle);
    if (c == 0) c = cycle;  // the end of the last whole cycle
    return mapped(c);
  }
  return mapped(std::fmod(local, cycle));
}

bool PropertyAnimation::knowsKeyPathsOf(const Layer& layer) const { return layer.valueForKeyPath(keyPath).has_value(); }

std::optional<double> PropertyAnimation::progressAt(double local) const {
  auto it = iterationTime(local);
  if (!it) return std::nullopt;
  const double x = *it / effectiveDuration();
  return timingFunction ? timingFunction->apply(x) : std::clamp(x, 0.0, 1.0);
}

std::shared_ptr<BasicAnimation> BasicAnimation::withKeyPath(std::string keyPath) {
  auto a = std::make_shared<BasicAnimation>();
  a->keyPath = std::move(keyPath);
  return a;
}

void BasicAnimation::contribute(double local, Layer& presentation, const Layer& model) const {
  auto p = progressAt(local);
  if (!p) return;
  auto modelValue = model.valueForKeyPath(keyPath);
  if (!modelValue) return;
  // Both ends default to the model value, so an end that is not given is the layer's own. A
  // toValue wins over a byValue; a fromValue of 10 with only a byValue of 5 runs from 10 to 15.
  LayerValue from = *modelValue, to = *modelValue;
  if (fromValue) {
    from = *fromValue;
    if (toValue) {
      to = *toValue;
    } else if (byValue) {
      to = addValues(*fromValue, *byValue);
    }
  } else if (toValue) {
    to = *toValue;
  } else if (byValue) {
    to = addValues(*modelValue, *byValue);
  }
  presentation.setValueForKeyPath(keyPath, interpolate(from, to, *p));
}

std::shared_ptr<KeyframeAnimation> KeyframeAnimation::withKeyPath(std::string keyPath) {
  auto a = std::make_shared<KeyframeAnimation>();
  a->keyPath = std::move(keyPath);
  return a;
}

void KeyframeAnimation::contribute(double local, Layer& presentation, const Layer& model) const {
  auto p = progressAt(local);
  if (!p || values.empty() || !model.valueForKeyPath(keyPath)) return;
  std::vector<double> times = keyTimes;
  // Key times that do not match the values in number are dropped for even spacing: five values get
  // 0, 0.25, 0.5, 0.75 and 1. Progress 0.3 then falls in the second segment at (0.3 - 0.25) / 0.25
  // = 0.2.
  if (times.size() != values.size()) {
    times.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
      times[i] = values.size() == 1 ? 0 : static_cast<double>(i) / static_cast<double>(values.size() - 1);
    }
  }
  // Stays in force when progress lies beyond the last key time.
  LayerValue value = values.back();
  if (*p <= times.front()) {
    value = values.front();
  } else {
    for (size_t i = 0; i + 1 < values.size(); ++i) {
      if (*p <= times[i + 1]) {
        const double span = times[i + 1] - times[i];
        double t = span > 0 ? (*p - times[i]) / span : 1;
        if (i < timingFunctions.size()) t = timingFunctions[i].apply(t);
        value = interpolate(values[i], values[i + 1], t);
        break;
      }
    }
  }
  presentation.setValueForKeyPath(keyPath, value);
}

void AnimationGroup::contribute(double local, Layer& presentation, const Layer& model) const {
  auto it = iterationTime(local);
  if (!it) return;
  double g = *it;
  if (timingFunction) g = effectiveDuration() * timingFunction->apply(g / effectiveDuration());
  for (const auto& member : animations) {
    // Members run on the group's clock: at group time 0.4 a member beginning at 0.5 gets -0.1 and
    // shows only if it fills backwards. Members are applied in order, so a later one overwrites an
    // earlier one on the same key path.
    if (member) member->contribute(g - member->beginTime, presentation, model);
  }
}

bool AnimationGroup::knowsKeyPathsOf(const Layer& layer) const {
  // Null members are skipped, and an empty group counts as known.
  return std::all_of(animations.begin(), animations.end(),
                     [&](const auto& m) { return !m || m->knowsKeyPathsOf(layer); });
}

namespace {

struct Tracker {
  int pending = 0;
  bool committed = false;
  bool fired = false;
  std::function<void()> completion;

  void fireIfDone() {
    if (fired || !committed || pending > 0) return;
    // Set before the completion runs, so nothing it triggers can fire it a second time.
    fired = true;
    auto run = std::move(completion);
    if (run) run();
  }
};

struct Frame {
  std::optional<bool> disableActions;
  std::optional<double> duration;
  std::shared_ptr<Tracker> tracker;
};

std::vector<Frame>& frames() {
  static auto* stack = base::withResetHook(new std::vector<Frame>, [] { frames().clear(); });
  return *stack;
}

}  // namespace

void Transaction::begin() { frames().emplace_back(); }

void Transaction::commit() {
  auto& stack = frames();
  if (stack.empty()) return;
  std::shared_ptr<Tracker> tracker = stack.back().tracker;
  // The frame goes first, while the tracker lives on through this pointer and those held by
  // unfinished animations. If some are pending, the last one to end fires the completion.
  stack.pop_back();
  if (!tracker) return;
  tracker->committed = true;
  if (tracker->pending == 0) {
    // With nothing to wait for, the completion runs on the next turn.
    mainQueue().async([tracker] { tracker->fireIfDone(); });
  }
}

void Transaction::setDisableActions(bool disable) {
  if (!frames().empty()) frames().back().disableActions = disable;
}

bool Transaction::disableActions() {
  const auto& stack = frames();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    // An inner false overrides an outer true, because a frame that never set the flag is told
    // apart from one that set it to false.
    if (it->disableActions) return *it->disableActions;
  }
  return false;
}

void Transaction::setAnimationDuration(double seconds) {
  if (!frames().empty()) frames().back().duration = seconds;
}

double Transaction::animationDuration() {
  const auto& stack = frames();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (it->duration) return *it->duration;
  }
  return kDefaultDuration;
}

void Transaction::setCompletionBlock(std::function<void()> completion) {
  if (frames().empty()) return;
  auto& tracker = frames().back().tracker;
  // Only animations started after this point are counted, since trackAnimation() passes over
  // frames without a tracker. A second call replaces the completion and keeps the count.
  if (!tracker) tracker = std::make_shared<Tracker>();
  tracker->completion = std::move(completion);
}

std::function<void(bool)> Transaction::trackAnimation() {
  std::vector<std::shared_ptr<Tracker>> waiting;
  for (const auto& f : frames()) {
    if (f.tracker) waiting.push_back(f.tracker);
  }
  // The returned function is empty when nothing waits, so the caller must test it before calling.
  if (waiting.empty()) return {};
  // The animation counts towards every open frame with a completion, so outer transactions wait
  // for it too. The returned function must run exactly once, or the counts go wrong.
  for (const auto& t : waiting) ++t->pending;
  return [waiting](bool) {
    for (const auto& t : waiting) {
      --t->pending;
      t->fireIfDone();
    }
  };
}

}  // namespace platform::ui
