#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Animation.h"
#include "platform/ui/LayerValue.h"
#include "platform/ui/UiThread.h"

namespace platform::graphics {
class RecordingContext;
}

namespace platform::ui {

class View;

enum class ContentsGravity { resize, resizeAspect, resizeAspectFill, center };

// A node of the layer tree: the geometry and look of one rectangle, its
// sublayers and the animations attached to it. Every View is backed by one
// (the view's frame, colour, alpha and hidden flag live here); stand-alone
// layers are added to a view's layer.
//
// Geometry: `bounds` is the layer's own coordinate space, `position` the
// point of its superlayer where its `anchorPoint` (a fraction of the bounds,
// the centre by default) sits, and `transform` turns and scales it about
// that point. frame() is derived from those.
//
// Model and presentation: the setters change the model at once. A change of
// an animatable property of a stand-alone layer in a tree (a superlayer, no
// view) adds an implicit animation from the presented value under the key
// path's name, unless the innermost Transaction disables actions. Animations
// never change the model; presentationLayer() shows the values at an instant.
//
// Key paths known to every layer: position (.x, .y), bounds (.size,
// .origin), anchorPoint, opacity, backgroundColor, cornerRadius, borderWidth,
// borderColor, shadowOpacity, shadowRadius, shadowOffset, shadowColor,
// transform, transform.rotation.z (and transform.rotation), transform.scale
// (.x, .y, and .xy for both), transform.translation (.x, .y). Subclasses add theirs.
//
// Ownership: a layer holds its sublayers, mask and animations; the superlayer
// and the view are weak. Main thread only.
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer();
  virtual ~Layer();
  Layer& operator=(const Layer&) = delete;
  static std::shared_ptr<Layer> create() { return std::make_shared<Layer>(); }

  // A class name for tree dumps and queries ("Layer", "ShapeLayer", ...).
  virtual const char* className() const { return "Layer"; }

  std::string name;

  // Geometry.
  const Rect& bounds() const { return assertUiThread("Layer::bounds"), bounds_; }
  void setBounds(const Rect& bounds);
  const Point& position() const { return assertUiThread("Layer::position"), position_; }
  void setPosition(const Point& position);
  const Point& anchorPoint() const { return assertUiThread("Layer::anchorPoint"), anchorPoint_; }
  void setAnchorPoint(const Point& anchor);
  const Transform3D& transform() const { return assertUiThread("Layer::transform"), transform_; }
  void setTransform(const Transform3D& transform);
  // The bounds mapped into the superlayer (the smallest rectangle around
  // them when turned). Setting keeps the transform and places the bounds'
  // size and the position as if it were the identity.
  Rect frame() const;
  void setFrame(const Rect& frame);
  // Between this layer's space and its superlayer's.
  Point convertPointToSuperlayer(const Point& p) const;
  Point convertPointFromSuperlayer(const Point& p) const;

  // Look.
  bool isHidden() const { return assertUiThread("Layer::isHidden"), hidden_; }
  void setHidden(bool hidden) { assertUiThread("Layer::setHidden"), hidden_ = hidden; }
  double opacity() const { return assertUiThread("Layer::opacity"), opacity_; }
  void setOpacity(double opacity);
  const std::optional<Color>& backgroundColor() const {
    return assertUiThread("Layer::backgroundColor"), backgroundColor_;
  }
  void setBackgroundColor(std::optional<Color> color);
  double cornerRadius() const { return assertUiThread("Layer::cornerRadius"), cornerRadius_; }
  void setCornerRadius(double radius);
  bool masksToBounds() const { return assertUiThread("Layer::masksToBounds"), masksToBounds_; }
  void setMasksToBounds(bool masks) { assertUiThread("Layer::setMasksToBounds"), masksToBounds_ = masks; }
  double borderWidth() const { return assertUiThread("Layer::borderWidth"), borderWidth_; }
  void setBorderWidth(double width);
  const Color& borderColor() const { return assertUiThread("Layer::borderColor"), borderColor_; }
  void setBorderColor(const Color& color);
  const Color& shadowColor() const { return assertUiThread("Layer::shadowColor"), shadowColor_; }
  void setShadowColor(const Color& color);
  double shadowOpacity() const { return assertUiThread("Layer::shadowOpacity"), shadowOpacity_; }
  void setShadowOpacity(double opacity);
  const Size& shadowOffset() const { return assertUiThread("Layer::shadowOffset"), shadowOffset_; }
  void setShadowOffset(const Size& offset);
  double shadowRadius() const { return assertUiThread("Layer::shadowRadius"), shadowRadius_; }
  void setShadowRadius(double radius);
  // An image drawn over the background, placed by the gravity.
  const std::shared_ptr<const graphics::Image>& contents() const {
    return assertUiThread("Layer::contents"), contents_;
  }
  void setContents(std::shared_ptr<const graphics::Image> image) {
    assertUiThread("Layer::setContents"), contents_ = std::move(image);
  }
  ContentsGravity contentsGravity() const { return assertUiThread("Layer::contentsGravity"), contentsGravity_; }
  void setContentsGravity(ContentsGravity gravity) {
    assertUiThread("Layer::setContentsGravity"), contentsGravity_ = gravity;
  }
  // The layer's alpha decides what of this layer and its sublayers shows.
  const std::shared_ptr<Layer>& mask() const { return assertUiThread("Layer::mask"), mask_; }
  void setMask(std::shared_ptr<Layer> mask);
  // What the owning view drew the last time it was displayed (null before).
  const std::shared_ptr<const graphics::RecordingContext>& drawing() const {
    return assertUiThread("Layer::drawing"), drawing_;
  }
  void setDrawing(std::shared_ptr<const graphics::RecordingContext> drawing) {
    assertUiThread("Layer::setDrawing"), drawing_ = std::move(drawing);
  }

