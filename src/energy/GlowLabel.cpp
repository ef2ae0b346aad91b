/*
 * Draws the glow by setting a shadow on the graphics context around the ordinary label drawing;
 * changing the glow asks for a redraw.
 */
#include "energy/GlowLabel.h"

#include "platform/graphics/GraphicsContext.h"

namespace energy {

void GlowLabel::setGlow(const platform::ui::Color& color, const platform::ui::Size& offset, double radius) {
  glowColor_ = color;
  glowOffset_ = offset;
  glowRadius_ = radius;
  setNeedsDisplay();
}

void GlowLabel::drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) {
  const bool glows = glowColor_.alpha > 0 && (glowRadius_ > 0 || glowOffset_ != platform::ui::Size{});
  if (!glows) {
    Label::drawRect(context, rect);
    return;
  }
  // Saving and restoring the state confines the shadow to this label's text.
  context.saveGState();
  context.setShadow(platform::graphics::Shadow{glowOffset_, glowRadius_, glowColor_});
  Label::drawRect(context, rect);
  context.restoreGState();
}

}  // namespace energy
