#pragma once

#include <limits>
#include <memory>

#include "platform/ui/TableView.h"

// A table that refuses content offsets outside a band: an offset is taken
// only when its vertical part y lies strictly between -maxDraggingOffsetY
// (how far the content may be pulled down) and minDraggingOffsetY; any other
// offset is ignored and the offset stays. Drags and decelerations pass the
// same test, as every offset change goes through setContentOffset. Main thread.
class KVLimitTableView : public platform::ui::TableView {
 public:
  UI_VIEW_CLASS(KVLimitTableView, TableView)

  // Every initialiser sets the defaults: a tenth of the main screen's
  // height, and the largest double.
  explicit KVLimitTableView(const platform::ui::Rect& frame = {},
                            platform::ui::TableViewStyle style = platform::ui::TableViewStyle::plain);
  static std::shared_ptr<KVLimitTableView> create(
      const platform::ui::Rect& frame = {}, platform::ui::TableViewStyle style = platform::ui::TableViewStyle::plain) {
    return std::make_shared<KVLimitTableView>(frame, style);
  }

  double maxDraggingOffsetY() const { return maxDraggingOffsetY_; }
  void setMaxDraggingOffsetY(double offset) { maxDraggingOffsetY_ = offset; }
  double minDraggingOffsetY() const { return minDraggingOffsetY_; }
  void setMinDraggingOffsetY(double offset) { minDraggingOffsetY_ = offset; }

  void setContentOffset(const platform::ui::Point& offset, bool animated) override;
  using TableView::setContentOffset;

 private:
  double maxDraggingOffsetY_;
  double minDraggingOffsetY_ = std::numeric_limits<double>::max();
};