  // Tree, back to front.
  const std::vector<std::shared_ptr<Layer>>& sublayers() const {
    return assertUiThread("Layer::sublayers"), links_.sublayers;
  }
  std::shared_ptr<Layer> superlayer() const { return assertUiThread("Layer::superlayer"), links_.superlayer.lock(); }
  // Adding takes the layer from its former superlayer. A layer that is this
  // one or above it would make a cycle, and a layer not held by a shared
  // pointer cannot be linked back: both are refused with a console line.
  void addSublayer(const std::shared_ptr<Layer>& layer);
  // An index past the end appends.
  void insertSublayerAtIndex(const std::shared_ptr<Layer>& layer, size_t index);
  void removeFromSuperlayer();
  bool isDescendantOf(const Layer& layer) const;
  // The view this layer backs (null for stand-alone layers); the view
  // clears it when it goes.
  View* view() const { return assertUiThread("Layer::view"), view_; }
  // Whether the root of the tree is a window's layer.
  bool isInWindow() const;

  // Key-value access by key path; unknown paths give none / false.
  virtual std::optional<LayerValue> valueForKeyPath(std::string_view keyPath) const;
  virtual bool setValueForKeyPath(std::string_view keyPath, const LayerValue& value);

  // Animations. A key already in use stops the earlier animation (not
  // finished) first. An empty key is never replaced and not listed.
  void addAnimation(std::shared_ptr<Animation> animation, const std::string& key);
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();
  std::shared_ptr<Animation> animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  // A detached copy (no tree) with every attached animation applied at the
  // media time `time`; each sublayer has its own.
  std::shared_ptr<Layer> presentationLayer(double time) const;
  std::shared_ptr<Layer> presentationLayer() const {
    return assertUiThread("Layer::presentationLayer"), presentationLayer(currentMediaTime());
  }
  std::optional<LayerValue> presentationValue(std::string_view keyPath, double time) const;

  // For views: extra duties of one attachment.
  struct AttachOptions {
    bool blocksInteraction = false;             // the view refuses touches until it stops
    std::function<void(bool finished)> onStop;  // after delegate and completion
  };
  void addAnimation(std::shared_ptr<Animation> animation, const std::string& key, AttachOptions options);
  bool blocksInteraction() const;
  // Whether an attached animation that has not stopped ends by itself (one
  // repeating forever, such as a pulse, does not).
  bool hasEndingAnimation() const;
  // Set by View and Window.
  void setView(View* view) { view_ = view; }
  void setIsWindowRoot(bool root) { windowRoot_ = root; }

 protected:
  // Copies the look and geometry; never the tree, mask link or animations.
  Layer(const Layer& other) = default;
  virtual std::shared_ptr<Layer> clone() const { return std::shared_ptr<Layer>(new Layer(*this)); }
  // Called by setters before a change of an animatable property.
  void willChange(std::string_view keyPath);

 private:
  struct Attached {
    std::string key;
    std::shared_ptr<Animation> animation;
    double begin = 0;
    uint64_t serial = 0;
    bool stopped = false;
    AttachOptions options;
  };
  // Copies of a layer start without tree links and animations.
  struct Links {
    Links() = default;
    Links(const Links&) {}
    Links& operator=(const Links&) { return *this; }
    std::vector<std::shared_ptr<Layer>> sublayers;
    std::weak_ptr<Layer> superlayer;
    std::vector<Attached> animations;
  };

  void stopAnimation(size_t index, bool finished);
  void started(uint64_t serial);
  void ended(uint64_t serial);
  void removeAnimationsInTree();

  Rect bounds_;
  Point position_;
  Point anchorPoint_{0.5, 0.5};
  Transform3D transform_;
  bool hidden_ = false;
  double opacity_ = 1;
  std::optional<Color> backgroundColor_;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  Color shadowColor_ = Color::black();
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  std::shared_ptr<const graphics::Image> contents_;
  ContentsGravity contentsGravity_ = ContentsGravity::resize;
  std::shared_ptr<Layer> mask_;
  std::shared_ptr<const graphics::RecordingContext> drawing_;
  View* view_ = nullptr;
  bool windowRoot_ = false;
  Links links_;
};

}  // namespace platform::ui
