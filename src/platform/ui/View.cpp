/*
 * Keeps a tree of views in step with a tree of layers: geometry, colour and opacity live in the
 * layer, while the view holds subview order, constraints and gesture recognizers. Inside
 * animate(), a property setter records the start value, changes the layer, then records the end
 * value. Layout and drawing are deferred: setters mark the view and schedule a pass, which lays
 * out parents before children and then records drawRect into the layer. A parent owns its subviews
 * and they point back weakly, so a view must be held by a shared pointer before it takes subviews.
 * The current animation and the drawing depth are shared by every view and rely on use from the
 * main thread.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "base/SharedInstance.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/UiPasses.h"
#include "platform/ui/UiThread.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

// One hook for all views. While it is empty, pointInside falls back to basePointInside.
View::PointInsideHook& pointInsideHook() {
  static auto* hook = base::withResetHook(new View::PointInsideHook, [] { pointInsideHook() = nullptr; });
  return *hook;
}

// NaN never equals itself, so without this test it would get past the setters' "unchanged" checks
// and spread through the geometry.
bool finite(const Rect& r) {
  return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
         std::isfinite(r.size.height);
}

// The animate() call whose changes are being recorded.
struct AnimationContext {
  double duration = 0;
  ViewAnimationOptions options;
  // Animations started for this call that have not stopped yet.
  int pending = 0;
  bool allFinished = true;
  // Set once the changes block has returned. Until then an animation that stops early cannot set
  // off the completion while more may still be added.
  bool closed = false;
  std::function<void(bool)> completion;

  // Called whenever an animation stops, and once from animate() when none is pending. The
  // completion is moved out and cleared before it runs, so it runs at most once even if it leads
  // back here.
  void finishIfDone() {
    if (!closed || pending > 0 || !completion) return;
    auto run = std::move(completion);
    completion = nullptr;
    run(allFinished);
  }
};

// Above zero while a drawRect is running; preparePassesForRendering reads it to avoid starting
// passes from inside a drawing.
int& drawingDepth() {
  static int depth = 0;
  return depth;
}

std::shared_ptr<AnimationContext>& currentAnimation() {
  static auto* context = new std::shared_ptr<AnimationContext>;
  return *context;
}

TimingFunction timingOf(ViewAnimationOptions::Curve curve) {
  switch (curve) {
    case ViewAnimationOptions::Curve::easeIn:
      return TimingFunction::easeIn();
    case ViewAnimationOptions::Curve::easeOut:
      return TimingFunction::easeOut();
    case ViewAnimationOptions::Curve::linear:
      return TimingFunction::linear();
    case ViewAnimationOptions::Curve::easeInOut:
      break;
  }
  return TimingFunction::easeInEaseOut();
}

}  // namespace

Point Touch::locationInView(const View* view) const {
  if (view == nullptr) return locationInWindow;
  return view->convertPointFromView(locationInWindow, nullptr);
}

// The comma expression puts the thread check before the layer is created. A frame that is not
// finite is ignored, leaving the layer's default geometry.
View::View(const Rect& frame) : layer_((assertUiThread("View"), Layer::create())) {
  layer_->setView(this);
  if (finite(frame)) layer_->setFrame(frame);
}

// The layer and the subviews are shared and may outlive this view, so their links back to it are
// cut here.
View::~View() {
  layer_->setView(nullptr);
  for (const auto& sub : subviews_) sub->superview_.reset();
}

std::shared_ptr<View> View::create(const Rect& frame) { return std::make_shared<View>(frame); }

// Must run before the layer changes, since it reads the start value from it. Returns null outside
// animate(), for a duration of zero or less, or when the layer has no value for the key; the
// change then happens at once. The end value is filled in later by didAnimate through the returned
// object.
std::shared_ptr<BasicAnimation> View::willAnimate(const char* keyPath) {
  std::shared_ptr<AnimationContext> context = currentAnimation();
  if (!context || context->duration <= 0) return nullptr;
  auto from = layer_->valueForKeyPath(keyPath);
  if (!from) return nullptr;
  auto animation = BasicAnimation::withKeyPath(keyPath);
  animation->fromValue = *from;
  animation->duration = context->duration;
  animation->timingFunction = timingOf(context->options.curve);
  // The layer takes its new value immediately, so during the delay the start value has to be
  // filled backwards; otherwise the view would jump to the end, then back.
  if (context->options.delay > 0) {
    animation->beginTime = currentMediaTime() + context->options.delay;
    animation->fillMode = FillMode::backwards;
  }
  // Counted before the animation is added, so a stop reported straight away cannot take the count
  // below zero.
  ++context->pending;
  Layer::AttachOptions attach;
  attach.blocksInteraction = !context->options.allowUserInteraction;
  // The closure shares ownership of the context, which keeps the completion alive after animate()
  // has returned.
  attach.onStop = [context](bool finished) {
    --context->pending;
    if (!finished) context->allFinished = false;
    context->finishIfDone();
  };
  layer_->addAnimation(animation, keyPath, std::move(attach));
  return animation;
}

void View::didAnimate(const std::shared_ptr<BasicAnimation>& record, const char* keyPath) {
  if (record) record->toValue = layer_->valueForKeyPath(keyPath);
}

// Runs the changes synchronously with a new context in place, then restores the outer one. A
// nested call therefore uses its own duration, options and completion, and the outer call does not
// wait for its animations.
void View::animate(double duration, const ViewAnimationOptions& options, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
  auto context = std::make_shared<AnimationContext>();
  context->duration = std::isfinite(duration) ? duration : 0;
  context->options = options;
  context->completion = std::move(completion);
  std::shared_ptr<AnimationContext> outer = currentAnimation();
  currentAnimation() = context;
  if (changes) changes();
  currentAnimation() = outer;
  context->closed = true;
  // With nothing left to wait for, the completion is still put on the main queue, so it does not
  // run inside animate(). A duration of 0 ends up here and reports true.
  if (context->pending == 0) {
    mainQueue().async([context] { context->finishIfDone(); });
  }
}

void View::setFrame(const Rect& frame) {
  assertUiThread("View::setFrame");
  if (!finite(frame)) {
    Console::write("View: refused a frame that is not finite");
    return;
  }
  if (frame == this->frame()) return;
  const Size old = bounds().size;
  const Point anchor = layer_->anchorPoint();
  // The layer's position is where its anchor point lies in the parent: frame (10, 20, 100, 40)
  // with anchor (0.5, 0.5) gives (60, 40). It is worked out here just to see whether the position
  // needs animating.
  const Point position{frame.origin.x + frame.size.width * anchor.x, frame.origin.y + frame.size.height * anchor.y};
  // Moving and resizing are separate animations, so a pure move animates the position alone. Both
  // start values must be read before setFrame changes them.
  auto moved = position != layer_->position() ? willAnimate("position") : nullptr;
  auto resized = frame.size != old ? willAnimate("bounds") : nullptr;
  layer_->setFrame(frame);
  didAnimate(moved, "position");
  didAnimate(resized, "bounds");
  if (frame.size != old) sizeChanged();
}

void View::setBounds(const Rect& bounds) {
  assertUiThread("View::setBounds");
  if (!finite(bounds)) {
    Console::write("View: refused bounds that are not finite");
    return;
  }
  if (bounds == layer_->bounds()) return;
  const Size old = layer_->bounds().size;
  auto record = willAnimate("bounds");
  layer_->setBounds(bounds);
  didAnimate(record, "bounds");
  // A change of origin alone, as in scrolling, moves the content without a new layout or
  // frameDidChange.
  if (bounds.size != old) sizeChanged();
}

void View::setCenter(const Point& center) {
  assertUiThread("View::setCenter");
  if (!std::isfinite(center.x) || !std::isfinite(center.y)) {
    Console::write("View: refused a centre that is not finite");
    return;
  }
  if (center == layer_->position()) return;
  auto record = willAnimate("position");
  layer_->setPosition(center);
  didAnimate(record, "position");
}

void View::setTransform(const graphics::AffineTransform& transform) {
  assertUiThread("View::setTransform");
  const Transform3D t = Transform3D::fromAffine(transform);
  if (t == layer_->transform()) return;
  auto record = willAnimate("transform");
  layer_->setTransform(t);
  didAnimate(record, "transform");
}

void View::setBackgroundColor(std::optional<Color> color) {
  assertUiThread("View::setBackgroundColor");
  if (color == layer_->backgroundColor()) return;
  // Animates only from one colour to another; going to or from no colour leaves one end without a
  // value, so that change is immediate.
  auto record = color && layer_->backgroundColor() ? willAnimate("backgroundColor") : nullptr;
  layer_->setBackgroundColor(color);
  didAnimate(record, "backgroundColor");
}

void View::setAlpha(double alpha) {
  assertUiThread("View::setAlpha");
  if (!std::isfinite(alpha) || alpha == layer_->opacity()) return;
  auto record = willAnimate("opacity");
  layer_->setOpacity(alpha);
  didAnimate(record, "opacity");
}

// The frameDidChange hook comes last and sees the new size already in the layer. TextView uses it
// to measure its text again.
void View::sizeChanged() {
  setNeedsLayout();
  setNeedsDisplay();
  frameDidChange();
}

void View::addSubview(const std::shared_ptr<View>& view) {
  assertUiThread("View::addSubview");
  insertSubviewAtIndex(view, subviews_.size());
}

void View::insertSubviewAtIndex(const std::shared_ptr<View>& view, size_t index) {
  assertUiThread("View::insertSubviewAtIndex");
  if (!view) return;
  // isDescendantOf counts the view itself, so this refuses both self and ancestors. A cycle would
  // keep the walks up the superviews, such as window(), from ending.
  if (isDescendantOf(*view)) {
    Console::write("View: refused to add a view to itself or to one of its own subviews");
    return;
  }
  // Without a shared owner weak_from_this() is empty and the child would get no superview. This is
  // the case inside a constructor, so subviews cannot be added there.
  if (weak_from_this().expired()) {
    Console::write("View: refused to add a subview to a view that is not held by a shared pointer");
    return;
  }
  insertAt(view, index);
}

// Shared by adding and reordering; callers have ruled out null and cycles. The index refers to the
// subview list as it was before the view is taken out.
void View::insertAt(const std::shared_ptr<View>& view, size_t index) {
  std::shared_ptr<View> keep = view;  // removing it may drop the last other reference
  const bool sameParent = keep->superview().get() == this;
  const bool wasInWindow = keep->window() != nullptr;
  if (sameParent) {
    auto it = std::find(subviews_.begin(), subviews_.end(), keep);
    // Taking the view out shifts the later ones down by one: in A, B, C, moving A to index 2
    // becomes index 1 and gives B, A, C, still just before C.
    if (static_cast<size_t>(it - subviews_.begin()) < index) --index;
    subviews_.erase(it);
  } else {
    keep->removeFromSuperview();
  }
  index = std::min(index, subviews_.size());
  // The layer goes just above the layer of the subview below it.
  size_t layerIndex = 0;
  // The layer index is looked up from a neighbour's layer instead of reusing the subview index,
  // since the layer may also hold sublayers that belong to no subview.
  if (index > 0) {
    const auto& below = subviews_[index - 1]->layer_;
    const auto& list = layer_->sublayers();
    layerIndex = static_cast<size_t>(std::find(list.begin(), list.end(), below) - list.begin()) + 1;
  } else if (!subviews_.empty()) {
    const auto& list = layer_->sublayers();
    layerIndex = static_cast<size_t>(std::find(list.begin(), list.end(), subviews_.front()->layer_) - list.begin());
  } else {
    layerIndex = layer_->sublayers().size();
  }
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->superview_ = weak_from_this();
  layer_->insertSublayerAtIndex(keep->layer_, layerIndex);
  // Reordering within one parent tells nothing. A view taken from another parent in a window is
  // told twice: by removeFromSuperview while it has no window, and here once its new superview is
  // set.
  if (!sameParent && (wasInWindow || keep->window() != nullptr)) keep->notifyMovedToWindow();
  setNeedsLayout();
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  assertUiThread("View::insertSubviewBelow");
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  // A sibling that is not a subview here puts the view on top. In A, B, C, going below B means
  // index 1 and going above it means index 2.
  insertSubviewAtIndex(view, it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  assertUiThread("View::insertSubviewAbove");
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  insertSubviewAtIndex(view,
                       it == subviews_.end() ? subviews_.size() : static_cast<size_t>(it - subviews_.begin()) + 1);
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  assertUiThread("View::bringSubviewToFront");
  // Views with another parent are ignored. The size still counts the view itself; insertAt takes
  // off that one after removing it.
  if (view && view->superview().get() == this) insertAt(view, subviews_.size());
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  assertUiThread("View::sendSubviewToBack");
  if (view && view->superview().get() == this) insertAt(view, 0);
}

void View::removeFromSuperview() {
  assertUiThread("View::removeFromSuperview");
  std::shared_ptr<View> parent = superview_.lock();
  if (!parent) return;
  // The parent's list may hold the last reference, and this view is still used after being erased
  // from it.
  std::shared_ptr<View> keep = shared_from_this();
  // Has to be read while the superview link still exists; afterwards window() can no longer reach
  // the window.
  const bool wasInWindow = window() != nullptr;
  layer_->removeFromSuperlayer();
  superview_.reset();
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  // The constraints that tie the view to its old family go with it, as on the
  // platform: left behind they could never resolve again.
  auto& held = parent->constraints_;
  held.erase(std::remove_if(held.begin(), held.end(),
                            [this](const std::shared_ptr<LayoutConstraint>& c) {
                              return c && (c->firstItem().get() == this || c->secondItem().get() == this);
                            }),
             held.end());
  if (wasInWindow) notifyMovedToWindow();
}

void View::notifyMovedToWindow() {
  didMoveToWindow();
  // A text input that leaves the windows gives up the keyboard, as on the
  // platform: it would otherwise keep it over whatever replaced it.
  if (window() == nullptr && TextInput::currentView().get() == this) TextInput::current()->resignFirstResponder();
  // Works on a copy because didMoveToWindow may add or remove subviews. This view is told before
  // its subviews.
  std::vector<std::shared_ptr<View>> subs = subviews_;
  for (const auto& s : subs) s->notifyMovedToWindow();
}

bool View::isDescendantOf(const View& view) const {
  assertUiThread("View::isDescendantOf");
  if (this == &view) return true;
  for (std::shared_ptr<View> v = superview_.lock(); v; v = v->superview_.lock()) {
    if (v.get() == &view) return true;
  }
  return false;
}

// The default is the current size, so sizeToFit changes nothing until a subclass overrides this.
Size View::sizeThatFits(const Size& /*size*/) const { return bounds().size; }

