#pragma once

#include <memory>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Geometry.h"

namespace platform::graphics {

// One laid-out line: the characters it holds, its width, and its box in the
// stack of lines (top from the first line's top; height after clamping to
// the paragraph's minimum and maximum line height).
struct TextLine {
  TextRange range;
  double width = 0;
  double top = 0;
  double height = 0;
  bool operator==(const TextLine&) const = default;
};

// The vertical measures of a font, in points: above and below the baseline
// of a line set in it alone, and the height of its lower-case letters.
struct FontMetrics {
  double ascent = 0;
  double descent = 0;
  double xHeight = 0;
  double lineHeight() const { return ascent + descent; }
  bool operator==(const FontMetrics&) const = default;
};

// Measures attributed text for layout. Lines break where the implementation
// decides; heights follow one rule for all: each line's height clamped to its
// paragraph's minimum and maximum, plus the paragraph's line spacing between
// lines (not after the last), so one line measures exactly its height.
// An empty text has no lines and measures {0, 0}. Implementations are
// immutable and thread safe.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;

  // The lines of `text` in a box `width` points wide; a width that is not
  // positive or not finite lays every paragraph on one line.
  virtual std::vector<TextLine> lines(const AttributedString& text, double width) const = 0;

  // The widest line's width and the last line's bottom.
  Size sizeFor(const AttributedString& text, double width) const;
  int lineCount(const AttributedString& text, double width) const;
  // The lines that fit whole in a box of that size (a text container of
  // that size counts no line past its bottom).
  int lineCount(const AttributedString& text, const Size& box) const;
  // The width of the text laid on one line per paragraph (the widest).
  double lineWidth(const AttributedString& text) const;
  // The font's vertical measures. By default from the line box of one line
  // set in it: four fifths above the baseline, x-height half the size.
  virtual FontMetrics fontMetrics(const Font& font) const;

  // The measurer views and text styles use; a PangoTextMeasurer until one
  // is installed. Installing returns the one it replaces; nullptr goes back
  // to the default. Thread safe.
  static std::shared_ptr<const TextMeasurer> installed();
  static std::shared_ptr<const TextMeasurer> install(std::shared_ptr<const TextMeasurer> measurer);
};

// Measures with the pinned fonts (FontRegistry::shared()) through the text
// layout engine at 72 dpi (a point is a pixel), hinting off, glyph positions
// unrounded, wrapping at words and, in a word wider than the line, at
// characters. The same layout draws text in CairoContext, so drawn text
// breaks where this measurer said.
class PangoTextMeasurer : public TextMeasurer {
 public:
  std::vector<TextLine> lines(const AttributedString& text, double width) const override;
  // The face's own ascent and descent (with the fallback family's, as a line
  // of its text gets them) and the ink height of "x".
  FontMetrics fontMetrics(const Font& font) const override;
};

}  // namespace platform::graphics
