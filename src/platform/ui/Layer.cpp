/*
 * Holds the model values of a layer, links it into its tree, and attaches, times and stops its
 * animations. A setter of an animatable property calls willChange while the old value is still
 * stored, then writes the field; willChange may attach an implicit animation through addAnimation.
 * That method queues the start and end calls, which find their attachment again by serial, and
 * both a timed end and a removal go through stopAnimation. Presented values come from applying the
 * attachments to a copy, so the model stays as set. Stopping runs callbacks that may change the
 * tree or the list, so the code around it keeps shared pointers and copies.
 */
#include "platform/ui/Layer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/LayerActivity.h"
#include "platform/ui/UiPasses.h"
#include "platform/ui/UiThread.h"

namespace platform::ui {

namespace {

// Attached animations not stopped yet, per layer (layers with none are not
// listed), for the displays that redraw while something moves. Main thread.
std::map<const Layer*, int>& runningAnimations() {
  // The map is never deleted, so a layer destroyed while the program exits can still erase its
  // entry.
  static auto* counts = new std::map<const Layer*, int>;
  return *counts;
}

// Serials start at 1 and are shared by all layers, so none equals the 0 of a fresh Attached. Main
// thread only, as the counter is not atomic.
uint64_t nextSerial() {
  static uint64_t serial = 0;
  return ++serial;
}

// Gives the value only when the variant holds exactly T; there is no conversion between, say, a
// Point and a Size.
template <class T>
std::optional<T> as(const LayerValue& v) {
  if (const T* p = std::get_if<T>(&v)) return *p;
  return std::nullopt;
}

}  // namespace

Layer::Layer() { assertUiThread("Layer"); }

// The map is keyed by address, so a stale entry would make a later layer at the same address count
// as animating.
Layer::~Layer() { runningAnimations().erase(this); }

// Must run before the field is written, as the presented value is read from the layer itself. The
// value is sampled before addAnimation stops the earlier animation under the same key, so a change
// in mid-flight goes on from what is shown: if opacity is presented as 0.4 on its way to 1 and is
// set to 0, the new animation starts from 0.4.
void Layer::willChange(std::string_view keyPath) {
  if (view_ != nullptr || links_.superlayer.expired() || Transaction::disableActions()) return;
  auto from = presentationValue(keyPath, currentMediaTime());
  if (!from) return;
  auto action = BasicAnimation::withKeyPath(std::string(keyPath));
  action->fromValue = *from;
  action->duration = Transaction::animationDuration();
  action->timingFunction = TimingFunction::systemDefault();
  addAnimation(action, std::string(keyPath));
}

void Layer::setBounds(const Rect& bounds) {
  assertUiThread("Layer::setBounds");
  // An equal value returns before willChange, so setting it again neither restarts nor replaces an
  // animation under this key. The other setters of animatable properties do the same.
  if (bounds == bounds_) return;
  willChange("bounds");
  bounds_ = bounds;
}

void Layer::setPosition(const Point& position) {
  assertUiThread("Layer::setPosition");
  if (position == position_) return;
  willChange("position");
  position_ = position;
}

void Layer::setAnchorPoint(const Point& anchor) {
  assertUiThread("Layer::setAnchorPoint");
  if (anchor == anchorPoint_) return;
  willChange("anchorPoint");
  anchorPoint_ = anchor;
}

void Layer::setTransform(const Transform3D& transform) {
  assertUiThread("Layer::setTransform");
  if (transform == transform_) return;
  willChange("transform");
  transform_ = transform;
}

void Layer::setOpacity(double opacity) {
  assertUiThread("Layer::setOpacity");
  if (opacity == opacity_) return;
  willChange("opacity");
  opacity_ = opacity;
}

void Layer::setBackgroundColor(std::optional<Color> color) {
  assertUiThread("Layer::setBackgroundColor");
  if (color == backgroundColor_) return;
  // Only a change between two colours is animated; going to or from no background switches at
  // once.
  if (color && backgroundColor_) willChange("backgroundColor");
  backgroundColor_ = color;
}

void Layer::setCornerRadius(double radius) {
  assertUiThread("Layer::setCornerRadius");
  if (radius == cornerRadius_) return;
  willChange("cornerRadius");
  cornerRadius_ = radius;
}

void Layer::setBorderWidth(double width) {
  assertUiThread("Layer::setBorderWidth");
  if (width == borderWidth_) return;
  willChange("borderWidth");
  borderWidth_ = width;
}

void Layer::setBorderColor(const Color& color) {
  assertUiThread("Layer::setBorderColor");
  if (color == borderColor_) return;
  willChange("borderColor");
  borderColor_ = color;
}

void Layer::setShadowColor(const Color& color) {
  assertUiThread("Layer::setShadowColor");
  if (color == shadowColor_) return;
  willChange("shadowColor");
  shadowColor_ = color;
}

void Layer::setShadowOpacity(double opacity) {
  assertUiThread("Layer::setShadowOpacity");
  if (opacity == shadowOpacity_) return;
  willChange("shadowOpacity");
  shadowOpacity_ = opacity;
}

void Layer::setShadowOffset(const Size& offset) {
  assertUiThread("Layer::setShadowOffset");
  if (offset == shadowOffset_) return;
  willChange("shadowOffset");
  shadowOffset_ = offset;
}

void Layer::setShadowRadius(double radius) {
  assertUiThread("Layer::setShadowRadius");
  if (radius == shadowRadius_) return;
  willChange("shadowRadius");
  shadowRadius_ = radius;
}

// The mask changes without an animation, and its superlayer link is not set here. Code that climbs
// the tree from a mask therefore does not reach this layer through it.
void Layer::setMask(std::shared_ptr<Layer> mask) {
  assertUiThread("Layer::setMask");
  mask_ = std::move(mask);
}

Rect Layer::frame() const {
  assertUiThread("Layer::frame");
  // The bounds are laid out around the anchor, which becomes the origin that the transform turns
  // about; the bounds' own origin plays no part. With size 100 x 40, a centre anchor, position
  // (200, 100) and no transform, local is (-50, -20, 100, 40) and the frame (150, 80, 100, 40).
  const Point anchor{bounds_.size.width * anchorPoint_.x, bounds_.size.height * anchorPoint_.y};
  const Rect local = Rect::make(-anchor.x, -anchor.y, bounds_.size.width, bounds_.size.height);
  graphics::AffineTransform t = transform_.affine();
  t.tx += position_.x;
  t.ty += position_.y;
  return t.apply(local);
}

void Layer::setFrame(const Rect& frame) {
  assertUiThread("Layer::setFrame");
  // All four numbers are checked before anything is set, so a refused frame leaves the layer as it
  // was. The setters would not stop a NaN, since it never compares equal to the stored value.
  for (double v : {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height}) {
    if (!std::isfinite(v)) {
      Console::write("Layer: refused a frame that is not finite");
      return;
    }
  }
  // The anchor offset uses the new size, not the one still in bounds_. Frame (150, 80, 100, 40)
  // with a centre anchor gives position (200, 100).
  setPosition(
      {frame.origin.x + frame.size.width * anchorPoint_.x, frame.origin.y + frame.size.height * anchorPoint_.y});
  // The bounds' origin is kept, so a content offset stored there survives a change of frame.
  setBounds({bounds_.origin, frame.size});
}

Point Layer::convertPointToSuperlayer(const Point& p) const {
  assertUiThread("Layer::convertPointToSuperlayer");
  // Makes the point relative to the anchor, since the transform works about it. With bounds (0,
  // 50, 100, 40) and a centre anchor, (0, 50) becomes (-50, -20), and without a transform and at
  // position (200, 100) it lands on (150, 80).
  const Point local{p.x - bounds_.origin.x - bounds_.size.width * anchorPoint_.x,
                    p.y - bounds_.origin.y - bounds_.size.height * anchorPoint_.y};
  const Point turned = transform_.affine().apply(local);
  return {turned.x + position_.x, turned.y + position_.y};
}

// Undoes convertPointToSuperlayer in reverse order: position first, then the transform, then the
// anchor and the bounds' origin.
Point Layer::convertPointFromSuperlayer(const Point& p) const {
  assertUiThread("Layer::convertPointFromSuperlayer");
  const graphics::AffineTransform inv = transform_.affine().inverted();
  const Point local = inv.apply(Point{p.x - position_.x, p.y - position_.y});
  return {local.x + bounds_.origin.x + bounds_.size.width * anchorPoint_.x,
          local.y + bounds_.origin.y + bounds_.size.height * anchorPoint_.y};
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) {
  assertUiThread("Layer::addSublayer");
  // If the layer is already a sublayer here, this index is one too high once it is taken out; the
  // clamp in insertSublayerAtIndex turns it into the end of the list.
  insertSublayerAtIndex(layer, links_.sublayers.size());
}

void Layer::insertSublayerAtIndex(const std::shared_ptr<Layer>& layer, size_t index) {
  assertUiThread("Layer::insertSublayerAtIndex");
  if (!layer) return;
  // A cycle of shared pointers would never be freed, and the loops that climb the superlayers
  // would not end. isDescendantOf is also true for the layer itself, so one test covers both
  // cases.
  if (isDescendantOf(*layer)) {
    Console::write("Layer: refused to add a layer to itself or to a layer below it");
    return;
  }
  // Tested before the layer leaves its former superlayer, so a refusal changes nothing.
  std::weak_ptr<Layer> self = weak_from_this();
  if (self.expired()) {
    Console::write("Layer: refused to add a sublayer to a layer that is not held by a shared pointer");
    return;
  }
  // The argument may refer to an element of the very list that is erased from below, so a copy of
  // the pointer is needed.
  std::shared_ptr<Layer> keep = layer;
  // A move within the same superlayer skips removeFromSuperlayer, which would stop the animations
  // of a layer in a window.
  if (keep->superlayer().get() == this) {
    auto& list = links_.sublayers;
    list.erase(std::find(list.begin(), list.end(), keep));
  } else {
    keep->removeFromSuperlayer();
  }
  auto& list = links_.sublayers;
  // The index counts positions after the layer was taken out and is clamped only now, because the
  // removal may have shortened the list. Moving A to 2 in [A, B, C] leaves [B, C] and gives [B, C,
  // A].
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(std::min(index, list.size())), keep);
  keep->links_.superlayer = self;
}

