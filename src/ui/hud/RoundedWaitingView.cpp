/*
 * Builds a tree of named layers, lays them out in proportion to the view and runs one animation on
 * them, known as "rotation". create() makes the layers, then sets their properties, then their
 * frames; the later steps find the layers by name in layers_, so they need them to exist.
 * addRotationAnimation() puts a group on each of the layers in rotationLayers(). Their stops come
 * back through StopForwarder to animationDidStopFinished(), which can freeze the layers as they
 * look, remove the groups and run a registered block.
 */
#include "ui/hud/RoundedWaitingView.h"

#include <algorithm>
#include <numbers>

#include "platform/graphics/ImageCatalog.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/ReplicatorLayer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ShapeLayer.h"

using platform::graphics::Color;
using platform::graphics::LineCap;
using platform::graphics::LineJoin;
using platform::graphics::Path;
using platform::ui::AnimationGroup;
using platform::ui::FillMode;
using platform::ui::KeyframeAnimation;
using platform::ui::ReplicatorLayer;
using platform::ui::ShapeLayer;
using platform::ui::Transaction;
using platform::ui::Transform3D;

namespace {

// About -268.4 degrees: the mask's own angle, in force while no animation turns it. The animation
// sweeps the 300 degrees between the two angles below.
constexpr double kMaskRotation = -4.6849873111283795;
constexpr double kMaskFrom = -3.6651914291880923;  // -210 degrees
constexpr double kMaskTo = -8.901179185171081;     // -510 degrees

// One change of the layer tree with implicit animations off.
template <class F>
void withoutActions(F f) {
  Transaction::begin();
  Transaction::setDisableActions(true);
  f();
  Transaction::commit();
}

// Tells the view about stops without keeping it alive.
class StopForwarder : public platform::ui::AnimationDelegate {
 public:
  explicit StopForwarder(std::weak_ptr<RoundedWaitingView> view) : view_(std::move(view)) {}
  void animationDidStop(platform::ui::Animation& animation, bool finished) override {
    if (auto view = view_.lock()) view->animationDidStopFinished(animation, finished);
  }

 private:
  std::weak_ptr<RoundedWaitingView> view_;
};

// A straight run between two values. Filling forwards and staying on the layer after the end
// together keep the last value on screen; without them the layer would jump back to its own value.
std::shared_ptr<KeyframeAnimation> keyframes(const char* keyPath, platform::ui::LayerValue from,
                                             platform::ui::LayerValue to, double duration) {
  auto a = KeyframeAnimation::withKeyPath(keyPath);
  a->values = {from, to};
  a->keyTimes = {0, 1};
  a->duration = duration;
  a->fillMode = FillMode::forwards;
  a->removedOnCompletion = false;
  return a;
}

// Its members' longest reach: begin plus duration times repetitions (1 for
// none), doubled when autoreversing.
double longestMember(const AnimationGroup& group) {
  // A member that begins at 0.5 with an effective duration of 2, three repetitions and autoreverse
  // reaches 0.5 + 2 * 3 * 2 = 12.5. A group without members gives 0.
  double longest = 0;
  for (const auto& m : group.animations) {
    const double repeats = m->repeatCount > 0 ? m->repeatCount : 1;
    longest = std::max(longest, m->beginTime + m->effectiveDuration() * repeats * (m->autoreverses ? 2 : 1));
  }
  return longest;
}

}  // namespace

// Frames come last because the mask's anchor point is set with the properties, and a frame becomes
// a position through the anchor point; moving the anchor afterwards would shift the mask.
std::shared_ptr<RoundedWaitingView> RoundedWaitingView::create(const Rect& frame) {
  auto view = std::make_shared<RoundedWaitingView>(frame);
  view->setupLayers();
  view->resetLayerPropertiesForLayerIdentifiers(std::nullopt);
  view->setupLayerFrames();
  return view;
}

std::shared_ptr<platform::ui::Layer> RoundedWaitingView::layerNamed(const std::string& name) const {
  auto it = layers_.find(name);
  return it == layers_.end() ? nullptr : it->second;
}

