#include "platform/ui/ProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace platform::ui {

void ProgressView::setProgress(double progress, bool /*animated*/) {
  progress = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
  if (progress == progress_) return;
  progress_ = progress;
  setNeedsDisplay();
}

void ProgressView::drawRect(graphics::GraphicsContext& context, const Rect& rect) {
  context.setFillColor(trackTintColor);
  context.fillRect(rect);
  context.setFillColor(progressTintColor);
  context.fillRect(Rect::make(rect.minX(), rect.minY(), rect.size.width * progress_, rect.size.height));
}

}  // namespace platform::ui