void Layer::removeFromSuperlayer() {
  assertUiThread("Layer::removeFromSuperlayer");
  std::shared_ptr<Layer> parent = links_.superlayer.lock();
  if (!parent) return;
  // The superlayer's list may hold the last reference, which the erase below would drop while this
  // method still runs.
  std::shared_ptr<Layer> keep = shared_from_this();
  // Leaving the window stops what runs in it, as on screen.
  if (isInWindow()) removeAnimationsInTree();
  // Cut only after the window test, which climbs through this link.
  links_.superlayer.reset();
  auto& siblings = parent->links_.sublayers;
  // Erase with remove accepts a missing entry, as when a stop callback above has already taken the
  // layer out.
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
}

void Layer::removeAnimationsInTree() {
  removeAllAnimations();
  // A copy, since stop callbacks may add or remove sublayers during the loop.
  std::vector<std::shared_ptr<Layer>> subs = links_.sublayers;
  for (const auto& s : subs) s->removeAnimationsInTree();
  if (mask_) mask_->removeAnimationsInTree();
}

bool Layer::isDescendantOf(const Layer& layer) const {
  assertUiThread("Layer::isDescendantOf");
  if (this == &layer) return true;
  for (auto l = links_.superlayer.lock(); l; l = l->links_.superlayer.lock()) {
    if (l.get() == &layer) return true;
  }
  return false;
}

