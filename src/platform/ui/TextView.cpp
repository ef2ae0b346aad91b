/*
 * Measures the text to size the scrollable content, paints the lines in view with the caret or
 * selection, and puts the delegate's questions around focus and editing. Edits arrive through the
 * TextInput base, which asks shouldChangeTextInRange and afterwards calls textDidChange; that
 * leads to layout(), as do font and size changes. layout() and drawRect must agree on insets,
 * padding and wrap width, or the content height would not match what is painted.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <limits>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/GestureRecognizer.h"

namespace platform::ui {

TextView::TextView(const Rect& frame) : ScrollView(frame) { layout(); }

// assignText does not call textDidChange, so the layout has to be redone here; otherwise the
// content size would stay that of the old text.
void TextView::setText(std::string text) {
  assignText(std::move(text));
  layout();
}

void TextView::setTextColor(const Color& color) {
  textColor_ = color;
  setNeedsDisplay();
}

// Casts the scroll view's weak delegate on every call. The result is null when the delegate is
// gone or is a plain ScrollViewDelegate, and callers take null as consent.
std::shared_ptr<TextViewDelegate> TextView::textDelegate() const {
  return std::dynamic_pointer_cast<TextViewDelegate>(delegate.lock());
}

// The flag changes before resigning, so a delegate that calls becomeFirstResponder from
// textViewDidEndEditing is turned down.
void TextView::setEditable(bool editable) {
  editable_ = editable;
  if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::didMoveToWindow() {
  ScrollView::didMoveToWindow();
  // The recognizer is made once, on first entering a window, and kept for later moves. It cannot
  // be made in the constructor, where weak_from_this() is still empty.
  if (tap_ || !window()) return;
  tap_ = TapGestureRecognizer::create();
  tap_->cancelsTouchesInView = false;
  tap_->addTarget(weak_from_this(), [this](GestureRecognizer&) { becomeFirstResponder(); });
  addGestureRecognizer(tap_);
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!editable_) return false;
  // Delegate callbacks may drop the last outside reference to this view, and members are still
  // used after them.
  auto keep = shared_from_this();
  auto d = textDelegate();
  if (d && !d->textViewShouldBeginEditing(*this).value_or(true)) return false;
  // Fails when the former input refuses to resign; the delegate then hears no did-begin, although
  // it had agreed.
  if (!takeFocus()) return false;
  setNeedsDisplay();
  if (d) d->textViewDidBeginEditing(*this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  auto d = textDelegate();
  if (d && !d->textViewShouldEndEditing(*this).value_or(true)) return false;
  // Focus is dropped before the delegate is told, so isFirstResponder() is already false inside
  // textViewDidEndEditing.
  dropFocus();
  setNeedsDisplay();
  if (d) d->textViewDidEndEditing(*this);
  return true;
}

bool TextView::shouldChangeTextInRange(const TextRange& range, const std::string& replacement) {
  auto d = textDelegate();
  return !d || d->textViewShouldChangeTextInRangeReplacementText(*this, range, replacement).value_or(true);
}

void TextView::textDidChange() {
  // Layout comes first so that a delegate reading the content size in textViewDidChange sees the
  // new height.
  layout();
  if (auto d = textDelegate()) d->textViewDidChange(*this);
}

void TextView::setFont(Font font) {
  font_ = std::move(font);
  layout();
}

void TextView::frameDidChange() { layout(); }

void TextView::layout() {
  setContentSize({frame().size.width, contentHeightFor(text(), font_, frame().size.width)});
  setNeedsDisplay();
}

double TextView::contentHeightFor(std::string_view text, const Font& font, double width) {
  // An empty text still shows one line (the caret's).
  const graphics::AttributedString laid(text.empty() ? std::string_view(" ") : text, {.font = font});
  // A width of 100 leaves 90 for text; a width of 8 would give -2 and is held at 0.
  const double usable = std::max(width - 2 * kLinePadding, 0.0);
  // Not positive means unbounded to a measurer; a view too narrow for text still wraps at every character.
  const double wrap = usable > 0 ? usable : std::numeric_limits<double>::min();
  return 2 * kVerticalInset + graphics::TextMeasurer::installed()->sizeFor(laid, wrap).height;
}

}  // namespace platform::ui

namespace platform::ui {

void TextView::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  const auto measurer = graphics::TextMeasurer::installed();
  const double usable = std::max(rect.size.width - 2 * kLinePadding, 0.0);
  const graphics::AttributedString laid(text(), {.font = font_, .foregroundColor = textColor_});
  const std::vector<graphics::TextLine> lines =
      text().empty() ? std::vector<graphics::TextLine>{} : measurer->lines(laid, usable > 0 ? usable : 1e-9);
  // Height of one line in this font, for a caret where no laid-out line exists: in an empty text
  // or after a final line break.
  const double lineHeight = measurer->sizeFor(graphics::AttributedString(" ", {.font = font_}), 0).height;
  context.saveGState();
  context.clipToRect(rect);
  // Only the lines the bounds show are laid out again and drawn.
  size_t first = lines.size(), last = 0;
  // Finds the first and last line that overlap rect. A line that only touches an edge is skipped:
  // with rect starting at y 100, one from 88 to 100 is not drawn. If none overlaps, first stays at
  // lines.size() and the test below fails.
  for (size_t i = 0; i < lines.size(); ++i) {
    const double top = kVerticalInset + lines[i].top;
    if (top + lines[i].height <= rect.minY() || top >= rect.maxY()) continue;
    first = std::min(first, i);
    last = i;
  }
  if (first <= last && first < lines.size()) {
    // Line ranges count UTF-16 units but substr counts bytes, so both ends are converted; "é" can
    // be one unit and two bytes.
    const size_t from = laid.byteOffset(lines[first].range.location), to = laid.byteOffset(lines[last].range.end());
    const graphics::AttributedString shown(laid.string().substr(from, to - from),
                                           {.font = font_, .foregroundColor = textColor_});
    context.drawText(shown, Rect::make(kLinePadding, kVerticalInset + lines[first].top, usable,
                                       lines[last].top + lines[last].height - lines[first].top));
  }
  if (isFirstResponder()) {
    // The line and the x of a UTF-16 offset; past a final line break, a new line.
    const auto place = [&](size_t offset) -> std::pair<Point, double> {
      if (lines.empty()) return {{kLinePadding, kVerticalInset}, lineHeight};
      const graphics::TextLine* line = &lines.back();
      for (const auto& l : lines) {
        if (offset < l.range.end() || (&l == &lines.back())) {
          line = &l;
          break;
        }
      }
      if (offset >= laid.length() && !text().empty() && text().back() == '\n') {
        return {{kLinePadding, kVerticalInset + line->top + line->height}, lineHeight};
      }
      const size_t start = laid.byteOffset(line->range.location), end = laid.byteOffset(offset);
      const double x =
          measurer->lineWidth(graphics::AttributedString(laid.string().substr(start, end - start), {.font = font_}));
      return {{kLinePadding + x, kVerticalInset + line->top}, line->height};
    };
    const TextRange selection = selectedRange();
    if (selection.length > 0) {
      const auto [from, fromHeight] = place(selection.location);
      const auto [to, toHeight] = place(selection.location + selection.length);
      context.setFillColor(kCaretColor.withAlpha(0.2));
      // A selection over several lines takes three rectangles: the rest of the first line, the
      // full-width block between, and the start of the last line. For adjacent lines the block has
      // no height: from.y 8, height 14 and to.y 22 give 0.
      if (from.y == to.y) {
        context.fillRect(Rect::make(from.x, from.y, to.x - from.x, fromHeight));
      } else {
        context.fillRect(Rect::make(from.x, from.y, kLinePadding + usable - from.x, fromHeight));
        context.fillRect(Rect::make(kLinePadding, from.y + fromHeight, usable, to.y - from.y - fromHeight));
        context.fillRect(Rect::make(kLinePadding, to.y, to.x - kLinePadding, toHeight));
      }
    } else {
      const auto [at, height] = place(selection.location);
      context.setFillColor(kCaretColor);
      context.fillRect(Rect::make(at.x - kCaretWidth / 2, at.y, kCaretWidth, height));
    }
  }
  context.restoreGState();
}

}  // namespace platform::ui
