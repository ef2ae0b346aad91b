/*
 * Keeps a plot's stroke style and its one detail pop-up, which lasts from showDetailPopup until
 * the next draw or replacement.
 */
#include "platform/ui/PlotView.h"

namespace platform::ui {

void PlotView::setStrokeColor(const Color& color) {
  strokeColor_ = color;
  setNeedsDisplay();
}

void PlotView::setLineWidth(double width) {
  lineWidth_ = width;
  setNeedsDisplay();
}

void PlotView::showDetailPopup(std::shared_ptr<View> popup) {
  // The old pop-up leaves first, so passing null just removes it.
  if (detailPopup_) detailPopup_->removeFromSuperview();
  detailPopup_ = std::move(popup);
  if (detailPopup_) addSubview(detailPopup_);
}

void PlotView::drawRect(graphics::GraphicsContext& /*context*/, const Rect& /*rect*/) {
  if (detailPopup_) detailPopup_->removeFromSuperview();
  detailPopup_.reset();
}

}  // namespace platform::ui
