/*
 * Lays text out with made-up metrics by walking its UTF-8 bytes while counting positions in UTF-16
 * units. Each newline, overflow and the end of the text closes the pending line, whose top follows
 * from the line before it.
 */
#include "support/FixedMetricsMeasurer.h"

#include <algorithm>
#include <cmath>

namespace tarlin::test {

using namespace platform::graphics;

std::vector<TextLine> FixedMetricsMeasurer::lines(const AttributedString& text, double width) const {
  std::vector<TextLine> out;
  if (text.length() == 0) return out;
  // A width that is zero, negative, infinite or NaN means no wrapping.
  const bool bounded = width > 0 && std::isfinite(width);
  const std::string& s = text.string();

  struct Pending {
    size_t start = 0;  // UTF-16 index
    size_t end = 0;
    double width = 0;
    double pointSize = 0;  // largest on the line
  } line;
  double spacingAfterPrevious = 0;
  auto finish = [&](size_t end) {
    line.end = end;
    // A line opened by a final newline starts at the text's length, so the index is pulled back to
    // the last character.
    const TextAttributes a = text.attributesAt(std::min(line.start, text.length() - 1)).valueOr({});
    const ParagraphStyle style = a.paragraphStyle.value_or(ParagraphStyle{});
    if (line.pointSize == 0) line.pointSize = a.font.value_or(TextAttributes::defaultFont()).pointSize;
    double height = std::max(line.pointSize * 1.2, style.minimumLineHeight);
    // Applied after the minimum, so the maximum wins when the two conflict.
    if (style.maximumLineHeight > 0) height = std::min(height, style.maximumLineHeight);
    const double top = out.empty() ? 0 : out.back().top + out.back().height + spacingAfterPrevious;
    out.push_back({{line.start, line.end - line.start}, line.width, top, height});
    spacingAfterPrevious = style.lineSpacing;
    line = {end, end, 0, 0};
  };

  size_t index = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t bytes = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // Code points of four UTF-8 bytes take a surrogate pair, hence two units.
    const size_t units = bytes == 4 ? 2 : 1;
    if (c == '\n') {
      finish(index);
      line.start = line.end = index + 1;
    } else {
      const double size = text.attributesAt(index).valueOr({}).font.value_or(TextAttributes::defaultFont()).pointSize;
      const double advance = size * 0.5;
      // At size 10 and width 12 each character advances 5: two fit, the third would reach 15 and
      // wraps. Requiring a non-empty line keeps a too-narrow width from producing empty lines.
      if (bounded && line.end > line.start && line.width + advance > width + 1e-9) finish(index);
      line.width += advance;
      line.pointSize = std::max(line.pointSize, size);
      line.end = index + units;
    }
    index += units;
    i += bytes;
  }
  finish(index);
  return out;
}

ScopedFixedMetrics::ScopedFixedMetrics() : previous_(TextMeasurer::install(std::make_shared<FixedMetricsMeasurer>())) {}

ScopedFixedMetrics::~ScopedFixedMetrics() { TextMeasurer::install(previous_); }

}  // namespace tarlin::test
