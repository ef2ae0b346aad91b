/*
 * Converts colors to and from hex text, 0 to 255 channels and component lists, and blends two of
 * them. The methods share no state, and alpha is carried separately from the hex text.
 */
#include "ui/style/UIColorExtension.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

using Color = platform::graphics::Color;

// Reads up to the first character that is neither a hex digit nor "#". The low 24 bits count, so
// "FFF" is 0x000FFF: red 0, green 15/255, blue 1. An empty text gives black.
Color UIColorExtension::colorWithHEXStrAlpha(std::string_view text, double alpha) {
  uint32_t value = 0;
  bool reading = true;
  for (char c : text) {
    if (c == '#') continue;
    if (!reading) break;
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      reading = false;
      continue;
    }
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  auto channel = [&](int shift) { return static_cast<double>(static_cast<float>((value >> shift) & 0xFF) / 255.0f); };
  return {channel(16), channel(8), channel(0), alpha};
}

Color UIColorExtension::colorWithDRedDGreenDBlueAlpha(double red, double green, double blue, double alpha) {
  return {red / 255.0, green / 255.0, blue / 255.0, alpha};
}

std::string UIColorExtension::hexString(const Color& color) {
  // Truncates, so 0.5 becomes 127, "7f". The clamp keeps each channel to two digits.
  auto byte = [](double c) { return static_cast<int>(std::clamp(c, 0.0, 1.0) * 255); };
  char text[8];
  std::snprintf(text, sizeof text, "%02x%02x%02x", byte(color.red), byte(color.green), byte(color.blue));
  return text;
}

std::vector<double> UIColorExtension::rgbaArray(const Color& color) {
  return {color.red, color.green, color.blue, color.alpha};
}

// The factor is the share of the first color: 1 returns it, 0 the second.
Color UIColorExtension::composeColor1Color2Factor(const Color& c1, const Color& c2, double f) {
  return {c1.red * f + c2.red * (1 - f), c1.green * f + c2.green * (1 - f), c1.blue * f + c2.blue * (1 - f),
          c1.alpha * f + c2.alpha * (1 - f)};
}
