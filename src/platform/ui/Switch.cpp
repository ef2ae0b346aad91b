#include "platform/ui/Switch.h"

#include "platform/graphics/GraphicsContext.h"

namespace platform::ui {

Switch::Switch(const Rect& frame) : Control({frame.origin, kSize}) {}

void Switch::setOn(bool on, bool /*animated*/) {
  if (on == on_) return;
  on_ = on;
  setNeedsDisplay();
}

void Switch::touchesEnded(const std::vector<Touch>& touches) {
  const bool inside = !touches.empty() && pointInside(touches.front().locationInView(this));
  if (inside && isEnabled()) setOn(!on_);
  Control::touchesEnded(touches);
  if (inside && isEnabled()) sendActionsForControlEvents(kValueChanged);
}

void Switch::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  const double r = rect.size.height / 2;
  context.setFillColor(on_ ? onTintColor : Color::fromWhite(0.9));
  context.fillPath(graphics::Path::roundedRect(rect, r));
  context.setFillColor(Color::white());
  const double knobX = on_ ? rect.maxX() - 2 * r + 1 : rect.minX() + 1;
  context.fillEllipseInRect(Rect::make(knobX, rect.minY() + 1, 2 * r - 2, 2 * r - 2));
}

}  // namespace platform::ui
