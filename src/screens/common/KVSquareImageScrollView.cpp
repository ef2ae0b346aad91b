/*
 * Shows a photo scaled to cover a square as wide as the screen, lets it be scrolled and zoomed,
 * and captures the view as an image. The view is its own scroll delegate and names the photo's
 * image view as the one to zoom. displayImage replaces the previous photo, resets zoom and offset
 * and undoes the clipping that clear turns on.
 */
#include "screens/common/KVSquareImageScrollView.h"

#include "platform/Console.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"

using platform::ui::Rect;
using platform::ui::Size;

KVSquareImageScrollView::KVSquareImageScrollView(const Rect& frame) : ScrollView(frame) {}

std::shared_ptr<KVSquareImageScrollView> KVSquareImageScrollView::create(const Rect& frame) {
  auto view = std::make_shared<KVSquareImageScrollView>(frame);
  // The constructor does not set the delegate; a view made without create gets it at the first
  // displayImage.
  view->setUp();
  return view;
}

void KVSquareImageScrollView::setUp() {
  delegate = selfAs<KVSquareImageScrollView>();
  setClipsToBounds(false);
  showsVerticalScrollIndicator = false;
  showsHorizontalScrollIndicator = false;
}

bool KVSquareImageScrollView::displayImage(std::shared_ptr<const platform::graphics::Image> image) {
  setUp();
  setZoomScale(1);  // while the previous photo's view is there to unzoom
  if (imageView_) imageView_->removeFromSuperview();
  imageView_ = nullptr;
  const Size photo = image ? image->size() : Size{};
  // Written as !(x > 0) so that a NaN size is refused along with zero, negative and missing ones.
  if (!(photo.width > 0) || !(photo.height > 0)) {
    platform::Console::write("KVSquareImageScrollView: a photo of " + std::to_string(photo.width) + " x " +
                             std::to_string(photo.height) + " points cannot fill the square");
    // Empties the content size, so the removed photo leaves no scroll range behind.
    configureForImageSize({});
    return false;
  }
  imageView_ = platform::ui::ImageView::create();
  imageView_->setImage(std::move(image));
  imageView_->setClipsToBounds(false);
  addSubview(imageView_);
  // The shorter side fills the square; the longer one is centred.
  const double side = platform::ui::Screen::main().bounds().size.width;
  const double w = photo.width, h = photo.height;
  // With a side of 375, a photo of 600 × 800 becomes 375 × 500 and starts at offset (0, 62.5). A
  // square photo takes the second branch and comes out as side × side.
  const Size fitted = h > w ? Size{side, side * h / w} : Size{side * w / h, side};
  imageView_->setFrame(Rect{imageView_->frame().origin, fitted});
  // Comes before the offset is set, since changing the content size and zoom can move the offset.
  configureForImageSize(fitted);
  if (h > w) {
    setContentOffset({0, (fitted.height - side) / 2});
  } else if (w > h) {
    setContentOffset({(fitted.width - side) / 2, 0});
  } else {
    setContentOffset({0, 0});
  }
  return true;
}

void KVSquareImageScrollView::configureForImageSize(const Size& size) {
  imageSize_ = size;
  setContentSize(size);
  // The limits go first, because the next line reads the minimum back as the starting zoom.
  setMaxMinZoomScalesForCurrentBounds();
  setZoomScale(minimumZoomScale());
}

void KVSquareImageScrollView::setMaxMinZoomScalesForCurrentBounds() {
  setMinimumZoomScale(kMinimumZoomScale);
  setMaximumZoomScale(kMaximumZoomScale);
}

std::shared_ptr<const platform::graphics::Image> KVSquareImageScrollView::captureImage() {
  // Renders this view rather than the source photo, so the result follows the current scroll and
  // zoom. Callers must expect null when rendering fails.
  base::Result<platform::graphics::Image> image = platform::ui::Renderer::imageOfView(*this);
  if (!image.ok()) {
    platform::Console::write("KVSquareImageScrollView: the square cannot be captured: " + image.error().message);
    return nullptr;
  }
  return std::make_shared<const platform::graphics::Image>(std::move(image).value());
}

// The photo, zoom and offset stay; just the parts reaching beyond the view's bounds are hidden,
// until setUp runs again.
void KVSquareImageScrollView::clear() { setClipsToBounds(true); }

std::optional<std::shared_ptr<platform::ui::View>> KVSquareImageScrollView::viewForZoomingInScrollView(
    platform::ui::ScrollView&) {
  // The optional always has a value; with no photo shown, that value is a null view.
  return std::static_pointer_cast<platform::ui::View>(imageView_);
}
