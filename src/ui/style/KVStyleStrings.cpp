/*
 * Shortens texts to at most five UTF-16 units plus an ellipsis, in a plain and a styled form, and
 * builds one underlined style. Both forms get their cut from omitCutLength, so they break at the
 * same place. The strings hold UTF-8, so a cut in units is turned into a byte offset before
 * slicing.
 */
#include "ui/style/KVStyleStrings.h"

#include <algorithm>

#include "base/Format.h"
#include "platform/Console.h"
#include "ui/style/KVAppFonts.h"

namespace {

using platform::graphics::AttributedString;

constexpr size_t kKeptUnits = 5;
constexpr const char* kEllipsis = "...";

// The UTF-16 units of the code point starting at byte `i` of valid UTF-8.
size_t unitsAt(std::string_view text, size_t i, size_t* bytes) {
  // The lead byte alone gives the length, which holds only for valid UTF-8; omitCutLength
  // therefore converts its input first.
  const auto lead = static_cast<unsigned char>(text[i]);
  *bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // Only four-byte sequences encode code points above U+FFFF, which take a surrogate pair in
  // UTF-16.
  return *bytes == 4 ? 2 : 1;
}

}  // namespace

AttributedString NSStringKVStyle::bottomLineStyleAttributedString(std::string_view text) {
  platform::graphics::TextAttributes attributes;
  attributes.font = KVAppFonts::systemFontOfSize(12);
  attributes.foregroundColor = platform::graphics::Color::white();
  attributes.underlineStyle = platform::graphics::UnderlineStyle::single;
  attributes.underlineColor = platform::graphics::Color::white().withAlpha(0.8);
  return AttributedString(text, attributes);
}

size_t NSStringKVStyle::omitCutLength(std::string_view text) {
  const std::string valid = platform::graphics::validUtf8(text);
  size_t units = 0;
  for (size_t i = 0; i < valid.size();) {
    size_t bytes = 0;
    const size_t next = unitsAt(valid, i, &bytes);
    // Stops before a pair that would cross the limit: four letters and an emoji give 4, three
    // letters and an emoji give 5.
    if (units + next > kKeptUnits) break;
    units += next;
    i += bytes;
  }
  return units;
}

std::string NSStringKVStyle::omitStyleString(std::string_view text) {
  const std::string valid = platform::graphics::validUtf8(text);
  if (platform::graphics::utf16Length(valid) < kKeptUnits + 1) return valid;
  const AttributedString whole(valid);
  const std::string sub = valid.substr(0, whole.byteOffset(omitCutLength(valid))) + kEllipsis;
  platform::Console::write(base::stringWithFormat("origin:%@, sub:%@", valid, sub));
  return sub;
}

AttributedString NSAttributedStringKVStyle::omitStyleAttributedString(const AttributedString& text) {
  if (text.length() < kKeptUnits + 1) return text;
  const size_t cut = NSStringKVStyle::omitCutLength(text.string());
  AttributedString sub;
  for (const auto& run : text.runs()) {
    // The early exit relies on the runs being in text order; a run that crosses the cut is clipped
    // below.
    if (run.range.location >= cut) break;
    const size_t end = std::min(run.range.end(), cut);
    const size_t from = text.byteOffset(run.range.location), to = text.byteOffset(end);
    sub.append(AttributedString(std::string_view(text.string()).substr(from, to - from), run.attributes));
  }
  sub.append(AttributedString(kEllipsis));
  platform::Console::write(base::stringWithFormat("attributed : origin:%@, sub:%@", text.string(), sub.string()));
  return sub;
}