void RoundedWaitingView::setupLayers() {
  withoutActions([&] {
    // Registers the layer under its name and hangs it below the parent, if there is one. maskLayer
    // has none, since a mask is attached through setMask() and not as a sublayer.
    const auto add = [&](const std::string& name, std::shared_ptr<Layer> layer, const std::shared_ptr<Layer>& parent) {
      layer->name = name;
      layers_[name] = layer;
      if (parent) parent->addSublayer(layer);
      return layer;
    };
    add("backgroundTrack", ShapeLayer::create(), layer());
    add("imageLayer", Layer::create(), layer());
    auto container = add("replicatorContainer", Layer::create(), layer());
    auto replicator = add("replicator", ReplicatorLayer::create(), container);
    add("roundedRect", ShapeLayer::create(), replicator);
    auto upsideDown = add("replicatorUpsiteDown", ReplicatorLayer::create(), container);
    add("roundedRectReplicator", ShapeLayer::create(), upsideDown);
    container->setMask(add("maskLayer", Layer::create(), nullptr));
  });
}

// An empty set selects no layer, and unknown names in a set are ignored. The casts rely on
// setupLayers() having made the layer of each name with the matching type.
void RoundedWaitingView::resetLayerPropertiesForLayerIdentifiers(
    const std::optional<std::set<std::string>>& identifiers) {
  const auto wanted = [&](const std::string& name) { return !identifiers || identifiers->count(name) > 0; };
  const auto stroke = [](ShapeLayer& s) {
    s.setLineCap(LineCap::round);
    s.setLineJoin(LineJoin::round);
    s.setFillColor(std::nullopt);
    s.setStrokeColor(Color::white());
    s.setLineWidth(5);
    // A stroke of one fortieth of the outline. addRotationAnimation() keeps that length while it
    // moves: 0.5 - 0.475 = 0.025.
    s.setStrokeEnd(0.025);
  };
  const auto replicate = [](ReplicatorLayer& r) {
    // The identity transform puts the 40 copies in one place, so the delay alone spreads them into
    // a trail: counted from 0, copy 39 runs 39 * 0.01 = 0.39 seconds behind the first. Alpha falls
    // by 0.03 a copy and reaches 0 at copy 33 (0.99 - 33 * 0.03), which fades the tail out.
    r.instanceCount = 40;
    r.instanceDelay = 0.01;
    r.instanceColor = {1, 0.373, 0, 0.99};
    r.instanceRedOffset = r.instanceGreenOffset = r.instanceBlueOffset = 0.005;
    r.instanceAlphaOffset = -0.03;
    r.instanceTransform = Transform3D::identity();
  };
  withoutActions([&] {
    if (wanted("backgroundTrack")) {
      auto& s = static_cast<ShapeLayer&>(*layers_.at("backgroundTrack"));
      s.setLineCap(LineCap::round);
      s.setLineJoin(LineJoin::round);
      s.setFillColor(Color::white());
      s.setStrokeColor(Color{0, 0, 0, 0.08});
      s.setLineWidth(5);
    }
    if (wanted("imageLayer")) {
      auto& l = *layers_.at("imageLayer");
      l.setBackgroundColor(Color{0, 0, 0, 0});
      l.setContents(platform::graphics::ImageCatalog::shared().named(kImageName, platform::ui::Screen::main().scale()));
      l.setContentsGravity(platform::ui::ContentsGravity::resizeAspectFill);
    }
    if (wanted("replicatorContainer")) layers_.at("replicatorContainer")->setBackgroundColor(Color{0.522, 0.749, 1, 0});
    if (wanted("replicator")) replicate(static_cast<ReplicatorLayer&>(*layers_.at("replicator")));
    if (wanted("roundedRect")) stroke(static_cast<ShapeLayer&>(*layers_.at("roundedRect")));
    if (wanted("replicatorUpsiteDown")) {
      auto& r = static_cast<ReplicatorLayer&>(*layers_.at("replicatorUpsiteDown"));
      replicate(r);
      r.setTransform(Transform3D::rotation(-std::numbers::pi, 0, 0, 1));
    }
    if (wanted("roundedRectReplicator")) stroke(static_cast<ShapeLayer&>(*layers_.at("roundedRectReplicator")));
    if (wanted("maskLayer")) {
      auto& m = *layers_.at("maskLayer");
      // The middle of the top edge is the point the mask turns about.
      m.setAnchorPoint({0.5, 0});
      m.setTransform(Transform3D::rotation(kMaskRotation, 0, 0, 1));
      // A mask counts by its opacity: the trails show where this rectangle lies and are hidden
      // elsewhere.
      m.setBackgroundColor(Color::black());
    }
  });
}

