#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {

class Image;

enum class TextAlignment { natural, left, center, right, justified };
enum class UnderlineStyle { none, single, thick, doubled };

// How the lines of a paragraph stack: every line's height is clamped to the
// minimum and (when above 0) the maximum, and `lineSpacing` is added between
// lines.
struct ParagraphStyle {
  double lineSpacing = 0;
  double minimumLineHeight = 0;
  double maximumLineHeight = 0;
  TextAlignment alignment = TextAlignment::natural;
  bool operator==(const ParagraphStyle&) const = default;
};

// An image laid inline as one character (U+FFFC). Its bounds are points
// from the line's baseline, y upwards (y -2.5 sits 2.5 points below the
// baseline); the line measures and advances by x + width, grows to hold the
// image, and the renderer draws the image in the bounds. Equal when the
// image is the same object.
struct TextAttachment {
  std::shared_ptr<const Image> image;
  Rect bounds;
  bool operator==(const TextAttachment&) const = default;
};

// The attributes of a stretch of text; an unset attribute takes the
// default: the system font of 12 points, black, no underline, the default
// paragraph style.
struct TextAttributes {
  std::optional<Font> font = std::nullopt;
  std::optional<Color> foregroundColor = std::nullopt;
  std::optional<UnderlineStyle> underlineStyle = std::nullopt;
  // None: the underline takes the text's colour.
  std::optional<Color> underlineColor = std::nullopt;
  std::optional<ParagraphStyle> paragraphStyle = std::nullopt;
  // Only on the attachment character.
  std::optional<TextAttachment> attachment = std::nullopt;
  // Points the glyphs stand above the line's baseline (negative: below).
  std::optional<double> baselineOffset = std::nullopt;
  bool operator==(const TextAttributes&) const = default;

  static Font defaultFont() { return Font::systemFontOfSize(12); }
  // These attributes with every attribute set in `other` replacing its own.
  TextAttributes mergedWith(const TextAttributes& other) const;
};

// A stretch of text counted in UTF-16 units, as the screens count text.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
  bool operator==(const TextRange&) const = default;
  size_t end() const { return location + length; }
};

// Text with attributes over its ranges. The text is UTF-8; indices and ranges
// are UTF-16 units, converted to bytes only here. Input that is not valid
// UTF-8 is taken with every bad sequence replaced by U+FFFD. An index or range
// past the end, or one that would split a two-unit character, is refused with
// an error and changes nothing. A plain value; any thread, one writer.
class AttributedString {
 public:
  struct Run {
    TextRange range;
    TextAttributes attributes;
    bool operator==(const Run&) const = default;
  };

  // The character an attachment stands on.
  static constexpr std::string_view kAttachmentCharacter = "\xEF\xBF\xBC";

  AttributedString() = default;
  explicit AttributedString(std::string_view text, const TextAttributes& attributes = {});
  // One attachment character carrying the attachment.
  static AttributedString attributedStringWithAttachment(const TextAttachment& attachment);

  const std::string& string() const { return text_; }
  // Length in UTF-16 units.
  size_t length() const { return length_; }
  // Runs cover the whole text in order; neighbours differ in attributes.
  const std::vector<Run>& runs() const { return runs_; }

  void append(const AttributedString& other);
  base::Status insert(const AttributedString& other, size_t index);
  // Replaces every attribute of the range.
  base::Status setAttributes(const TextAttributes& attributes, TextRange range);
  // Sets the attributes given in `attributes`, keeping the others.
  base::Status addAttributes(const TextAttributes& attributes, TextRange range);
  // The attributes at an index and, when asked, the run's range.
  base::Result<TextAttributes> attributesAt(size_t index, TextRange* effectiveRange = nullptr) const;
  // The text and attributes of `range` alone.
  base::Result<AttributedString> attributedSubstring(TextRange range) const;
  // The first occurrence of `needle` at or after `from`; none for an empty needle.
  std::optional<TextRange> rangeOfString(std::string_view needle, size_t from = 0) const;

  // The byte offset in string() of a UTF-16 index (clamped to the end), and
  // the UTF-16 index of a byte offset (rounded down to a character start).
  size_t byteOffset(size_t utf16Index) const;
  size_t utf16Index(size_t byteOffset) const;

  bool operator==(const AttributedString&) const = default;

 private:
  base::Status check(TextRange range) const;
  bool isCharacterBoundary(size_t utf16Index) const;
  // Splits runs so that `range` starts and ends on run edges, then applies f to the runs inside.
  template <typename F>
  void forRunsIn(TextRange range, F f);
  void mergeNeighbours();

  std::string text_;
  size_t length_ = 0;
  std::vector<Run> runs_;
};

// Replaces every byte sequence that is not UTF-8 with U+FFFD.
std::string validUtf8(std::string_view text);
// UTF-16 units of valid UTF-8 text.
size_t utf16Length(std::string_view utf8);

std::ostream& operator<<(std::ostream& out, const TextRange& range);
std::ostream& operator<<(std::ostream& out, const AttributedString& text);

}  // namespace platform::graphics