bool Layer::isInWindow() const {
  assertUiThread("Layer::isInWindow");
  const Layer* root = this;
  std::shared_ptr<Layer> up = links_.superlayer.lock();
  while (up) {
    root = up.get();
    up = up->links_.superlayer.lock();
  }
  // Only the flag of the topmost layer counts; a flag further down is ignored.
  return root->windowRoot_;
}

// Reads the model values, without animations. presentationValue calls it on the animated copy
// instead.
std::optional<LayerValue> Layer::valueForKeyPath(std::string_view k) const {
  assertUiThread("Layer::valueForKeyPath");
  if (k == "position") return position_;
  if (k == "position.x") return position_.x;
  if (k == "position.y") return position_.y;
  if (k == "bounds") return bounds_;
  if (k == "bounds.size") return bounds_.size;
  if (k == "bounds.origin") return bounds_.origin;
  if (k == "anchorPoint") return anchorPoint_;
  if (k == "opacity") return opacity_;
  // No background reads as clear, so this path gives a colour in either case.
  if (k == "backgroundColor") return backgroundColor_.value_or(Color::clear());
  if (k == "cornerRadius") return cornerRadius_;
  if (k == "borderWidth") return borderWidth_;
  if (k == "borderColor") return borderColor_;
  if (k == "shadowColor") return shadowColor_;
  if (k == "shadowOpacity") return shadowOpacity_;
  if (k == "shadowRadius") return shadowRadius_;
  if (k == "shadowOffset") return shadowOffset_;
  if (k == "transform") return transform_;
  if (k.starts_with("transform.")) {
    const TransformParts p = TransformParts::of(transform_);
    if (k == "transform.rotation.z" || k == "transform.rotation") return p.rotationZ;
    // One number for two axes: their mean, so scales of 2 and 4 read as 3. Writing the path sets
    // both axes to the same number.
    if (k == "transform.scale" || k == "transform.scale.xy") return (p.scaleX + p.scaleY) / 2;
    if (k == "transform.scale.x") return p.scaleX;
    if (k == "transform.scale.y") return p.scaleY;
    if (k == "transform.translation") return Size{p.translationX, p.translationY};
    if (k == "transform.translation.x") return p.translationX;
    if (k == "transform.translation.y") return p.translationY;
  }
  return std::nullopt;
}

