#include "platform/ui/ScrollView.h"

namespace platform::ui {

Rect ScrollView::bounds() const { return {contentOffset_, frame().size}; }

void ScrollView::setContentOffset(const Point& offset, bool animated) {
  contentOffset_ = offset;
  lastOffsetChangeAnimated_ = animated;
}

}  // namespace platform::ui
