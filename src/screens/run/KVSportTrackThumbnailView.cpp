/*
 * Draws a route's paths in one stroke and captures the result as a picture. The update call must
 * come before captureImage(), because it stores the points, colour and offsets that drawRect()
 * reads when the view is rendered.
 */
#include "screens/run/KVSportTrackThumbnailView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "screens/run/detail/TrackDrawing.h"

using platform::graphics::Point;

KVSportTrackThumbnailView::KVSportTrackThumbnailView(const platform::graphics::Rect& frame) : View(frame) {
  setBackgroundColor(platform::graphics::Color::clear());
}

void KVSportTrackThumbnailView::updateWithPathPointLineColorLineWidthMinXMinYVerticalMarginHorizontalMargin(
    const PathPoints& pathPoints, std::optional<platform::graphics::Color> lineColor, double lineWidth, double minX,
    double minY, double verticalMargin, double horizontalMargin) {
  pathPointsArray_ = pathPoints;
  lineColor_ = lineColor;
  lineWidth_ = lineWidth;
  minX_ = minX;
  minY_ = minY;
  verticalMargin_ = verticalMargin;
  horizontalMargin_ = horizontalMargin;
  setNeedsDisplay();
}

std::shared_ptr<const platform::graphics::Image> KVSportTrackThumbnailView::captureImage() {
  return screens::run::detail::capture(*this, platform::ui::Screen::main().scale());
}

void KVSportTrackThumbnailView::drawRect(platform::graphics::GraphicsContext& context,
                                         const platform::graphics::Rect& /*rect*/) {
  platform::graphics::Path path;
  for (const auto& points : pathPointsArray_) {
    for (size_t i = 0; i < points.size(); ++i) {
      // Map position to view position: with a minimum of 40 and a margin of 5, x = 100 lands at
      // 65, and the leftmost point at 5.
      const Point at{points[i].x - minX_ + horizontalMargin_, points[i].y - minY_ + verticalMargin_};
      if (i == 0) {
        // Starting each stretch with a move leaves the pause before it unstroked.
        path.moveTo(at);
      } else {
        path.lineTo(at);
      }
    }
  }
  // Without points the context is left untouched.
  if (path.isEmpty()) return;
  context.setStrokeColor(lineColor_.value_or(platform::graphics::Color::black()));
  context.setLineWidth(lineWidth_);
  context.setLineCap(platform::graphics::LineCap::round);
  context.setLineJoin(platform::graphics::LineJoin::round);
  context.strokePath(path);
}
