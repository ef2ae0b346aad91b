#pragma once

#include "platform/ui/View.h"

// Frame accessors of every view. Main thread.
class UIViewFrame {
 public:
  using View = platform::ui::View;
  // The frame's origin.
  static double x(const View& view) { return view.frame().origin.x; }
  static double y(const View& view) { return view.frame().origin.y; }
  // The bounds' size.
  static double width(const View& view) { return view.bounds().size.width; }
  static double height(const View& view) { return view.bounds().size.height; }
  // Each replaces one component of the frame and keeps the others.
  static void setX(View& view, double x);
  static void setY(View& view, double y);
  static void setWidth(View& view, double width);
  static void setHeight(View& view, double height);
};

// Frame accessors on the frame alone. The middles round half the size to the
// nearest whole number, halves away from zero, in single precision; their
// setters do not round.
class UIViewZRFrame {
 public:
  using View = platform::ui::View;
  using Point = platform::ui::Point;
  using Size = platform::ui::Size;

  static double zrTop(const View& view) { return view.frame().minY(); }
  static void setZrTop(View& view, double top);
  static double zrBottom(const View& view) { return view.frame().maxY(); }
  static void setZrBottom(View& view, double bottom);
  static double zrLeft(const View& view) { return view.frame().minX(); }
  static void setZrLeft(View& view, double left);
  static double zrRight(const View& view) { return view.frame().maxX(); }
  static void setZrRight(View& view, double right);
  static double zrMiddleX(const View& view);
  static void setZrMiddleX(View& view, double middle);
  static double zrMiddleY(const View& view);
  static void setZrMiddleY(View& view, double middle);
  static double zrWidth(const View& view) { return view.frame().size.width; }
  static void setZrWidth(View& view, double width);
  static double zrHeight(const View& view) { return view.frame().size.height; }
  static void setZrHeight(View& view, double height);
  static Size zrSize(const View& view) { return view.frame().size; }
  static Point zrBoundsCenter(const View& view);
  static Point zrLeftTopPoint(const View& view) { return view.frame().origin; }
  static void setZrLeftTopPoint(View& view, const Point& point);

  // Half of `length`, rounded as the middles round it.
  static double roundedHalf(double length);
};
