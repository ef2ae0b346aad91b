#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Color.h"

// Colours from hexadecimal texts and 0-255 components, their hexadecimal
// text and component list, and the blend of two colours. Stateless; any thread.
class UIColorExtension {
 public:
  using Color = platform::graphics::Color;

  // Every "#" is removed, then a hexadecimal number is read from the start of
  // the text up to the first other character (none: 0); red is bits 16-23,
  // green 8-15, blue 0-7, each divided by 255 in single precision. Digits
  // beyond six shift into higher bits and are lost; fewer than six give a
  // smaller number used as it is ("fff" is red 0, green 15/255, blue 1).
  static Color colorWithHEXStrAlpha(std::string_view text, double alpha);
  static Color colorWithHEXStr(std::string_view text) { return colorWithHEXStrAlpha(text, 1); }
  // Components from 0 to 255, alpha from 0 to 1.
  static Color colorWithDRedDGreenDBlueAlpha(double red, double green, double blue, double alpha);

  // Six lower-case digits without "#": each component times 255, cut to a
  // whole number (components outside 0..1 count as 0 or 1).
  static std::string hexString(const Color& color);
  // Red, green, blue, alpha.
  static std::vector<double> rgbaArray(const Color& color);
  // Each component c1 * f + c2 * (1 - f).
  static Color composeColor1Color2Factor(const Color& color1, const Color& color2, double factor);
};