void RoundedWaitingView::setupLayerFrames() {
  // A frame change can come before setupLayers() has run, and at() below would throw on the empty
  // map.
  if (layers_.empty()) return;
  withoutActions([&] {
    // Frames are fractions of the parent's size, so a parent must be placed before the children
    // that read its bounds. A view 100 points wide gives a container of 100.294 and a replicator
    // of 100.294 * 0.99787, about 100.08.
    const auto place = [](Layer& l, const Rect& parent, double x, double y, double w, double h) {
      const double W = parent.size.width, H = parent.size.height;
      l.setFrame(Rect::make(x * W, y * H, w * W, h * H));
    };
    const auto shape = [](Layer& l) { static_cast<ShapeLayer&>(l).setPath(roundedRectPathWithBounds(l.bounds())); };
    const Rect view = bounds();
    auto& track = *layers_.at("backgroundTrack");
    place(track, view, 0, 0, 1, 1);
    shape(track);
    place(*layers_.at("imageLayer"), view, -0.00102, 0, 1, 1);
    auto& container = *layers_.at("replicatorContainer");
    place(container, view, 0, 0, 1.00294, 1.00294);
    const Rect inContainer = container.bounds();
    auto& replicator = *layers_.at("replicator");
    place(replicator, inContainer, 0, 0, 0.99787, 0.99707);
    auto& rounded = *layers_.at("roundedRect");
    place(rounded, replicator.bounds(), 0.0004, 0, 0.99919, 1);
    shape(rounded);
    auto& upsideDown = *layers_.at("replicatorUpsiteDown");
    // A frame is the box around the transformed layer. Set under a rotation, it would have the
    // bounds worked out through that rotation, so the transform goes to identity first and comes
    // back afterwards. The mask below needs the same.
    upsideDown.setTransform(Transform3D::identity());
    place(upsideDown, inContainer, 0, 0, 0.99787, 0.99707);
    upsideDown.setTransform(Transform3D::rotation(-std::numbers::pi, 0, 0, 1));
    auto& mirrored = *layers_.at("roundedRectReplicator");
    place(mirrored, upsideDown.bounds(), 0.0004, 0, 0.99919, 1);
    shape(mirrored);
    auto& mask = *layers_.at("maskLayer");
    mask.setTransform(Transform3D::identity());
    // The middle lies at -0.33756 + 1.69945 / 2 = 0.512 and the top at 0.5, so the anchor, and
    // with it the pivot, falls close to the container's centre.
    place(mask, inContainer, -0.33756, 0.5, 1.69945, 0.70051);
    mask.setTransform(Transform3D::rotation(kMaskRotation, 0, 0, 1));
  });
}

// Runs from the upper left corner down the left side, along the bottom, up the right side and back
// along the top. As c = 1 - a and d = 1 - b, the shape matches itself after half a turn, and the
// point at half its length lies diagonally opposite the start. On a side of 100 points the corners
// take 17.647 at each end.
Path RoundedWaitingView::roundedRectPathWithBounds(const Rect& bounds) {
  constexpr double a = 0.17647, b = 0.07901, c = 0.82353, d = 0.92099;
  const double x = bounds.origin.x, y = bounds.origin.y, w = bounds.size.width, h = bounds.size.height;
  Path p;
  p.moveTo({x + a * w, y});
  p.curveTo({x + b * w, y}, {x, y + b * h}, {x, y + a * h});
  p.lineTo({x, y + c * h});
  p.curveTo({x, y + d * h}, {x + b * w, y + h}, {x + a * w, y + h});
  p.lineTo({x + c * w, y + h});
  p.curveTo({x + d * w, y + h}, {x + w, y + d * h}, {x + w, y + c * h});
  p.lineTo({x + w, y + a * h});
  p.curveTo({x + w, y + b * h}, {x + d * w, y}, {x + c * w, y});
  p.closeSubpath();
  p.moveTo({x + a * w, y});
  return p;
}

// addRotationAnimation() picks these by index, so the order matters; adding, sampling and removing
// share the keys.
std::vector<std::pair<std::shared_ptr<platform::ui::Layer>, std::string>> RoundedWaitingView::rotationLayers() const {
  return {{layers_.at("replicatorContainer"), "replicatorContainerRotationAnim"},
          {layers_.at("roundedRect"), "roundedRectRotationAnim"},
          {layers_.at("roundedRectReplicator"), "roundedRectReplicatorRotationAnim"},
          {layers_.at("maskLayer"), "maskLayerRotationAnim"}};
}

