#include "platform/ui/TextView.h"

#include <algorithm>
#include <limits>

#include "platform/graphics/TextMeasurer.h"
#include "platform/ui/GestureRecognizer.h"

namespace platform::ui {

TextView::TextView(const Rect& frame) : ScrollView(frame) { layout(); }

void TextView::setText(std::string text) {
  assignText(std::move(text));
  layout();
}

std::shared_ptr<TextViewDelegate> TextView::textDelegate() const {
  return std::dynamic_pointer_cast<TextViewDelegate>(delegate.lock());
}

void TextView::setEditable(bool editable) {
  editable_ = editable;
  if (!editable && isFirstResponder()) resignFirstResponder();
}

void TextView::didMoveToWindow() {
  ScrollView::didMoveToWindow();
  if (tap_ || !window()) return;
  tap_ = TapGestureRecognizer::create();
  tap_->cancelsTouchesInView = false;
  tap_->addTarget(weak_from_this(), [this](GestureRecognizer&) { becomeFirstResponder(); });
  addGestureRecognizer(tap_);
}

bool TextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!editable_) return false;
  auto keep = shared_from_this();
  auto d = textDelegate();
  if (d && !d->textViewShouldBeginEditing(*this).value_or(true)) return false;
  if (!takeFocus()) return false;
  if (d) d->textViewDidBeginEditing(*this);
  return true;
}

bool TextView::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  auto keep = shared_from_this();
  auto d = textDelegate();
  if (d && !d->textViewShouldEndEditing(*this).value_or(true)) return false;
  dropFocus();
  if (d) d->textViewDidEndEditing(*this);
  return true;
}

bool TextView::shouldChangeTextInRange(const TextRange& range, const std::string& replacement) {
  auto d = textDelegate();
  return !d || d->textViewShouldChangeTextInRangeReplacementText(*this, range, replacement).value_or(true);
}

void TextView::textDidChange() {
  layout();
  if (auto d = textDelegate()) d->textViewDidChange(*this);
}

void TextView::setFont(Font font) {
  font_ = std::move(font);
  layout();
}

void TextView::frameDidChange() { layout(); }

void TextView::layout() { setContentSize({frame().size.width, contentHeightFor(text(), font_, frame().size.width)}); }

double TextView::contentHeightFor(std::string_view text, const Font& font, double width) {
  // An empty text still shows one line (the caret's).
  const graphics::AttributedString laid(text.empty() ? std::string_view(" ") : text, {.font = font});
  const double usable = std::max(width - 2 * kLinePadding, 0.0);
  // Not positive means unbounded to a measurer; a view too narrow for text still wraps at every character.
  const double wrap = usable > 0 ? usable : std::numeric_limits<double>::min();
  return 2 * kVerticalInset + graphics::TextMeasurer::installed()->sizeFor(laid, wrap).height;
}

}  // namespace platform::ui
