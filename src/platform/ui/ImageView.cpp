/*
 * Sizes a new view to its image, read before the pointer is moved on; null gives zero size.
 */
#include "platform/ui/ImageView.h"

namespace platform::ui {

std::shared_ptr<ImageView> ImageView::withImage(std::shared_ptr<const graphics::Image> image) {
  const Size size = image ? image->size() : Size{};
  auto view = create({{0, 0}, size});
  view->setImage(std::move(image));
  return view;
}

}  // namespace platform::ui
