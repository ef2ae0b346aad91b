/*
 * Draws a polyline on a clear background, in two views that share strokeLine. Each view keeps its
 * points in the coordinates they came in, with a minimum that is subtracted only while drawing, so
 * the line moves into the view's own space without the points being changed. The update methods
 * store the values and ask for a redraw; the stroke itself is made in drawRect.
 */
#include "screens/run/FSPolylinesView.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "screens/run/detail/TrackDrawing.h"

using platform::graphics::Color;
using platform::graphics::Point;

namespace {

// One sub-path through the points, shifted; the default caps and joins.
void strokeLine(platform::graphics::GraphicsContext& context, const std::vector<Point>& points, double minX,
                double minY, const Color& color, double width) {
  platform::graphics::Path path;
  for (size_t i = 0; i < points.size(); ++i) {
    const Point at{points[i].x - minX, points[i].y - minY};
    if (i == 0) {
      path.moveTo(at);
    } else {
      path.lineTo(at);
    }
  }
  // With no points there is nothing to stroke, and the context's colour and width stay as they
  // were.
  if (path.isEmpty()) return;
  context.setStrokeColor(color);
  context.setLineWidth(width);
  context.strokePath(path);
}

}  // namespace

FSPolylinesView::FSPolylinesView(const platform::graphics::Rect& frame) : View(frame) {
  setBackgroundColor(Color::clear());
}

void FSPolylinesView::fsUpdateMinXMinYLineWidthVerticalMarginHorizontalMarginPoints(double minimumX, double minimumY,
                                                                                    double lineWidth,
                                                                                    double verticalMargin,
                                                                                    double horizontalMargin,
                                                                                    const std::vector<Point>& line) {
  // The margin is worked into the stored minimum: a minimum of 100 with a margin of 10 is kept as
  // 90, so a point at 100 is drawn at 10.
  minX = minimumX - horizontalMargin;
  minY = minimumY - verticalMargin;
  fsLineWidth = lineWidth;
  // Already contained in minX and minY; drawRect must not apply the margins a second time.
  fsVerticalMargin = verticalMargin;
  fsHorizontalMargin = horizontalMargin;
  points = line;
  // Asks for the redraw once all values are in. `lineColor` is a plain field and asks for none, so
  // set it before this call.
  setNeedsDisplay();
}

void FSPolylinesView::fsUpdateMinXMinYPoints(double minimumX, double minimumY, const std::vector<Point>& line) {
  fsUpdateMinXMinYLineWidthVerticalMarginHorizontalMarginPoints(minimumX, minimumY, kDefaultLineWidth, kDefaultMargin,
                                                                kDefaultMargin, line);
}

void FSPolylinesView::drawRect(platform::graphics::GraphicsContext& context, const platform::graphics::Rect& /*rect*/) {
  strokeLine(context, points, minX, minY, lineColor.value_or(Color::white()), fsLineWidth);
}

RHDrawLineViewFromPoints::RHDrawLineViewFromPoints(const platform::graphics::Rect& frame) : View(frame) {
  setBackgroundColor(Color::clear());
}

void RHDrawLineViewFromPoints::drawLineViewToImageWithMinXWithMinYWithBlock(const std::vector<Point>& line,
                                                                            double minimumX, double minimumY,
                                                                            const ImageBlock& block) {
  points = line;
  // Stored as given, with no margin taken off as in the other view: a point at the minimum is
  // drawn at 0.
  minX = minimumX;
  minY = minimumY;
  setNeedsDisplay();
  // The fields must be set by now, because the picture is captured from them here. The block runs
  // before this method returns.
  if (block) block(createImageFromView());
}

std::shared_ptr<const platform::graphics::Image> RHDrawLineViewFromPoints::createImageFromView() {
  // Scale 1 gives one pixel per point whatever the screen, so bounds of 70 by 50 make a picture of
  // 70 by 50 pixels.
  return screens::run::detail::capture(*this, 1);
}

void RHDrawLineViewFromPoints::drawRect(platform::graphics::GraphicsContext& context,
                                        const platform::graphics::Rect& /*rect*/) {
  strokeLine(context, points, minX, minY, Color::white(), 5);
}
