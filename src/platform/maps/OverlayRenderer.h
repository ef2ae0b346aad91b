#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Path.h"
#include "platform/maps/Overlay.h"

namespace platform::graphics {
class GraphicsContext;
}

namespace platform::maps {

// Draws one overlay for a map view. The map asks its delegate for one per
// overlay when the overlay is added and keeps it while the overlay is on the
// map. Main thread.
class OverlayRenderer {
 public:
  using Projection = std::function<graphics::Point(MapPoint point)>;

  explicit OverlayRenderer(std::shared_ptr<Overlay> overlay) : overlay_(std::move(overlay)) {}
  virtual ~OverlayRenderer();
  const std::shared_ptr<Overlay>& overlay() const { return overlay_; }

  // Draws into the map view's drawing; `project` places a map point in the
  // view.
  virtual void drawOverlay(graphics::GraphicsContext& context, const Projection& project) const = 0;

 private:
  std::shared_ptr<Overlay> overlay_;
};

// Fills and then strokes a path made of the overlay. Nothing is filled
// without a fill colour and nothing stroked without a stroke colour or a
// positive width.
class OverlayPathRenderer : public OverlayRenderer {
 public:
  using OverlayRenderer::OverlayRenderer;

  std::optional<graphics::Color> fillColor;
  std::optional<graphics::Color> strokeColor;
  double lineWidth = 0;
  graphics::LineCap lineCap = graphics::LineCap::round;
  graphics::LineJoin lineJoin = graphics::LineJoin::round;

  virtual graphics::Path createPath(const Projection& project) const = 0;
  // Adds the overlay's path to `into`; with `join`, a sub-path that starts
  // where `into` stands goes on from there rather than starting anew.
  virtual void appendPath(graphics::Path& into, const Projection& project, bool join) const;
  // About how many elements the path has, to make room for it.
  virtual size_t elementCountHint() const { return 0; }
  void drawOverlay(graphics::GraphicsContext& context, const Projection& project) const override;

  // An opaque stroke and no fill: strokes of this kind and the same settings
  // look the same drawn one by one or as one path.
  bool strokesOpaqueOnly() const;
  bool strokesLike(const OverlayPathRenderer& other) const;
  void applyStroke(graphics::GraphicsContext& context) const;
};

class PolylineRenderer : public OverlayPathRenderer {
 public:
  explicit PolylineRenderer(std::shared_ptr<Polyline> polyline) : OverlayPathRenderer(std::move(polyline)) {}
  // One open sub-path per run of finite points.
  graphics::Path createPath(const Projection& project) const override;
  void appendPath(graphics::Path& into, const Projection& project, bool join) const override;
  size_t elementCountHint() const override;
};

class PolygonRenderer : public OverlayPathRenderer {
 public:
  explicit PolygonRenderer(std::shared_ptr<Polygon> polygon) : OverlayPathRenderer(std::move(polygon)) {}
  // One closed sub-path of the finite points.
  graphics::Path createPath(const Projection& project) const override;
};

}  // namespace platform::maps
