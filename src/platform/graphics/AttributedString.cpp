/*
 * Keeps UTF-8 text and its attribute runs in step while callers count in UTF-16 units. Text is
 * cleaned when it comes in, so the index conversions can tell characters by their lead bytes
 * alone. Edits go through check() before touching anything, then rebuild the run list and finish
 * in mergeNeighbours(), which keeps the runs ordered, gapless and different from their neighbours.
 * Lookups walk the text or the runs from the start, so their cost grows with the length.
 */
#include "platform/graphics/AttributedString.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

namespace platform::graphics {

namespace {

constexpr const char* kErrorDomain = "platform.graphics.text";
// One code serves both a position past the end and a split character; only the message tells them
// apart.
constexpr long kErrorRange = 1;

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are not one.
size_t sequenceLength(std::string_view s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  size_t n;
  uint32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is bad; testing here also keeps the loop below from
  // reading past it.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i + k) & 0x3F);
  }
  // Indexed by sequence length, the smallest code point that needs that many bytes. This refuses
  // overlong forms: C0 80 decodes to 0, below 0x80, though its bits are well formed.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = sequenceLength(text, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is skipped, so decoding resumes at the very next one. E2 82 61 gives two
      // replacement characters and then "a": the 61 is not swallowed with the broken sequence
      // before it.
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

// Continuation bytes count nothing, and a lead byte from F0 up counts two, for a surrogate pair.
// An "a" followed by a four-byte character is 5 bytes and 3 units.
size_t utf16Length(std::string_view utf8) {
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

// An attribute unset in `other` leaves this one's value, so merging cannot clear anything; an
// underline goes away by setting UnderlineStyle::none.
TextAttributes TextAttributes::mergedWith(const TextAttributes& other) const {
  TextAttributes out = *this;
  if (other.font) out.font = other.font;
  if (other.foregroundColor) out.foregroundColor = other.foregroundColor;
  if (other.underlineStyle) out.underlineStyle = other.underlineStyle;
  if (other.underlineColor) out.underlineColor = other.underlineColor;
  if (other.paragraphStyle) out.paragraphStyle = other.paragraphStyle;
  if (other.attachment) out.attachment = other.attachment;
  if (other.baselineOffset) out.baselineOffset = other.baselineOffset;
  return out;
}

// `text_` is declared before `length_` and so is initialised first: the length counts the cleaned
// text, not the input.
AttributedString::AttributedString(std::string_view text, const TextAttributes& attributes)
    : text_(validUtf8(text)), length_(utf16Length(text_)) {
  // Empty text gets no run, so its attributes are dropped; no run is ever empty.
  if (length_ > 0) runs_.push_back({{0, length_}, attributes});
}

// An index inside a two-unit character yields the start of the next one: with a four-byte
// character at byte 0, index 1 gives 4. Callers that must not round run check() first.
size_t AttributedString::byteOffset(size_t utf16Index) const {
  size_t units = 0;
  for (size_t i = 0; i < text_.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text_[i]);
    if ((c & 0xC0) == 0x80) continue;
    if (units >= utf16Index) return i;
    units += c >= 0xF0 ? 2 : 1;
  }
  return text_.size();
}

size_t AttributedString::utf16Index(size_t byteOffset) const {
  size_t units = 0;
  for (size_t i = 0; i < text_.size() && i < byteOffset; ++i) {
    const unsigned char c = static_cast<unsigned char>(text_[i]);
    if ((c & 0xC0) == 0x80) continue;
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A character that reaches past the offset is not counted, which rounds down to its start.
    if (i + n > byteOffset) break;
    units += n == 4 ? 2 : 1;
  }
  return units;
}

bool AttributedString::isCharacterBoundary(size_t utf16Index) const {
  if (utf16Index == 0 || utf16Index >= length_) return utf16Index <= length_;
  size_t units = 0;
  for (unsigned char c : text_) {
    if ((c & 0xC0) == 0x80) continue;
    if (units == utf16Index) return true;
    units += c >= 0xF0 ? 2 : 1;
    // The count jumped over the index, which therefore lies between the two units of one
    // character.
    if (units > utf16Index) return false;
  }
  return units == utf16Index;
}

base::Status AttributedString::check(TextRange range) const {
  // Compared by subtraction, as location + length could wrap round for huge values. Once this
  // passes, range.end() below cannot overflow.
  if (range.location > length_ || range.length > length_ - range.location) {
    return base::Error{kErrorDomain, kErrorRange,
                       "range {" + std::to_string(range.location) + ", " + std::to_string(range.length) +
                           "} is past the end of a text of " + std::to_string(length_) + " units"};
  }
  if (!isCharacterBoundary(range.location) || !isCharacterBoundary(range.end())) {
    return base::Error{kErrorDomain, kErrorRange,
                       "range {" + std::to_string(range.location) + ", " + std::to_string(range.length) +
                           "} splits a two-unit character"};
  }
  return {};
}

// Expects a range that check() has passed.
template <typename F>
void AttributedString::forRunsIn(TextRange range, F f) {
  if (range.length == 0) return;
  std::vector<Run> split;
  for (const Run& run : runs_) {
    // Clamping puts cuts that lie outside the run on its edges, where the empty pieces are
    // skipped. A run {0, 10} with range {3, 4} has cuts 0, 3, 7, 10 and becomes {0, 3}, {3, 4} and
    // {7, 3}.
    size_t cuts[] = {run.range.location, std::clamp(range.location, run.range.location, run.range.end()),
                     std::clamp(range.end(), run.range.location, run.range.end()), run.range.end()};
    for (int k = 0; k < 3; ++k) {
      if (cuts[k + 1] > cuts[k]) split.push_back({{cuts[k], cuts[k + 1] - cuts[k]}, run.attributes});
    }
  }
  // f changes the copies while `runs_` is still whole, so the attributes a caller passes may refer
  // to one of this text's own runs.
  for (Run& run : split) {
    if (run.range.location >= range.location && run.range.end() <= range.end()) f(run.attributes);
  }
  runs_ = std::move(split);
  mergeNeighbours();
}

// The defaulted operator== compares run lists, so texts with the same content compare equal only
// in this merged form. Runs must already be in order and touching, as only lengths are added.
void AttributedString::mergeNeighbours() {
  std::vector<Run> merged;
  for (Run& run : runs_) {
    if (!merged.empty() && merged.back().attributes == run.attributes) {
      merged.back().range.length += run.range.length;
    } else {
      merged.push_back(std::move(run));
    }
  }
  runs_ = std::move(merged);
}

void AttributedString::append(const AttributedString& other) {
  // Cannot fail: the end is always a boundary.
  (void)insert(other, length_);
}

base::Status AttributedString::insert(const AttributedString& other, size_t index) {
  if (auto ok = check({index, 0}); !ok) return ok;
  const size_t at = byteOffset(index);
  text_.insert(at, other.text_);
  std::vector<Run> out;
  for (const Run& run : runs_) {
    if (run.range.end() <= index) {
      // A run ending at the index is not stretched: inserted text keeps its own attributes.
      out.push_back(run);
    } else if (run.range.location >= index) {
      out.push_back({{run.range.location + other.length_, run.range.length}, run.attributes});
    } else {
      // The index falls strictly inside this run, so it is split round the gap. Two units inserted
      // at 1 into a run {0, 4} leave {0, 1} and {3, 3}, with {1, 2} for the new text.
      out.push_back({{run.range.location, index - run.range.location}, run.attributes});
      out.push_back({{index + other.length_, run.range.end() - index}, run.attributes});
    }
  }
  for (const Run& run : other.runs_) out.push_back({{run.range.location + index, run.range.length}, run.attributes});
  std::sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.range.location < b.range.location; });
  runs_ = std::move(out);
  // Changed only after the last use of the old lengths, so a text can be inserted into itself.
  length_ += other.length_;
  mergeNeighbours();
  return {};
}