// Path and value type must both match, else nothing changes and the result is false. Writes go
// through the setters, so they can start implicit animations, but not on a presentation copy,
// which has no superlayer.
bool Layer::setValueForKeyPath(std::string_view k, const LayerValue& v) {
  assertUiThread("Layer::setValueForKeyPath");
  if (auto p = as<Point>(v)) {
    if (k == "position") return setPosition(*p), true;
    if (k == "anchorPoint") return setAnchorPoint(*p), true;
    if (k == "bounds.origin") return setBounds({*p, bounds_.size}), true;
  }
  if (auto r = as<Rect>(v); r && k == "bounds") return setBounds(*r), true;
  if (auto s = as<Size>(v)) {
    if (k == "bounds.size") return setBounds({bounds_.origin, *s}), true;
    if (k == "shadowOffset") return setShadowOffset(*s), true;
  }
  if (auto c = as<Color>(v)) {
    if (k == "backgroundColor") return setBackgroundColor(*c), true;
    if (k == "borderColor") return setBorderColor(*c), true;
    if (k == "shadowColor") return setShadowColor(*c), true;
  }
  if (auto t = as<Transform3D>(v); t && k == "transform") return setTransform(*t), true;
  if (auto d = as<double>(v)) {
    if (k == "position.x") return setPosition({*d, position_.y}), true;
    if (k == "position.y") return setPosition({position_.x, *d}), true;
    if (k == "opacity") return setOpacity(*d), true;
    if (k == "cornerRadius") return setCornerRadius(*d), true;
    if (k == "borderWidth") return setBorderWidth(*d), true;
    if (k == "shadowOpacity") return setShadowOpacity(*d), true;
    if (k == "shadowRadius") return setShadowRadius(*d), true;
    if (k.starts_with("transform.")) {
      // Splits the current transform, replaces one part and composes it again. An implicit
      // animation from this therefore runs under "transform", not under the longer path.
      TransformParts p = TransformParts::of(transform_);
      if (k == "transform.rotation.z" || k == "transform.rotation") {
        p.rotationZ = *d;
      } else if (k == "transform.scale" || k == "transform.scale.xy") {
        p.scaleX = p.scaleY = *d;
      } else if (k == "transform.scale.x") {
        p.scaleX = *d;
      } else if (k == "transform.scale.y") {
        p.scaleY = *d;
      } else if (k == "transform.translation.x") {
        p.translationX = *d;
      } else if (k == "transform.translation.y") {
        p.translationY = *d;
      } else {
        return false;
      }
      setTransform(p.compose());
      return true;
    }
  }
  return false;
}

