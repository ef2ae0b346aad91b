// Printing of the view tree's value types (geometry, colour, font).
#include "platform/ui/Geometry.h"

#include <ostream>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace platform::ui {

// Numbers follow the precision and flags set on the stream.
std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "{" << point.x << ", " << point.y << "}";
}

std::ostream& operator<<(std::ostream& out, const Size& size) {
  return out << "{" << size.width << " x " << size.height << "}";
}

// Nests the two printers above: a rect at 0, 0 of 320 by 480 prints as {{0, 0}, {320 x 480}}.
std::ostream& operator<<(std::ostream& out, const Rect& rect) {
  return out << "{" << rect.origin << ", " << rect.size << "}";
}

// Components print as stored, unscaled, with alpha last.
std::ostream& operator<<(std::ostream& out, const Color& color) {
  return out << "rgba(" << color.red << ", " << color.green << ", " << color.blue << ", " << color.alpha << ")";
}

// No braces here: the name, a space, then the size in points.
std::ostream& operator<<(std::ostream& out, const Font& font) { return out << font.name << " " << font.pointSize; }

}  // namespace platform::ui
