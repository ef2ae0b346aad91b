/*
 * Draws the marks for a chart point: a plain filled dot, and a dot with a ring on a shape layer of
 * its own. Both centre themselves in their bounds and take their colours from the owner.
 */
#include "activity/KVDayDetailMarks.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ShapeLayer.h"

namespace {
constexpr double kDotRadius = 4;
}

void KVDayDetailDotView::drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& /*rect*/) {
  const platform::ui::Rect b = bounds();
  // Leaves half a point free at each side: a view 8 wide gets a radius of 3.5.
  const double radius = b.size.width / 2 - 0.5;
  const platform::ui::Point centre{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  context.setFillColor(fillColor);
  context.fillEllipseInRect({{centre.x - radius, centre.y - radius}, {2 * radius, 2 * radius}});
}

void KVDayDetailCircleDotView::drawRect(platform::graphics::GraphicsContext& context, const platform::ui::Rect& rect) {
  const platform::ui::Rect b = bounds();
  const platform::ui::Point centre{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
  context.setFillColor(fillColor);
  context.fillEllipseInRect({{centre.x - kDotRadius, centre.y - kDotRadius}, {2 * kDotRadius, 2 * kDotRadius}});
  // Made once and reused on later draws. The layer lies above the dot drawn in the context, so
  // lineFillColor has to be translucent for the dot to show through.
  if (!ring_) {
    ring_ = platform::ui::ShapeLayer::create();
    layer()->addSublayer(ring_);
  }
  ring_->setPath(platform::graphics::Path::ellipseInRect(rect));
  ring_->setLineWidth(1);
  ring_->setStrokeColor(fillColor);
  ring_->setFillColor(lineFillColor);
}
