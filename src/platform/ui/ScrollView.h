#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform::ui {

// A view that shows a part of a larger content: the content offset is the
// content point at the view's top-left corner, and the bounds' origin.
class ScrollView : public View {
 public:
  UI_VIEW_CLASS(ScrollView, View)
  explicit ScrollView(const Rect& frame = {}) : View(frame) {}
  static std::shared_ptr<ScrollView> create(const Rect& frame = {}) { return std::make_shared<ScrollView>(frame); }

  const Size& contentSize() const { return contentSize_; }
  void setContentSize(const Size& size) { contentSize_ = size; }
  Point contentOffset() const { return bounds().origin; }
  // Sets the offset as given (nothing clamps it, as on the platform). An
  // animated change takes effect at once and is remembered as animated.
  void setContentOffset(const Point& offset, bool animated);
  void setContentOffset(const Point& offset) { setContentOffset(offset, false); }
  // Whether the last change of the offset was asked to be animated.
  bool lastOffsetChangeAnimated() const { return lastOffsetChangeAnimated_; }

 private:
  Size contentSize_;
  bool lastOffsetChangeAnimated_ = false;
};

}  // namespace platform::ui
