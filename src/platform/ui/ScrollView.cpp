#include "platform/ui/ScrollView.h"

namespace platform::ui {

void ScrollView::setContentOffset(const Point& offset, bool animated) {
  setBounds({offset, bounds().size});
  lastOffsetChangeAnimated_ = animated;
}

}  // namespace platform::ui
