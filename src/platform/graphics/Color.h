#pragma once

#include <iosfwd>

namespace platform::graphics {

// A colour as components from 0 to 1 (red, green, blue, alpha), not
// premultiplied. A plain value, any thread.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const Color&) const = default;

  static constexpr Color fromWhite(double white, double alpha = 1) { return {white, white, white, alpha}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color black() { return fromWhite(0); }
  static constexpr Color white() { return fromWhite(1); }
  static constexpr Color darkGray() { return fromWhite(1.0 / 3.0); }
  static constexpr Color lightGray() { return fromWhite(2.0 / 3.0); }

  Color withAlpha(double a) const { return {red, green, blue, a}; }
};

std::ostream& operator<<(std::ostream& out, const Color& color);

}  // namespace platform::graphics
