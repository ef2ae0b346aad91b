#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// Enlarged touch areas. Every view may carry four margins (single
// precision) that grow the area its touch test accepts; without margins a
// view behaves as usual. Main thread.
class UIViewEnlargeEdge {
 public:
  using View = platform::ui::View;
  using Rect = platform::ui::Rect;
  using Point = platform::ui::Point;

  static void setEnlargeEdgeWithTopRightBottomLeft(View& view, float top, float right, float bottom, float left);
  static void setEnlargeEdge(View& view, float margin);
  // The bounds grown by the margins when they are attached, else the bounds.
  static Rect enlargedRect(const View& view);
  // The base touch test of every view: the point lies in enlargedRect.
  static bool pointInside(const View& view, const Point& point);

  // Makes these touch tests (and the 44-point rule of buttons, see
  // UIButtonLargeRange) the ones every view uses; the composition root
  // calls it once at start-up.
  static void installTouchAreas();
};

// Every button accepts the points of its bounds grown on each axis where it
// is smaller than 44 points, symmetrically to 44.
class UIButtonLargeRange {
 public:
  static constexpr double kMinimumSide = 44;
  static bool pointInside(const platform::ui::View& button, const platform::ui::Point& point);
};
