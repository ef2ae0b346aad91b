/*
 * Ignores, rather than clamps, a content offset whose y is at or beyond either limit.
 */
#include "ui/lists/KVLimitTableView.h"

#include "platform/ui/Screen.h"

KVLimitTableView::KVLimitTableView(const platform::ui::Rect& frame, platform::ui::TableViewStyle style)
    : TableView(frame, style), maxDraggingOffsetY_(0.1 * platform::ui::Screen::main().bounds().size.height) {}

void KVLimitTableView::setContentOffset(const platform::ui::Point& offset, bool animated) {
  // With a screen height of 800, y = -80 is refused while -79 passes the first test.
  if (!(offset.y > -maxDraggingOffsetY_ && offset.y < minDraggingOffsetY_)) return;
  TableView::setContentOffset(offset, animated);
}