void View::sizeToFit() { setFrame({frame().origin, sizeThatFits(bounds().size)}); }

// Depth first, starting with this view: if several views share a tag, the first one met in subview
// order is returned.
std::shared_ptr<View> View::viewWithTag(long tag) {
  assertUiThread("View::viewWithTag");
  if (tag_ == tag) return shared_from_this();
  for (const auto& s : subviews_) {
    if (auto found = s->viewWithTag(tag)) return found;
  }
  return nullptr;
}

// Climbs to the topmost view and returns it only if it is a Window, so a detached tree has no
// window and a window returns itself.
std::shared_ptr<Window> View::window() const {
  assertUiThread("View::window");
  const View* root = this;
  for (auto up = superview_.lock(); up; up = up->superview_.lock()) root = up.get();
  if (!root->isKindOfClass("Window")) return nullptr;
  return const_cast<View*>(root)->selfAs<Window>();
}

Point View::convertPointToView(const Point& point, const View* view) const {
  assertUiThread("View::convertPointToView");
  Point p = point;
  // Climbs to the root, whose own layer is not applied; that is why a null view means root
  // coordinates. A point (5, 5) in an untransformed, unscrolled view at (10, 20) becomes (15, 25).
  // The second step descends to the target, so both views need the same root for a meaningful
  // result.
  for (const View* v = this; v->superview(); v = v->superview().get()) p = v->layer_->convertPointToSuperlayer(p);
  return view == nullptr ? p : view->convertPointFromView(p, nullptr);
}

