#include "base/TextChecks.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace base {

namespace {

constexpr UChar32 kZeroWidthJoiner = 0x200D;

bool refused(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

bool isPictograph(UChar32 c) { return c >= 0 && u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC); }

// What may follow a pictograph inside one emoji: a variation selector, a skin
// tone, or a tag of a subdivision flag.
bool extendsPictograph(UChar32 c) {
  return c == 0xFE0F || u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER) || (c >= 0xE0020 && c <= 0xE007F);
}

}  // namespace

bool hasControlOrInvisibleCharacter(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  if (static_cast<size_t>(length) != text.size()) return true;
  UChar32 base = -1;  // the pictograph the current emoji started with, if any
  bool joined = false;
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return true;
    if (joined) {
      if (!isPictograph(c)) return true;  // a joiner stays only between two pictographs
      joined = false;
      base = c;
      continue;
    }
    if (isPictograph(base) && extendsPictograph(c)) continue;
    if (isPictograph(base) && c == kZeroWidthJoiner) {
      joined = true;
      continue;
    }
    if (refused(c)) return true;
    base = c;
  }
  return joined;
}

}  // namespace base
