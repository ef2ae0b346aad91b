#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

namespace platform::graphics {
class Image;
}

// The crop square: a scroll view as wide as the screen that shows a photo
// filling it (the shorter side fits exactly, centred on the longer one),
// lets it be moved and zoomed from 1 to 2 times, and captures what the
// square shows. The photo shows beyond the square until clear() clips it.
// It is its own delegate: zooming acts on the photo's image view. Make it
// with create(). Main thread only.
class KVSquareImageScrollView : public platform::ui::ScrollView, public platform::ui::ScrollViewDelegate {
 public:
  UI_VIEW_CLASS(KVSquareImageScrollView, platform::ui::ScrollView)
  static constexpr double kMinimumZoomScale = 1;
  static constexpr double kMaximumZoomScale = 2;

  explicit KVSquareImageScrollView(const platform::ui::Rect& frame = {});
  static std::shared_ptr<KVSquareImageScrollView> create(const platform::ui::Rect& frame = {});

  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  const platform::ui::Size& imageSize() const { return imageSize_; }

  // Shows the photo in a new image view, fitted and centred (see the class
  // comment); a missing photo or one without width or height is refused
  // with a console line and leaves the square empty. Whether it shows it.
  bool displayImage(std::shared_ptr<const platform::graphics::Image> image);
  // Content size and zoom range for a photo of `size` points, at zoom 1.
  void configureForImageSize(const platform::ui::Size& size);
  void setMaxMinZoomScalesForCurrentBounds();
  // The square as it shows now (zoom and offset), laid out first, at the
  // screen's scale: frame size times scale in pixels, not opaque. Null,
  // with a console line, when it cannot be drawn.
  std::shared_ptr<const platform::graphics::Image> captureImage();
  // Clips the photo to the square again.
  void clear();

  std::optional<std::shared_ptr<platform::ui::View>> viewForZoomingInScrollView(
      platform::ui::ScrollView& scrollView) override;

 private:
  void setUp();

  std::shared_ptr<platform::ui::ImageView> imageView_;
  platform::ui::Size imageSize_;
};
