#include "platform/ui/TextView.h"

#include <algorithm>
#include <limits>

#include "platform/graphics/TextMeasurer.h"

namespace platform::ui {

TextView::TextView(const Rect& frame) : ScrollView(frame) { layout(); }

void TextView::setText(std::string text) {
  text_ = std::move(text);
  layout();
}

void TextView::setFont(Font font) {
  font_ = std::move(font);
  layout();
}

void TextView::frameDidChange() { layout(); }

void TextView::layout() { setContentSize({frame().size.width, contentHeightFor(text_, font_, frame().size.width)}); }

double TextView::contentHeightFor(std::string_view text, const Font& font, double width) {
  // An empty text still shows one line (the caret's).
  const graphics::AttributedString laid(text.empty() ? std::string_view(" ") : text, {.font = font});
  const double usable = std::max(width - 2 * kLinePadding, 0.0);
  // Not positive means unbounded to a measurer; a view too narrow for text still wraps at every character.
  const double wrap = usable > 0 ? usable : std::numeric_limits<double>::min();
  return 2 * kVerticalInset + graphics::TextMeasurer::installed()->sizeFor(laid, wrap).height;
}

}  // namespace platform::ui
