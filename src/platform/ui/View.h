#pragma once

#include <cassert>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/UiThread.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace platform::ui {

class GestureRecognizer;
class LayoutConstraint;
class ViewController;
class Window;

// Declares a view class's name and its place in the kind-of chain; put it in
// the public part of every view class: UI_VIEW_CLASS(Button, Control).
#define UI_VIEW_CLASS(Name, Base)                          \
  const char* className() const override { return #Name; } \
  bool isKindOfClass(std::string_view name) const override { return name == #Name || Base::isKindOfClass(name); }

// A part of what a view draws itself that a person finds by its text (a
// heading or a link of a web page), as assistive technology sees it: its
// label and its frame in the view's bounds.
struct AccessibilityElement {
  std::string label;
  Rect frame;
  bool operator==(const AccessibilityElement&) const = default;
};

// Options of View::animate.
struct ViewAnimationOptions {
  enum class Curve { easeInOut, easeIn, easeOut, linear };
  Curve curve = Curve::easeInOut;
  bool allowUserInteraction = false;
  double delay = 0;
};

// A node of the headless view tree, backed by a Layer that holds its
// geometry and look (frame, bounds, centre, transform, alpha, colour,
// hidden flag): one source of truth, which the renderer reads.
//
// Ownership: views live in shared pointers (create(), or std::make_shared
// for a subclass); a view holds its subviews, layer and gesture
// recognisers; the superview is weak. Main thread only (debug builds abort
// elsewhere).
//
// Passes: setNeedsLayout and setNeedsDisplay mark the view; at the end of
// each turn of the main loop every window's tree is laid out (layoutSubviews,
// whose default resolves the view's constraints) and then displayed
// (drawRect into a RecordingContext kept on the layer; displayCount counts
// the draws). layoutIfNeeded and displayIfNeeded run them at once.
//
// Touches: hitTest finds the deepest view that would take a touch at a
// point; pointInside decides per view (one hook may replace the base test
// for every view, see setPointInsideHook).
class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(const Rect& frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  static std::shared_ptr<View> create(const Rect& frame = {});

  virtual const char* className() const { return "View"; }
  // Whether the view is of the named class or a subclass of it.
  virtual bool isKindOfClass(std::string_view name) const { return name == "View"; }

  const std::shared_ptr<Layer>& layer() const { return layer_; }

  // This view as its own class T, for handing itself to callbacks and
  // delegates; the weak form for closures that must not keep it alive. The
  // view must be a T (debug builds abort otherwise) held by a shared pointer.
  template <class T>
  std::shared_ptr<T> selfAs() {
    static_assert(std::is_base_of_v<View, T>);
    assert(dynamic_cast<T*>(this) != nullptr);
    return std::static_pointer_cast<T>(shared_from_this());
  }
  template <class T>
  std::weak_ptr<T> weakSelfAs() {
    return selfAs<T>();
  }

  // Geometry (in the superview's coordinates, unless bounds). A frame,
  // centre or bounds with a value that is not finite is refused with a
  // console line.
  Rect frame() const { return layer_->frame(); }
  virtual void setFrame(const Rect& frame);
  Rect bounds() const { return layer_->bounds(); }
  void setBounds(const Rect& bounds);
  Point center() const { return layer_->position(); }
  void setCenter(const Point& center);
  graphics::AffineTransform transform() const { return layer_->transform().affine(); }
  void setTransform(const graphics::AffineTransform& transform);

  // Look.
  const std::optional<Color>& backgroundColor() const { return layer_->backgroundColor(); }
  void setBackgroundColor(std::optional<Color> color);
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double alpha);
  bool isHidden() const { return layer_->isHidden(); }
  void setHidden(bool hidden) { assertUiThread("View::setHidden"), layer_->setHidden(hidden); }
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { assertUiThread("View::setClipsToBounds"), layer_->setMasksToBounds(clips); }

  // Identity.
  long tag() const { return tag_; }
  void setTag(long tag) { assertUiThread("View::setTag"), tag_ = tag; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) {
    assertUiThread("View::setAccessibilityIdentifier"), accessibilityIdentifier_ = std::move(id);
  }
  // The parts of its own drawing the view names (none by default).
  virtual std::vector<AccessibilityElement> accessibilityElements() const { return {}; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) {
    assertUiThread("View::setUserInteractionEnabled"), userInteractionEnabled_ = enabled;
  }

  // Tree, back to front.
  const std::vector<std::shared_ptr<View>>& subviews() const { return assertUiThread("View::subviews"), subviews_; }
  std::shared_ptr<View> superview() const { return assertUiThread("View::superview"), superview_.lock(); }
  // Puts `view` in front of the other subviews, taking it from its former
  // superview. Adding a view to itself or to one of its own subviews would
  // make a cycle: it is refused with a console line, and so is a view that is
  // not held by a shared pointer.
  void addSubview(const std::shared_ptr<View>& view);
  // An index past the end puts it in front.
  void insertSubviewAtIndex(const std::shared_ptr<View>& view, size_t index);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  void removeFromSuperview();
  // Whether this view is `view` or lies below it.
  bool isDescendantOf(const View& view) const;
  // This view or the first below it (depth first) with the tag.
  std::shared_ptr<View> viewWithTag(long tag);
  // The window at the root of the tree; null when the root is no window.
  std::shared_ptr<Window> window() const;

  // Between this view's bounds and another view's (null: the root of the tree).
  Point convertPointToView(const Point& point, const View* view) const;
  Point convertPointFromView(const Point& point, const View* view) const;
  Rect convertRectToView(const Rect& rect, const View* view) const;

  // Size. sizeThatFits answers the size the view would take within `size`;
  // the base answers its current size. intrinsicContentSize is the size its
  // content asks for, kNoIntrinsicMetric on an axis that asks for none (the
  // base on both). sizeToFit gives the view the size that fits its current
  // size, keeping its origin.
  static constexpr double kNoIntrinsicMetric = -1;
  virtual Size sizeThatFits(const Size& size) const;
  virtual Size intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }
  void sizeToFit();

  // Layout.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view and then, top down, its subviews that need it.
  void layoutIfNeeded();
  const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
  // The controller whose view this is (weak): told before and after every
  // layoutSubviews of this view. Set by ViewController.
  std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
  void setViewController(std::weak_ptr<ViewController> controller) {
    assertUiThread("View::setViewController"), viewController_ = std::move(controller);
  }
  void addConstraint(std::shared_ptr<LayoutConstraint> constraint);
  void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);

  // Display.
  void setNeedsDisplay();
  bool needsDisplay() const { return needsDisplay_; }
  // Draws this view (not its subviews) when marked.
  void displayIfNeeded();
  int displayCount() const { return displayCount_; }
  // Lays out and displays `view`'s tree as the passes would, unless some
  // view is drawing now (then the last drawings stand). For renderers.
  static void preparePassesForRendering(View& view);

  // Touches.
  virtual std::shared_ptr<View> hitTest(const Point& point);
  virtual bool pointInside(const Point& point) const;
  // The platform's own test, which pointInside uses unless a hook is set:
  // the point lies inside the bounds.
  bool basePointInside(const Point& point) const;
  // One hook replacing the base test of every view class that does not
  // define its own (the kit installs its touch areas from the composition
  // root). It gets the view and the point in its bounds. Null removes it, and
  // so does the reset of shared state between tests.
  using PointInsideHook = std::function<bool(const View& view, const Point& point)>;
  static void setPointInsideHook(PointInsideHook hook);
  // Whether the view takes part in hit testing now: shown, interactive,
  // more than 1 % opaque and not in a view animation that refuses touches.
  bool acceptsTouches() const;
  virtual void touchesBegan(const std::vector<Touch>& /*touches*/) {}
  virtual void touchesMoved(const std::vector<Touch>& /*touches*/) {}
  virtual void touchesEnded(const std::vector<Touch>& /*touches*/) {}
  virtual void touchesCancelled(const std::vector<Touch>& /*touches*/) {}

  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);

  // A value of type T attached to this view for its life (made on first use).
  template <class T>
  T& attached() {
    auto& slot = attachments_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
  template <class T>
  const T* attachedIfAny() const {
    auto it = attachments_.find(std::type_index(typeid(T)));
    return it == attachments_.end() ? nullptr : static_cast<const T*>(it->second.get());
  }

  // Animates the changes `changes` makes to frames, bounds, centres,
  // transforms, alphas and background colours: the new values apply at
  // once, each change is shown from its old value over `duration` after
  // `delay`, and `completion` runs at delay + duration with finished false
  // when one of the changes was removed or replaced before its end. With no
  // change or no duration it runs on the next turn, finished. The changed
  // views refuse touches until then unless the options allow interaction.
  static void animate(double duration, const ViewAnimationOptions& options, const std::function<void()>& changes,
                      std::function<void(bool finished)> completion = {});
  static void animate(double duration, const std::function<void()>& changes,
                      std::function<void(bool finished)> completion = {}) {
    animate(duration, {}, changes, std::move(completion));
  }

 protected:
  // After the frame's or bounds' size changed.
  virtual void frameDidChange() {}
  // Places subviews; the default resolves this view's constraints.
  virtual void layoutSubviews();
  // Draws the view's own content in its bounds; the default draws nothing.
  virtual void drawRect(graphics::GraphicsContext& /*context*/, const Rect& /*rect*/) {}
  // After the view entered or left a window.
  virtual void didMoveToWindow() {}
  // Inside animate(): records a change of `keyPath` from its value now; the
  // record's end is set by didAnimate after the change. Null outside.
  std::shared_ptr<BasicAnimation> willAnimate(const char* keyPath);
  void didAnimate(const std::shared_ptr<BasicAnimation>& record, const char* keyPath);

 private:
  friend class Window;
  void sizeChanged();
  void notifyMovedToWindow();
  void insertAt(const std::shared_ptr<View>& view, size_t index);

  std::shared_ptr<Layer> layer_;
  long tag_ = 0;
  std::string accessibilityIdentifier_;
  bool userInteractionEnabled_ = true;
  bool needsLayout_ = true;
  bool needsDisplay_ = true;
  int displayCount_ = 0;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  std::map<std::type_index, std::shared_ptr<void>> attachments_;
  std::weak_ptr<ViewController> viewController_;
};

}  // namespace platform::ui
