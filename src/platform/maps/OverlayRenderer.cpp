/*
 * Turns an overlay's map points into a path in view coordinates and fills or strokes it.
 * drawOverlay asks the subclass for the path through createPath and paints it alone; appendPath
 * instead adds it to a path the caller holds, so that several overlays can share one stroke. For
 * that, strokesOpaqueOnly and strokesLike tell which renderers may be merged, and applyStroke must
 * set the context up before the shared path is stroked.
 */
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
      // A bad point ends a line's run, so the next finite point starts a new sub-path; a polygon
      // just skips it. With A, bad, B a line gives two moves, a polygon A joined to B.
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

void OverlayPathRenderer::appendPath(graphics::Path& into, const Projection& project, bool join) const {
  for (const graphics::Path::Element& e : createPath(project).elements()) {
    switch (e.type) {
      case graphics::Path::ElementType::moveTo:
        // Leaving out the move lets the following lines extend the sub-path already in `into`. The
        // points must be exactly equal.
        if (join && into.currentPoint() == e.points[0]) break;
        into.moveTo(e.points[0]);
        break;
      case graphics::Path::ElementType::lineTo:
        into.lineTo(e.points[0]);
        break;
      case graphics::Path::ElementType::quadCurveTo:
        into.quadCurveTo(e.points[0], e.points[1]);
        break;
      case graphics::Path::ElementType::curveTo:
        into.curveTo(e.points[0], e.points[1], e.points[2]);
        break;
      case graphics::Path::ElementType::closeSubpath:
        into.closeSubpath();
        break;
    }
  }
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
  // Opacity matters because translucent strokes that overlap build up when drawn one by one but
  // not within a single path.
  return !fillColor && strokeColor && strokeColor->alpha >= 1 && lineWidth > 0;
}

bool OverlayPathRenderer::strokesLike(const OverlayPathRenderer& other) const {
  return strokeColor == other.strokeColor && lineWidth == other.lineWidth && lineCap == other.lineCap &&
         lineJoin == other.lineJoin;
}

void OverlayPathRenderer::applyStroke(graphics::GraphicsContext& context) const {
  // drawOverlay gets here only with a colour; for other callers a missing one strokes in clear.
  context.setStrokeColor(strokeColor.value_or(graphics::Color::clear()));
  context.setLineWidth(lineWidth);
  context.setLineCap(lineCap);
  context.setLineJoin(lineJoin);
}

graphics::Path PolylineRenderer::createPath(const Projection& project) const {
  return pathOf(static_cast<const Polyline&>(*overlay()).points(), project, false);
}

// As createPath then appending, without the path between: a long track is
// thousands of these a frame.
void PolylineRenderer::appendPath(graphics::Path& into, const Projection& project, bool join) const {
  bool open = false;
  for (const MapPoint& point : static_cast<const Polyline&>(*overlay()).points()) {
    const graphics::Point p = project(point);
    if (!finite(p)) {
      open = false;
      continue;
    }
    if (open) {
      into.lineTo(p);
    } else {
      // Must stay the same test as the moveTo case of the base appendPath, or merged tracks would
      // differ from separately built ones.
      if (!join || into.currentPoint() != p) into.moveTo(p);
      open = true;
    }
  }
}

// An upper bound: a point adds at most one element, and points that are not finite add none.
size_t PolylineRenderer::elementCountHint() const { return static_cast<const Polyline&>(*overlay()).pointCount(); }

graphics::Path PolygonRenderer::createPath(const Projection& project) const {
  return pathOf(static_cast<const Polygon&>(*overlay()).points(), project, true);
}

}  // namespace platform::maps
