/*
 * Lets a label switch between plain and styled text, with the optional styled text deciding which
 * of the two is drawn.
 */
#include "ui/KVAttributedLabel.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextMeasurer.h"

void KVAttributedLabel::setAttributedText(platform::graphics::AttributedString text) {
  setText(text.string());
  attributed_ = std::move(text);
  setNeedsDisplay();
}

void KVAttributedLabel::setPlainText(std::string text) {
  attributed_.reset();
  setText(std::move(text));
  setNeedsDisplay();
}

void KVAttributedLabel::drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) {
  if (!attributed_) {
    Label::drawRect(context, rect);
    return;
  }
  // Measured at the full width, then centred in height: a text 20 high in a rect of 50 starts 15
  // down, and a taller one overhangs evenly above and below.
  const double height = platform::graphics::TextMeasurer::installed()->sizeFor(*attributed_, rect.size.width).height;
  context.drawText(*attributed_, platform::ui::Rect::make(rect.origin.x, rect.origin.y + (rect.size.height - height) / 2,
                                                          rect.size.width, height));
}
