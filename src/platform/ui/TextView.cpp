#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

size_t codePoints(std::string_view text) {
  // Continuation bytes (10xxxxxx) do not start a character.
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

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
  double usable = width - 2 * kLinePadding;
  double perLine = (font.pointSize * 0.5) > 0 ? std::floor(usable / (font.pointSize * 0.5)) : 0;
  size_t charactersPerLine = perLine >= 1 ? static_cast<size_t>(perLine) : 1;
  size_t lines = 0;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view paragraph = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    size_t characters = codePoints(paragraph);
    lines += characters == 0 ? 1 : (characters + charactersPerLine - 1) / charactersPerLine;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 2 * kVerticalInset + static_cast<double>(lines) * (font.pointSize * 1.2);
}

}  // namespace platform::ui