void Layer::addAnimation(std::shared_ptr<Animation> animation, const std::string& key) {
  assertUiThread("Layer::addAnimation");
  addAnimation(std::move(animation), key, {});
}

void Layer::addAnimation(std::shared_ptr<Animation> animation, const std::string& key, AttachOptions options) {
  assertUiThread("Layer::addAnimation");
  if (!animation) return;
  // The earlier animation's stop callbacks run here, before the new one is in the list.
  if (!key.empty()) removeAnimationForKey(key);
  Attached a;
  a.key = key;
  a.animation = animation;
  // A begin time of 0 means now.
  a.begin = animation->beginTime == 0 ? currentMediaTime() : animation->beginTime;
  a.serial = nextSerial();
  // Chains the transaction's tracker behind the attachment's own onStop, so the transaction hears
  // of the stop last.
  if (auto track = Transaction::trackAnimation()) {
    auto own = std::move(options.onStop);
    options.onStop = [own, track](bool finished) {
      if (own) own(finished);
      track(finished);
    };
  }
  a.options = std::move(options);
  links_.animations.push_back(std::move(a));
  // Balanced by the first stopAnimation of this attachment.
  ++runningAnimations()[this];
  // Later calls carry the serial because list positions shift and the animation may be gone by
  // then.
  const uint64_t attached = links_.animations.back().serial;
  if (animation->delegate) {
    // As on the platform, the start is told once the turn's changes are committed.
    afterPasses([weak = weak_from_this(), attached] {
      if (auto layer = weak.lock()) layer->started(attached);
    });
  }
  const double active = animation->activeDuration();
  // An endless animation gets no end call and stays until it is removed.
  if (std::isfinite(active)) {
    const double end = links_.animations.back().begin + active;
    const uint64_t serial = links_.animations.back().serial;
    std::weak_ptr<Layer> weak = weak_from_this();
    // The wait runs from now to the end, so a delay before the begin is included: beginning 2
    // seconds from now with 0.5 active, it is 2.5. The weak pointer keeps the timer from holding
    // the layer alive.
    mainQueue().after(end - currentMediaTime(), [weak, serial] {
      if (auto layer = weak.lock()) layer->ended(serial);
    });
  }
}

// Does nothing for an animation removed or stopped in the meantime, so its delegate hears of no
// start.
void Layer::started(uint64_t serial) {
  for (const auto& a : links_.animations) {
    if (a.serial != serial) continue;
    if (a.stopped || !a.animation->delegate) return;
    // A delayed animation starts at its begin time.
    if (const double wait = a.begin - currentMediaTime(); wait > 0) {
      mainQueue().after(wait, [weak = weak_from_this(), serial] {
        if (auto layer = weak.lock()) layer->started(serial);
      });
      return;
    }
    // The delegate may remove the animation, which destroys the list entry, so a pointer is held
    // and the loop is left straight after the call.
    std::shared_ptr<Animation> animation = a.animation;
    animation->delegate->animationDidStart(*animation);
    return;
  }
}

void Layer::ended(uint64_t serial) {
  auto& list = links_.animations;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].serial == serial && !list[i].stopped) {
      stopAnimation(i, true);
      return;
    }
  }
}

