#pragma once

#include <iosfwd>

namespace platform::ui {

// Points, as the view tree measures them (a point is `Screen::scale()`
// pixels on the screen).
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;
  bool operator==(const Rect&) const = default;

  static Rect make(double x, double y, double width, double height) { return {{x, y}, {width, height}}; }
};

// For test failure messages: "{1, 2}", "{3 x 4}", "{{1, 2}, {3 x 4}}".
std::ostream& operator<<(std::ostream& out, const Point& point);
std::ostream& operator<<(std::ostream& out, const Size& size);
std::ostream& operator<<(std::ostream& out, const Rect& rect);

}  // namespace platform::ui
