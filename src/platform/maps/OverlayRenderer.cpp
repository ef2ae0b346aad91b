#include "platform/maps/OverlayRenderer.h"

#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace platform::maps {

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

OverlayRenderer::~OverlayRenderer() = default;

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
