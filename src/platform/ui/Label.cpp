#include "platform/ui/Label.h"

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"

namespace platform::ui {

void Label::setText(std::string text) {
  if (text == text_ && !attributedText_) return;
  text_ = std::move(text);
  attributedText_.reset();
  setNeedsDisplay();
}

void Label::setAttributedText(graphics::AttributedString text) {
  if (attributedText_ == text) return;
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

void Label::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  if (text_.empty()) return;
  if (attributedText_) {
    graphics::AttributedString text(attributedText_->string(), {.font = font_, .foregroundColor = textColor_});
    for (const auto& run : attributedText_->runs()) (void)text.addAttributes(run.attributes, run.range);
    const Size size = graphics::TextMeasurer::installed()->sizeFor(text, rect.size.width);
    context.drawText(text, Rect::make(rect.origin.x, rect.origin.y + (rect.size.height - size.height) / 2,
                                      rect.size.width, size.height));
    return;
  }
  const graphics::AttributedString text(text_, {.font = font_, .foregroundColor = textColor_});
  const Size size = graphics::TextMeasurer::installed()->sizeFor(text, rect.size.width);
  double x = rect.origin.x;
  if (alignment_ == TextAlignment::center) x += (rect.size.width - size.width) / 2;
  if (alignment_ == TextAlignment::right) x += rect.size.width - size.width;
  context.drawText(text, Rect::make(x, rect.origin.y + (rect.size.height - size.height) / 2, size.width, size.height));
}

}  // namespace platform::ui