Point View::convertPointFromView(const Point& point, const View* view) const {
  assertUiThread("View::convertPointFromView");
  const Point inRoot = view == nullptr ? point : view->convertPointToView(point, nullptr);
  std::vector<const View*> chain;
  for (const View* v = this; v->superview(); v = v->superview().get()) chain.push_back(v);
  Point p = inRoot;
  // The chain was gathered from this view upwards but must be applied from the root down, each
  // step taking the point from a parent into its child.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->layer_->convertPointFromSuperlayer(p);
  return p;
}

Rect View::convertRectToView(const Rect& rect, const View* view) const {
  assertUiThread("View::convertRectToView");
  const Point corners[] = {
      {rect.minX(), rect.minY()}, {rect.maxX(), rect.minY()}, {rect.minX(), rect.maxY()}, {rect.maxX(), rect.maxY()}};
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  // Every corner is converted because a transform may rotate the rectangle; the result is the
  // upright box around them. A 100 by 40 rectangle turned by 90 degrees gives 40 by 100.
  for (const Point& c : corners) {
    const Point p = convertPointToView(c, view);
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  return Rect::make(minX, minY, maxX - minX, maxY - minY);
}

void View::setNeedsLayout() {
  assertUiThread("View::setNeedsLayout");
  needsLayout_ = true;
  schedulePasses();
}

void View::layoutIfNeeded() {
  assertUiThread("View::layoutIfNeeded");
  std::shared_ptr<View> keep = weak_from_this().lock();
  if (needsLayout_) {
    // Cleared before laying out, so a setNeedsLayout made during layout is kept for another pass
    // instead of being wiped.
    needsLayout_ = false;
    std::shared_ptr<ViewController> controller = viewController_.lock();
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller) controller->viewDidLayoutSubviews();
  }
  // Subviews are visited even when this view was up to date, since one of them may be marked on
  // its own. The copy guards against changes to the list during layout.
  std::vector<std::shared_ptr<View>> subs = subviews_;
  for (const auto& s : subs) s->layoutIfNeeded();
}

