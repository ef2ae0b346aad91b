/*
 * Reads and writes a view's position and size by way of its frame. The setters share one path:
 * change() copies the frame, a lambda edits one part of the copy, and the result goes back in a
 * single setFrame(). Edge and middle setters work out the origin from the size the frame has at
 * that moment, so when both change, set the size first.
 */
#include "ui/views/UIViewFrame.h"

#include <cmath>

using platform::ui::Rect;

namespace {

template <class F>
void change(platform::ui::View& view, F f) {
  Rect frame = view.frame();
  f(frame);
  view.setFrame(frame);
}

}  // namespace

void UIViewFrame::setX(View& view, double x) {
  change(view, [x](Rect& f) { f.origin.x = x; });
}
void UIViewFrame::setY(View& view, double y) {
  change(view, [y](Rect& f) { f.origin.y = y; });
}
void UIViewFrame::setWidth(View& view, double width) {
  change(view, [width](Rect& f) { f.size.width = width; });
}
void UIViewFrame::setHeight(View& view, double height) {
  change(view, [height](Rect& f) { f.size.height = height; });
}

// Halves first, then rounds: 45 gives 22.5 and so 23, while 44 gives 22.
double UIViewZRFrame::roundedHalf(double length) { return std::roundf(static_cast<float>(length / 2)); }

void UIViewZRFrame::setZrTop(View& view, double top) {
  change(view, [top](Rect& f) { f.origin.y = top; });
}
void UIViewZRFrame::setZrBottom(View& view, double bottom) {
  // Moves the view and keeps its height: bottom 100 with height 30 puts y at 70.
  change(view, [bottom](Rect& f) { f.origin.y = bottom - f.size.height; });
}
void UIViewZRFrame::setZrLeft(View& view, double left) {
  change(view, [left](Rect& f) { f.origin.x = left; });
}
void UIViewZRFrame::setZrRight(View& view, double right) {
  change(view, [right](Rect& f) { f.origin.x = right - f.size.width; });
}
double UIViewZRFrame::zrMiddleX(const View& view) {
  return view.frame().origin.x + roundedHalf(view.frame().size.width);
}
void UIViewZRFrame::setZrMiddleX(View& view, double middle) {
  // Uses the exact half: middle 100 with width 45 puts x at 77.5, which zrMiddleX() then reads as
  // 77.5 + 23 = 100.5.
  change(view, [middle](Rect& f) { f.origin.x = middle - f.size.width / 2; });
}
double UIViewZRFrame::zrMiddleY(const View& view) {
  return view.frame().origin.y + roundedHalf(view.frame().size.height);
}
void UIViewZRFrame::setZrMiddleY(View& view, double middle) {
  change(view, [middle](Rect& f) { f.origin.y = middle - f.size.height / 2; });
}
void UIViewZRFrame::setZrWidth(View& view, double width) {
  // The origin stays, so the right edge moves and the left one does not.
  change(view, [width](Rect& f) { f.size.width = width; });
}
void UIViewZRFrame::setZrHeight(View& view, double height) {
  change(view, [height](Rect& f) { f.size.height = height; });
}
UIViewZRFrame::Point UIViewZRFrame::zrBoundsCenter(const View& view) {
  return {roundedHalf(view.frame().size.width), roundedHalf(view.frame().size.height)};
}
void UIViewZRFrame::setZrLeftTopPoint(View& view, const Point& point) {
  change(view, [point](Rect& f) { f.origin = point; });
}
