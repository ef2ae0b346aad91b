#pragma once

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A view that shows an image as its layer's contents, placed by the content
// gravity (scaled to fill by default). Takes no touches unless enabled, as
// on the platform.
class ImageView : public View {
 public:
  UI_VIEW_CLASS(ImageView, View)
  explicit ImageView(const Rect& frame = {}) : View(frame) { setUserInteractionEnabled(false); }
  static std::shared_ptr<ImageView> create(const Rect& frame = {}) { return std::make_shared<ImageView>(frame); }
  // A view of the image's size at the origin.
  static std::shared_ptr<ImageView> withImage(std::shared_ptr<const graphics::Image> image);

  const std::shared_ptr<const graphics::Image>& image() const { return layer()->contents(); }
  void setImage(std::shared_ptr<const graphics::Image> image) { layer()->setContents(std::move(image)); }
  ContentsGravity contentMode() const { return layer()->contentsGravity(); }
  void setContentMode(ContentsGravity mode) { layer()->setContentsGravity(mode); }

  // The image's size in points whatever `size` is; {0, 0} without an image.
  Size sizeThatFits(const Size& /*size*/) const override { return image() ? image()->size() : Size{}; }
  // The image's size; no metric on either axis without an image.
  Size intrinsicContentSize() const override {
    return image() ? image()->size() : Size{kNoIntrinsicMetric, kNoIntrinsicMetric};
  }
};

}  // namespace platform::ui