// The default layout resolves this view's own constraints, and a failure is only written to the
// console. A subclass that overrides this without calling it leaves the constraints unresolved.
void View::layoutSubviews() {
  if (constraints_.empty()) return;
  if (auto status = LayoutConstraint::resolve(constraints_); !status.ok()) {
    Console::write("View: " + status.error().message);
  }
}

void View::addConstraint(std::shared_ptr<LayoutConstraint> constraint) {
  assertUiThread("View::addConstraint");
  if (!constraint) return;
  constraints_.push_back(std::move(constraint));
  setNeedsLayout();
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
  assertUiThread("View::removeConstraint");
  constraints_.erase(std::remove(constraints_.begin(), constraints_.end(), constraint), constraints_.end());
  setNeedsLayout();
}

void View::setNeedsDisplay() {
  assertUiThread("View::setNeedsDisplay");
  needsDisplay_ = true;
  schedulePasses();
}

void View::displayIfNeeded() {
  assertUiThread("View::displayIfNeeded");
  if (!needsDisplay_) return;
  // Cleared before drawing, so a setNeedsDisplay made from drawRect asks for another drawing. The
  // layer keeps its previous drawing until the new recording is complete.
  needsDisplay_ = false;
  auto recording = std::make_shared<graphics::RecordingContext>();
  ++drawingDepth();
  drawRect(*recording, bounds());
  --drawingDepth();
  ++displayCount_;
  layer_->setDrawing(std::move(recording));
}