// The list and the count are brought up to date before any callback runs, so callbacks may add or
// remove animations. Callers must keep the layer alive and not rely on earlier positions
// afterwards.
void Layer::stopAnimation(size_t index, bool finished) {
  auto& list = links_.animations;
  Attached a = list[index];
  if (!a.stopped) {
    auto running = runningAnimations().find(this);
    // The entry goes at zero because layerHasRunningAnimation tests only for its presence.
    if (running != runningAnimations().end() && --running->second <= 0) runningAnimations().erase(running);
  }
  if (!finished || a.animation->removedOnCompletion) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  } else {
    // A finished animation that is not removed on completion stays in the list and still takes
    // part in presentationLayer. Removing it later erases it without telling anyone again.
    list[index].stopped = true;
  }
  if (a.stopped) return;  // told already at its end
  // The delegate and completion are released once told.
  std::shared_ptr<AnimationDelegate> delegate = std::move(a.animation->delegate);
  std::function<void(bool)> completion = std::move(a.animation->completion);
  // Cleared before the calls below, so a callback can set a new delegate or completion on the same
  // animation without losing it. A moved-from std::function is not guaranteed to be empty, hence
  // the explicit null.
  a.animation->delegate = nullptr;
  a.animation->completion = nullptr;
  if (delegate) delegate->animationDidStop(*a.animation, finished);
  if (completion) completion(finished);
  if (a.options.onStop) a.options.onStop(finished);
}

void Layer::removeAnimationForKey(const std::string& key) {
  assertUiThread("Layer::removeAnimationForKey");
  if (key.empty()) return;
  auto& list = links_.animations;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].key == key) {
      // A stop callback may drop the last outside reference to this layer.
      std::shared_ptr<Layer> keep = shared_from_this();
      stopAnimation(i, false);
      return;
    }
  }
}

void Layer::removeAllAnimations() {
  assertUiThread("Layer::removeAllAnimations");
  // Unlike shared_from_this, this gives null instead of throwing when no shared pointer holds the
  // layer. The loop after it reads the size anew each round, so animations that callbacks add are
  // removed too.
  std::shared_ptr<Layer> keep = weak_from_this().lock();
  while (!links_.animations.empty()) stopAnimation(links_.animations.size() - 1, false);
}

std::shared_ptr<Animation> Layer::animationForKey(const std::string& key) const {
  assertUiThread("Layer::animationForKey");
  if (key.empty()) return nullptr;
  // Also finds a finished animation that was kept in the list.
  for (const auto& a : links_.animations) {
    if (a.key == key) return a.animation;
  }
  return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
  assertUiThread("Layer::animationKeys");
  std::vector<std::string> keys;
  for (const auto& a : links_.animations) {
    if (!a.key.empty()) keys.push_back(a.key);
  }
  return keys;
}

bool layerHasRunningAnimation(const Layer& layer) {
  assertUiThread("layerHasRunningAnimation");
  return runningAnimations().count(&layer) != 0;
}

std::shared_ptr<Layer> Layer::presentationLayer(double time) const {
  assertUiThread("Layer::presentationLayer");
  // clone is virtual, so a subclass can carry its own properties into the copy.
  std::shared_ptr<Layer> copy = clone();
  copy->view_ = nullptr;
  // Applied in the order of attachment, each with the time since its own begin, which is negative
  // before it starts. The copy collects the results while the model is passed unchanged.
  for (const auto& a : links_.animations) a.animation->contribute(time - a.begin, *copy, *this);
  return copy;
}

std::optional<LayerValue> Layer::presentationValue(std::string_view keyPath, double time) const {
  assertUiThread("Layer::presentationValue");
  // Without animations the model value is the presented one, so the copy is spared.
  if (links_.animations.empty()) return valueForKeyPath(keyPath);
  return presentationLayer(time)->valueForKeyPath(keyPath);
}

bool Layer::hasEndingAnimation() const {
  assertUiThread("Layer::hasEndingAnimation");
  return std::any_of(links_.animations.begin(), links_.animations.end(), [](const Attached& a) {
    return !a.stopped && !(a.animation->repeatCount == Animation::kForever);
  });
}

bool Layer::blocksInteraction() const {
  assertUiThread("Layer::blocksInteraction");
  // An animation kept after its end no longer blocks touches.
  return std::any_of(links_.animations.begin(), links_.animations.end(),
                     [](const Attached& a) { return a.options.blocksInteraction && !a.stopped; });
}

}  // namespace platform::ui
