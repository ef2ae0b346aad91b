#include "platform/maps/Overlay.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/GraphicsContext.h"
#include "platform/maps/OverlayRenderer.h"

namespace platform::maps {

Annotation::~Annotation() = default;
Overlay::~Overlay() = default;
OverlayRenderer::~OverlayRenderer() = default;

namespace {

bool finite(const graphics::Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A line: runs of finite points, each a sub-path. A polygon: its finite
// points, closed.
graphics::Path pathOf(const std::vector<MapPoint>& points, const OverlayRenderer::Projection& project, bool polygon) {
  graphics::Path path;
  bool open = false;
  for (const MapPoint& point : points) {
    const graphics::Point p = project(point);
    if (!finite(p)) {
      open = open && polygon;
      continue;
    }
    if (open) {
      path.lineTo(p);
    } else {
      path.moveTo(p);
      open = true;
    }
  }
  if (polygon && !path.isEmpty()) path.closeSubpath();
  return path;
}

}  // namespace

MultiPoint::MultiPoint(const std::vector<Coordinate2D>& coordinates) : coordinates_(coordinates) {
  points_.reserve(coordinates.size());
  for (const Coordinate2D& c : coordinates) {
    const bool usable = std::isfinite(c.latitude) && std::isfinite(c.longitude);
    points_.push_back(usable ? mapPointForCoordinate(c)
                             : MapPoint{std::numeric_limits<double>::quiet_NaN(),
                                        std::numeric_limits<double>::quiet_NaN()});
  }
}

MapRect MultiPoint::boundingMapRect() const {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
  for (const MapPoint& p : points_) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  if (minX > maxX) return {};
  return {{minX, minY}, maxX - minX, maxY - minY};
}

void OverlayPathRenderer::drawOverlay(graphics::GraphicsContext& context, const Projection& project) const {
  const graphics::Path path = createPath(project);
  if (path.isEmpty()) return;
  if (fillColor) {
    context.setFillColor(*fillColor);
    context.fillPath(path);
  }
  if (strokeColor && lineWidth > 0) {
    applyStroke(context);
    context.strokePath(path);
  }
}

bool OverlayPathRenderer::strokesOpaqueOnly() const {
  return !fillColor && strokeColor && strokeColor->alpha >= 1 && lineWidth > 0;
}

bool OverlayPathRenderer::strokesLike(const OverlayPathRenderer& other) const {
  return strokeColor == other.strokeColor && lineWidth == other.lineWidth && lineCap == other.lineCap &&
         lineJoin == other.lineJoin;
}

void OverlayPathRenderer::applyStroke(graphics::GraphicsContext& context) const {
  context.setStrokeColor(strokeColor.value_or(graphics::Color::clear()));
  context.setLineWidth(lineWidth);
  context.setLineCap(lineCap);
  context.setLineJoin(lineJoin);
}

graphics::Path PolylineRenderer::createPath(const Projection& project) const {
  return pathOf(static_cast<const Polyline&>(*overlay()).points(), project, false);
}

graphics::Path PolygonRenderer::createPath(const Projection& project) const {
  return pathOf(static_cast<const Polygon&>(*overlay()).points(), project, true);
}

}  // namespace platform::maps
