/*
 * Draws a smooth curve through a list of points and fills the area beneath it, using one shape
 * layer for each. Every setter stores its value and calls refresh, which rebuilds both layers from
 * the stored values and the current bounds.
 */
#include "screens/common/KVBodyFatScaleCurveView.h"

#include <algorithm>

#include "platform/ui/ShapeLayer.h"

using platform::graphics::Path;
using platform::ui::Point;

KVBodyFatScaleCurveView::KVBodyFatScaleCurveView(const platform::ui::Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  fill_ = platform::ui::ShapeLayer::create();
  fill_->setStrokeColor(std::nullopt);
  line_ = platform::ui::ShapeLayer::create();
  line_->setFillColor(std::nullopt);
  line_->setLineCap(platform::graphics::LineCap::butt);
  // The fill goes in first so that the line is drawn over it.
  layer()->addSublayer(fill_);
  layer()->addSublayer(line_);
  refresh();
}

std::shared_ptr<KVBodyFatScaleCurveView> KVBodyFatScaleCurveView::create(const platform::ui::Rect& frame) {
  return std::make_shared<KVBodyFatScaleCurveView>(frame);
}

Path KVBodyFatScaleCurveView::curvePath(const std::vector<Point>& points) {
  Path path;
  if (points.empty()) return path;
  path.moveTo(points.front());
  for (size_t i = 0; i < points.size(); ++i) {
    const Point& from = points[i];
    // Clamping makes the last point its own target: a zero-length curve, which also lets a single
    // point work.
    const Point& to = points[std::min(i + 1, points.size() - 1)];
    // Both control points sit at the middle x, so the curve is level at each point and never
    // overshoots. From (0, 10) to (20, 30) they are (10, 10) and (10, 30).
    const double middle = (from.x + to.x) / 2;
    path.curveTo({middle, from.y}, {middle, to.y}, to);
  }
  return path;
}

Path KVBodyFatScaleCurveView::areaPath(const std::vector<Point>& points, double height) {
  Path path = curvePath(points);
  if (points.empty()) return path;
  // Drops from the last point to y = height, runs back beneath the first point and rises to it,
  // closing the area.
  path.lineTo({points.back().x, height});
  path.lineTo({points.front().x, height});
  path.lineTo(points.front());
  path.closeSubpath();
  return path;
}

void KVBodyFatScaleCurveView::setPointsArray(std::vector<Point> points) {
  points_ = std::move(points);
  refresh();
}

void KVBodyFatScaleCurveView::setFillColor(const platform::ui::Color& color) {
  fillColor_ = color;
  refresh();
}

void KVBodyFatScaleCurveView::setLineColor(const platform::ui::Color& color) {
  lineColor_ = color;
  refresh();
}

void KVBodyFatScaleCurveView::setLineWidth(double width) {
  lineWidth_ = width;
  refresh();
}

// Finding no view here lets touches reach whatever lies behind the curve.
std::shared_ptr<platform::ui::View> KVBodyFatScaleCurveView::hitTest(const Point&) { return nullptr; }

void KVBodyFatScaleCurveView::refresh() {
  const platform::ui::Rect b = bounds();
  fill_->setFrame(b);
  fill_->setFillColor(fillColor_);
  fill_->setPath(areaPath(points_, b.size.height));
  line_->setFrame(b);
  line_->setStrokeColor(lineColor_);
  line_->setLineWidth(lineWidth_);
  line_->setPath(curvePath(points_));
}
