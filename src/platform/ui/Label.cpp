/*
 * Measures, cuts and draws a label's text. laidText lays any attributed runs over the label's own
 * font and colour; drawnText adds the alignment and has truncated cut the result to the line
 * limit. textFrame and drawRect both start from drawnText, so the reported frame follows what is
 * drawn, while sizeThatFits measures the uncut text and drops the extra lines. Setters ask for a
 * redraw only when something changes.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"

namespace platform::ui {

namespace {

constexpr const char* kEllipsis = "\u2026";

// UTF-16 indices of the character starts from `from` to `to`, both included.
std::vector<size_t> characterStarts(const graphics::AttributedString& text, size_t from, size_t to) {
  std::vector<size_t> starts;
  const std::string& s = text.string();
  for (size_t i = text.byteOffset(from), end = text.byteOffset(to); i < end; ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped. "aé" is three bytes
    // but gives 0 and 1, then the closing 2.
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(text.utf16Index(i));
  }
  // Added even for an empty range, so the result has at least one entry, which truncated relies
  // on.
  starts.push_back(to);
  return starts;
}

}  // namespace

void Label::setText(std::string text) {
  // An equal string still goes through when an attributed text is set, because its attributes must
  // be dropped.
  if (text == text_ && !attributedText_) return;
  text_ = std::move(text);
  attributedText_.reset();
  setNeedsDisplay();
}

void Label::setAttributedText(graphics::AttributedString text) {
  if (attributedText_ == text) return;
  // Copied before the move below. text_ mirrors the attributed string, so the checks for empty
  // text serve both kinds.
  text_ = text.string();
  attributedText_ = std::move(text);
  setNeedsDisplay();
}

void Label::setFont(Font font) {
  if (font == font_) return;
  font_ = std::move(font);
  setNeedsDisplay();
}

void Label::setTextColor(const Color& color) {
  if (color == textColor_) return;
  textColor_ = color;
  setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  setNeedsDisplay();
}

void Label::setNumberOfLines(int lines) {
  lines = std::max(lines, 0);
  if (lines == numberOfLines_) return;
  numberOfLines_ = lines;
  setNeedsDisplay();
}

graphics::AttributedString Label::laidText() const {
  // The label's font and colour cover the whole text first, so runs added afterwards go on top.
  // Their ranges fit because text_ holds the same string.
  graphics::AttributedString text(text_, {.font = font_, .foregroundColor = textColor_});
  if (attributedText_) {
    for (const auto& run : attributedText_->runs()) (void)text.addAttributes(run.attributes, run.range);
  }
  return text;
}

Size Label::sizeThatFits(const Size& size) const {
  if (text_.empty()) return {0, 0};
  // A one-line label is measured with no width limit, so it may report more than the width
  // offered.
  const double width = numberOfLines_ == 1 ? 0 : size.width;
  std::vector<graphics::TextLine> lines = graphics::TextMeasurer::installed()->lines(laidText(), width);
  if (numberOfLines_ > 0 && lines.size() > static_cast<size_t>(numberOfLines_)) lines.resize(numberOfLines_);
  if (lines.empty()) return {0, 0};
  double widest = 0;
  for (const auto& line : lines) widest = std::max(widest, line.width);
  // Rounded up so the text still fits: a width of 40.2 gives 41.
  return {std::ceil(widest), std::ceil(lines.back().top + lines.back().height)};
}

// Wraps at the current width, so the answer for several lines changes with the bounds. The height
// passed is not read.
Size Label::intrinsicContentSize() const { return sizeThatFits({bounds().size.width, 0}); }

graphics::AttributedString Label::truncated(graphics::AttributedString laid, double width) const {
  if (numberOfLines_ == 0) return laid;
  const auto measurer = graphics::TextMeasurer::installed();
  const std::vector<graphics::TextLine> lines = measurer->lines(laid, width);
  // At least 1 here, since 0 returned above and setNumberOfLines allows no negatives; shown - 1 is
  // a valid index.
  const auto shown = static_cast<size_t>(numberOfLines_);
  if (lines.size() <= shown) return laid;
  // The last shown line holds what it can of the rest of its paragraph.
  const size_t start = lines[shown - 1].range.location;
  const auto newline = laid.rangeOfString("\n", start);
  // Stopping at the newline keeps later paragraphs out: "One\nTwo" cut to one line becomes "One…",
  // not "One Two…".
  const size_t end = newline ? newline->location : laid.length();
  const std::vector<size_t> cuts = characterStarts(laid, start, end);
  // The ellipsis takes the look of the character before it, or of the first character when there
  // is none before.
  const auto attributesBefore = [&](size_t index) { return laid.attributesAt(index > 0 ? index - 1 : 0).valueOr({}); };
  const auto lastLine = [&](size_t cut) {
    graphics::AttributedString line = laid.attributedSubstring({start, cut - start}).valueOr({});
    // Drops trailing spaces so that "Hello " becomes "Hello…".
    while (!line.string().empty() && line.string().back() == ' ') {
      line = line.attributedSubstring({0, line.length() - 1}).valueOr({});
    }
    line.append(graphics::AttributedString(kEllipsis, attributesBefore(start + line.length())));
    return line;
  };
  // The longest cut that fits (widths grow with the cut); the whole
  // paragraph when nothing bounds the width.
  const bool bounded = width > 0 && std::isfinite(width);
  // Binary search over the cuts. Cut 0, the bare ellipsis, is the fallback and is not itself
  // measured. With five cuts, low 0 and high 4 try 2; if it fits, 3 is next, and if that is too
  // wide, 2 stays.
  size_t low = bounded ? 0 : cuts.size() - 1, high = cuts.size() - 1;
  while (low < high) {
    // Rounds up so that low = middle always advances; rounding down with low 2 and high 3 would
    // try 2 forever.
    const size_t middle = (low + high + 1) / 2;
    if (measurer->lineWidth(lastLine(cuts[middle])) <= width) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  graphics::AttributedString out = laid.attributedSubstring({0, start}).valueOr({});
  out.append(lastLine(cuts[low]));
  return out;
}

graphics::AttributedString Label::drawnText(double width) const {
  graphics::AttributedString laid = laidText();
  // Lines are aligned in the label's width as they are drawn, so the text is
  // measured, cut and drawn in that one width (one layout of it, not two).
  // An attributed text keeps its own paragraphs' alignment.
  if (!attributedText_ && alignment_ != TextAlignment::left) {
    graphics::ParagraphStyle paragraph;
    paragraph.alignment =
        alignment_ == TextAlignment::center ? graphics::TextAlignment::center : graphics::TextAlignment::right;
    (void)laid.addAttributes({.paragraphStyle = paragraph}, {0, laid.length()});
  }
  return truncated(std::move(laid), width);
}

Rect Label::textFrame() const {
  if (text_.empty()) return {};
  const Rect b = bounds();
  const graphics::AttributedString text = drawnText(b.size.width);
  const std::vector<graphics::TextLine> lines = graphics::TextMeasurer::installed()->lines(text, b.size.width);
  if (lines.empty()) return {};
  const bool bounded = b.size.width > 0 && std::isfinite(b.size.width);
  double left = 0, right = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const graphics::TextLine& line = lines[i];
    double x = 0;
    // Without a usable width there is nothing to align in, so lines stay at 0.
    if (bounded) {
      const auto attributes = text.attributesAt(line.range.location).valueOr({});
      const auto alignment =
          attributes.paragraphStyle ? attributes.paragraphStyle->alignment : graphics::TextAlignment::natural;
      if (alignment == graphics::TextAlignment::center) x = (b.size.width - line.width) / 2;
      if (alignment == graphics::TextAlignment::right) x = b.size.width - line.width;
    }
    // The first line sets both edges; starting from 0 would stretch the frame of a centred text to
    // the left border.
    left = i == 0 ? x : std::min(left, x);
    right = i == 0 ? x + line.width : std::max(right, x + line.width);
  }
  const double height = lines.back().top + lines.back().height;
  // Centres vertically; text 60 high in bounds of 40 starts 10 above them.
  return Rect::make(b.origin.x + left, b.origin.y + (b.size.height - height) / 2, right - left, height);
}

void Label::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  if (text_.empty()) return;
  const graphics::AttributedString text = drawnText(rect.size.width);
  const Size size = graphics::TextMeasurer::installed()->sizeFor(text, rect.size.width);
  const double top = rect.origin.y + (rect.size.height - size.height) / 2;
  // Passes the full width, not the text's own, because the lines are aligned within this
  // rectangle.
  context.drawText(text, Rect::make(rect.origin.x, top, rect.size.width, size.height));
}

}  // namespace platform::ui