// Lays out the whole subtree before displaying any of it, because layout can resize views and so
// mark them for display. Called from within a drawRect, it does nothing.
void View::preparePassesForRendering(View& view) {
  if (drawingDepth() > 0) return;
  view.layoutIfNeeded();
  const std::function<void(View&)> display = [&display](View& v) {
    v.displayIfNeeded();
    std::vector<std::shared_ptr<View>> subs = v.subviews_;
    for (const auto& s : subs) display(*s);
  };
  display(view);
}

// Tries subviews from last to first, as later ones lie in front, and falls back to this view. When
// this view takes no touches or the point is outside it, its subviews are not asked, even where
// they stick out.
std::shared_ptr<View> View::hitTest(const Point& point) {
  assertUiThread("View::hitTest");
  if (!acceptsTouches() || !pointInside(point)) return nullptr;
  std::vector<std::shared_ptr<View>> subs = subviews_;
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    if (auto hit = (*it)->hitTest((*it)->layer_->convertPointFromSuperlayer(point))) return hit;
  }
  return shared_from_this();
}

// A hook replaces the bounds test for every view; it can call basePointInside for the usual answer
// without coming back here.
bool View::pointInside(const Point& point) const {
  const auto& hook = pointInsideHook();
  return hook ? hook(*this, point) : basePointInside(point);
}

bool View::basePointInside(const Point& point) const {
  assertUiThread("View::basePointInside");
  return bounds().contains(point);
}

void View::setPointInsideHook(PointInsideHook hook) { pointInsideHook() = std::move(hook); }

bool View::acceptsTouches() const {
  assertUiThread("View::acceptsTouches");
  // An alpha of 0.01 or less counts as invisible. Animations made in willAnimate ask the layer to
  // block interaction unless allowUserInteraction is set.
  return !isHidden() && userInteractionEnabled_ && alpha() > 0.01 && !layer_->blocksInteraction();
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  assertUiThread("View::addGestureRecognizer");
  if (!recognizer) return;
  // A recognizer belongs to one view at a time, so it leaves its former view first. Adding it
  // again to the same view moves it to the end of the list.
  if (auto old = recognizer->view()) old->removeGestureRecognizer(recognizer);
  recognizers_.push_back(recognizer);
  recognizer->setView(weak_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  assertUiThread("View::removeGestureRecognizer");
  auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
  if (it == recognizers_.end()) return;
  // The link is cleared before the erase, which may release the last reference to the recognizer.
  // One that is not on this view was left alone above, keeping its link to its real view.
  recognizer->setView({});
  recognizers_.erase(it);
}

}  // namespace platform::ui
