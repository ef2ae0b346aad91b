/*
 * Decides which points count as touching a view. Margins are attached to single views, while
 * installTouchAreas puts one hook in place for all views, which picks the rule by the view's kind
 * on each test.
 */
#include "ui/views/UIViewEnlargeEdge.h"

#include <algorithm>

namespace {

// All four margins; attached together by both setters.
struct EnlargeMargins {
  float top = 0, right = 0, bottom = 0, left = 0;
};

}  // namespace

void UIViewEnlargeEdge::setEnlargeEdgeWithTopRightBottomLeft(View& view, float top, float right, float bottom,
                                                             float left) {
  // Replaces all four margins at once; the values follow the struct's field order.
  view.attached<EnlargeMargins>() = {top, right, bottom, left};
}

void UIViewEnlargeEdge::setEnlargeEdge(View& view, float margin) {
  setEnlargeEdgeWithTopRightBottomLeft(view, margin, margin, margin, margin);
}

UIViewEnlargeEdge::Rect UIViewEnlargeEdge::enlargedRect(const View& view) {
  const Rect b = view.bounds();
  const EnlargeMargins* m = view.attachedIfAny<EnlargeMargins>();
  if (m == nullptr) return b;
  // The origin moves out by left and top, and the size grows by both sides: a 20 by 20 view at 0,
  // 0 with margins of 5 above and below and 10 at the sides gives -10, -5, 40, 30.
  return Rect::make(b.origin.x - m->left, b.origin.y - m->top, b.size.width + m->left + m->right,
                    b.size.height + m->top + m->bottom);
}

bool UIViewEnlargeEdge::pointInside(const View& view, const Point& point) { return enlargedRect(view).contains(point); }

void UIViewEnlargeEdge::installTouchAreas() {
  View::setPointInsideHook([](const View& view, const Point& point) {
    // Buttons are judged by the 44-point rule alone; margins attached to one are not consulted
    // here.
    if (view.isKindOfClass("Button")) return UIButtonLargeRange::pointInside(view, point);
    return pointInside(view, point);
  });
}

bool UIButtonLargeRange::pointInside(const platform::ui::View& button, const platform::ui::Point& point) {
  const platform::ui::Rect b = button.bounds();
  // Half the shortfall goes to each side, and the max keeps larger sides from shrinking: 30 by 50
  // gives dx = 7 and dy = 0, so 44 by 50.
  const double dx = std::max(0.0, kMinimumSide - b.size.width) / 2;
  const double dy = std::max(0.0, kMinimumSide - b.size.height) / 2;
  return b.inset({-dy, -dx, -dy, -dx}).contains(point);
}
