#include "screens/run/detail/IconTitleButton.h"

#include <algorithm>

#include "platform/graphics/Image.h"

namespace screens::run::detail {

void IconTitleButton::setSpacing(double spacing) {
  spacing_ = spacing;
  setNeedsLayout();
}

void IconTitleButton::frameDidChange() {
  Button::frameDidChange();
  setNeedsLayout();
}

void IconTitleButton::layoutSubviews() {
  Button::layoutSubviews();
  const platform::ui::Size box = bounds().size;
  const Image icon = currentImage();
  const platform::ui::Size iconSize = icon ? icon->size() : platform::ui::Size{};
  const double titleWidth = std::min(box.width, titleLabel()->sizeThatFits(box).width);
  const double gap = icon && titleWidth > 0 ? spacing_ : 0;
  const double left = (box.width - iconSize.width - gap - titleWidth) / 2;
  imageView()->setFrame(
      platform::ui::Rect::make(left, (box.height - iconSize.height) / 2, iconSize.width, iconSize.height));
  titleLabel()->setFrame(platform::ui::Rect::make(left + iconSize.width + gap, 0, titleWidth, box.height));
}

}  // namespace screens::run::detail