void RoundedWaitingView::addRotationAnimation() {
  auto forwarder = std::make_shared<StopForwarder>(selfAs<RoundedWaitingView>());
  const auto group = [&](std::vector<std::shared_ptr<platform::ui::Animation>> members, bool forever) {
    auto g = AnimationGroup::make();
    g->animations = std::move(members);
    g->fillMode = FillMode::forwards;
    g->removedOnCompletion = false;
    // Needs the members in place: a group cuts off whatever runs past its own duration.
    g->duration = longestMember(*g);
    if (forever) g->repeatCount = platform::ui::Animation::kForever;
    g->setValueForKey("animId", std::string(kRotation));
    g->delegate = forwarder;
    return g;
  };
  // Used as both start and end value, so the container is held flipped top to bottom without
  // moving. One run is enough, because the end value is kept.
  const Transform3D mirrored = Transform3D::scaling(1, -1, 1);
  const auto strokes = [&] {
    // Both ends move by 0.5, so the stroke travels the second half of the outline. The other
    // replicator is turned by half a turn and covers the first half with the same values.
    return group({keyframes("strokeStart", 0.475, 0.975, 1), keyframes("strokeEnd", 0.5, 1.0, 1)}, true);
  };
  const auto targets = rotationLayers();
  targets[0].first->addAnimation(group({keyframes("transform", mirrored, mirrored, 1)}, false), targets[0].second);
  targets[1].first->addAnimation(strokes(), targets[1].second);
  targets[2].first->addAnimation(strokes(), targets[2].second);
  targets[3].first->addAnimation(group({keyframes("transform.rotation.z", kMaskFrom, kMaskTo, 2)}, true),
                                 targets[3].second);
}

void RoundedWaitingView::removeAnimationsForAnimationId(const std::string& identifier) {
  if (identifier != kRotation) return;
  withoutActions([&] {
    for (const auto& [layer, key] : rotationLayers()) layer->removeAnimationForKey(key);
  });
}

// Writes the values on screen into the layers themselves, so that removing the groups causes no
// jump. It must run before the removal, because it learns the key paths from the groups still on
// the layers.
void RoundedWaitingView::updateLayerValuesForAnimationId(const std::string& identifier) {
  if (identifier != kRotation) return;
  const double now = platform::ui::currentMediaTime();
  withoutActions([&] {
    for (const auto& [layer, key] : rotationLayers()) {
      auto group = std::dynamic_pointer_cast<AnimationGroup>(layer->animationForKey(key));
      if (!group) continue;
      for (const auto& member : group->animations) {
        const auto* property = dynamic_cast<const platform::ui::PropertyAnimation*>(member.get());
        if (!property) continue;
        if (auto value = layer->presentationValue(property->keyPath, now)) {
          layer->setValueForKeyPath(property->keyPath, *value);
        }
      }
    }
  });
}

void RoundedWaitingView::removeAllAnimations() {
  withoutActions([&] {
    for (const auto& [name, layer] : layers_) layer->removeAllAnimations();
    // The container stays in layers_, so later calls and frame changes still find it.
    layers_.at("replicatorContainer")->removeFromSuperlayer();
  });
}

void RoundedWaitingView::setCompletionBlock(const std::shared_ptr<platform::ui::Animation>& animation,
                                            Completion completion) {
  if (animation) completionBlocks_[animation.get()] = {animation, std::move(completion)};
}

void RoundedWaitingView::animationDidStopFinished(platform::ui::Animation& animation, bool finished) {
  auto it = completionBlocks_.find(&animation);
  // An address can be used again once its animation is freed; the expired pointer exposes such a
  // stale entry.
  if (it == completionBlocks_.end() || it->second.animation.expired()) return;
  Completion completion = std::move(it->second.completion);
  // Erased before the groups are removed, so the block runs at most once even if that removal
  // reports another stop.
  completionBlocks_.erase(it);
  const auto needEnd = animation.valueForKey("needEndAnim");
  const bool needEndAnim = needEnd && std::holds_alternative<bool>(*needEnd) && std::get<bool>(*needEnd);
  // An interrupted animation freezes the layers if it carries needEndAnim as a true bool; a
  // missing value or another type counts as false.
  if ((finished && updateLayerValueForCompletedAnimation) || needEndAnim) {
    const auto id = animation.valueForKey("animId");
    const std::string identifier = id && std::holds_alternative<std::string>(*id) ? std::get<std::string>(*id) : "";
    updateLayerValuesForAnimationId(identifier);
    removeAnimationsForAnimationId(identifier);
  }
  // Comes last, so a block that starts the animation again does not have it removed here.
  if (completion) completion(finished);
}