base::Status AttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
  if (auto ok = check(range); !ok) return ok;
  forRunsIn(range, [&](TextAttributes& a) { a = attributes; });
  return {};
}

base::Status AttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
  if (auto ok = check(range); !ok) return ok;
  forRunsIn(range, [&](TextAttributes& a) { a = a.mergedWith(attributes); });
  return {};
}

// The position at the end is refused here, though insert() accepts it, since no run covers it. On
// an error `effectiveRange` is left as it was.
base::Result<TextAttributes> AttributedString::attributesAt(size_t index, TextRange* effectiveRange) const {
  for (const Run& run : runs_) {
    if (index >= run.range.location && index < run.range.end()) {
      if (effectiveRange) *effectiveRange = run.range;
      return run.attributes;
    }
  }
  return base::Error{
      kErrorDomain, kErrorRange,
      "index " + std::to_string(index) + " is past the end of a text of " + std::to_string(length_) + " units"};
}

base::Result<AttributedString> AttributedString::attributedSubstring(TextRange range) const {
  if (auto ok = check(range); !ok) return ok.error();
  AttributedString out;
  const size_t from = byteOffset(range.location);
  out.text_ = text_.substr(from, byteOffset(range.end()) - from);
  out.length_ = range.length;
  for (const Run& run : runs_) {
    // The overlap of run and range, moved to start from 0: run {2, 5} in range {4, 6} gives {0,
    // 3}. Neighbours already differ, so no merge is needed.
    const size_t start = std::max(run.range.location, range.location);
    const size_t end = std::min(run.range.end(), range.end());
    if (start < end) out.runs_.push_back({{start - range.location, end - start}, run.attributes});
  }
  return out;
}

std::optional<TextRange> AttributedString::rangeOfString(std::string_view needle, size_t from) const {
  if (needle.empty() || from > length_) return std::nullopt;
  // The search runs over bytes, so it matches exactly: no case folding, and no matching of
  // differently composed characters.
  const size_t at = text_.find(needle, byteOffset(from));
  if (at == std::string::npos) return std::nullopt;
  const size_t start = utf16Index(at);
  // A needle that is not itself valid text may match inside a character.
  if (byteOffset(start) != at) return std::nullopt;
  return TextRange{start, utf16Length(text_.substr(at, needle.size()))};
}

AttributedString AttributedString::attributedStringWithAttachment(const TextAttachment& attachment) {
  TextAttributes attributes;
  attributes.attachment = attachment;
  return AttributedString(kAttachmentCharacter, attributes);
}

std::ostream& operator<<(std::ostream& out, const TextRange& range) {
  return out << "{" << range.location << ", " << range.length << "}";
}

// Underlines and paragraph styles are not printed, so two unequal texts can print alike.
std::ostream& operator<<(std::ostream& out, const AttributedString& text) {
  out << "\"" << text.string() << "\"";
  for (const auto& run : text.runs()) {
    out << " " << run.range;
    if (run.attributes.font) out << " " << *run.attributes.font;
    if (run.attributes.foregroundColor) out << " " << *run.attributes.foregroundColor;
    if (const auto& a = run.attributes.attachment) {
      out << " attachment " << a->bounds.size.width << "x" << a->bounds.size.height << "@" << a->bounds.origin.x << ","
          << a->bounds.origin.y;
    }
    if (run.attributes.baselineOffset) out << " baseline " << *run.attributes.baselineOffset;
  }
  return out;
}

}  // namespace platform::graphics
