#pragma once

#include <string>
#include <string_view>

#include "platform/graphics/AttributedString.h"

// Text helpers of plain strings. Lengths count UTF-16 units, as the screens
// count text.
class NSStringKVStyle {
 public:
  // The whole string white, in the 12-point system font, underlined once in
  // white at alpha 0.8.
  static platform::graphics::AttributedString bottomLineStyleAttributedString(std::string_view text);
  // Fewer than 6 units: the text itself; else its first 5 units and "...".
  // A character of two units that the cut would halve is left out whole.
  // The pair is written to the console as "origin:%@, sub:%@".
  static std::string omitStyleString(std::string_view text);
  // How many leading units the shortening keeps of a text (5, or 4 when
  // the fifth unit starts a two-unit character).
  static size_t omitCutLength(std::string_view text);
};

// The same shortening for styled text: the kept characters with their
// styles and an unstyled "..." (console: "attributed : origin:%@, sub:%@").
class NSAttributedStringKVStyle {
 public:
  static platform::graphics::AttributedString omitStyleAttributedString(
      const platform::graphics::AttributedString& text);
};
